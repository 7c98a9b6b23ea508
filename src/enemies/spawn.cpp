/*
 * Fills the object pools from the marker grid as the camera scrolls. SpawnFromMap looks at the
 * column entering the view on the side the hero is heading for, and its codes decide whether an
 * enemy, a fixed object, a map object or an ambush is placed. The enemy and fixed object spawners
 * take the first slot with inUse at 0 and do nothing when there is none. ClearAllPools frees the
 * slots, and PlaceStageBoss fills a slot given by its caller.
 */
#include "enemies/spawn.h"

#include <cstddef>

#include "effects/explosions.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "world/camera.h"
#include "world/map.h"
#include "world/placed.h"

// Column handled by the last full SpawnFromMap pass; it keeps a column from spawning again on each
// frame the camera rests there.
int32_t lastSpawnColumn;

namespace {

constexpr int ViewColumns = 20;

// Columns in use: the map's width, never more than the grid holds.
int32_t ColumnsInUse() {
    if (tileMap.width < 0) return 0;
    return tileMap.width > MapColumns ? MapColumns : tileMap.width;
}

bool InMap(int32_t row, int32_t col) {
    return row >= 0 && row < MapRows && col >= 0 && col < ColumnsInUse();
}

// A marker cell, or 255 (nothing) outside the map.
int32_t MarkerAt(int32_t row, int32_t col) {
    return InMap(row, col) ? tileMap.objects[row][col] : EmptyCell;
}

bool ValidType(int32_t type) {
    return type >= 0 && type < EnemyTypeCapacity;
}

// Only life and inUse are cleared. The other fields keep old values, so a spawner must set
// whatever it relies on.
void ClearSlot(Body& b) {
    b.life = 0;
    b.inUse = 0;
}

} // namespace

void ClearAllPools() {
    for (Body& e : enemies) ClearSlot(e);
    for (Body& b : bolts) ClearSlot(b);
    // Starts at 1: slot 0 is left as it is.
    for (std::size_t i = 1; i < mapObjects.size(); ++i) ClearSlot(mapObjects[i]);
    for (Body& f : fixedObjects) ClearSlot(f);
    // An explosion is busy while its life is above 0; that is its only flag.
    for (Explosion& e : explosions) e.life = 0;
    for (Body& a : attackSlots) a.active = 0;
}

void SpawnFromMap(GameState& g, const Body& hero) {
    const int32_t camX = camera.camX;
    int32_t c;
    int32_t facing;
    if (hero.moveDir == DirRight) {
        // The first column past the right edge: with the view starting at column 5, this is 25.
        // Heading any other way takes column 5 itself.
        c = camX / TileSize + ViewColumns;
        facing = DirLeft;
    } else {
        c = camX / TileSize;
        facing = DirRight;
    }
    if (c == lastSpawnColumn) return;

    // The middle of the view is checked only when c has changed, so resting on an ambush marker
    // does not trigger it each frame.
    const int32_t middle = MarkerAt(0, (camX + 160) / TileSize);
    if (middle == 80 && hero.moveDir == g.areaDirection) SpawnAmbush();
    if (middle == 83) g.effectActive = 1;

    if (c >= 0 && c < ColumnsInUse()) {
        if (tileMap.objects[0][c] == 81) {
            SpawnMapObject(0, c, 46);
            SpawnMapObjectsAhead(hero.moveDir);
        }
        // Codes 0 to 18 appear only while the hero moves in the area's direction, whereas 19 to 24
        // appear both ways.
        const bool headingForExit = hero.moveDir == g.areaDirection;
        for (int32_t r = 0; r < MapRows; ++r) {
            const int32_t code = tileMap.objects[r][c];
            if (code >= 32 && code <= 38)
                SpawnFixedObject(r, c, code);
            else if (code >= 19 && code <= 24)
                SpawnEnemy(code, r, c, facing, 0);
            else if (code >= 0 && code <= 18 && headingForExit)
                SpawnEnemy(code, r, c, facing, 0);
        }
    }
    // Recorded even when c lies outside the map, so that column is not tried again on the next
    // call.
    lastSpawnColumn = c;
}

void ClearEnemyRunState(Body& e) {
    e.vy = 0;
    e.phase = BodyGrounded;
    e.guard = 0;
    e.noHarm = 0;
    e.blink = 0;
    e.frame = 0;
    e.age = 0;
    e.delay = 0;
    e.aux = 0;
}

// An unknown type or a full pool drops the request silently. MarkSpawned is reached only after a
// slot has been filled.
void SpawnEnemy(int32_t type, int32_t row, int32_t col, int32_t facing, uint8_t fromMap) {
    if (!ValidType(type)) return;
    for (Body& e : enemies) {
        if (e.inUse != 0) continue;
        e.x = static_cast<float>(col * TileSize);
        e.y = static_cast<float>(row * TileSize);
        e.kind = type;
        e.life = enemyTypes[static_cast<size_t>(type)].life;
        e.inUse = 1;
        e.dir = facing;
        e.mapCol = col;
        e.mapRow = row;
        e.fromMap = fromMap;
        ClearEnemyRunState(e);
        e.owner = NoBody;
        MarkSpawned(row, col);
        return;
    }
}

void SpawnFixedObject(int32_t row, int32_t col, int32_t code) {
    if (!ValidType(code)) return;
    for (Body& f : fixedObjects) {
        if (f.inUse != 0) continue;
        f.kind = code;
        f.x = static_cast<float>(col * TileSize);
        f.y = static_cast<float>(row * TileSize);
        f.mapRow = row;
        f.mapCol = col;
        f.life = 1;
        f.inUse = 1;
        f.dir = DirLeft;
        MarkSpawned(row, col);
        return;
    }
}

// Scans column by column from the edge of the view, each from top to bottom. The first 82 ends the
// whole scan, including the rows below it in that column.
void SpawnMapObjectsAhead(int32_t direction) {
    const int32_t view = camera.camX / TileSize;
    const int32_t width = ColumnsInUse();
    const bool leftward = direction == DirLeft;
    int32_t col = direction == DirRight ? view + ViewColumns : view;
    const int32_t step = leftward ? -1 : 1;
    // Columns outside the map are never visited: start at the nearest one in the map.
    if (leftward && col >= width) col = width - 1;
    if (!leftward && col < 0) col = 0;
    for (; col >= 0 && col < width; col += step) {
        for (int32_t r = 0; r < MapRows; ++r) {
            const int32_t code = tileMap.objects[r][col];
            if (code == 82) return;
            if (code >= 40 && code <= 45) SpawnMapObject(r, col, code);
        }
    }
}

// Row 0 of the 20 visible columns comes first: the left ten face right and the right ten face
// left, so both halves close in. Then the column just left of the view is read in full. Codes 48
// to 72 map to types 0 to 24, so 50 gives type 2.
void SpawnAmbush() {
    const int32_t v = camera.camX / TileSize;
    for (int32_t i = 0; i < ViewColumns; ++i) {
        const int32_t code = MarkerAt(0, v + i);
        if (code >= 48 && code <= 72)
            SpawnEnemy(code - 48, 0, v + i, i < ViewColumns / 2 ? DirRight : DirLeft, 1);
    }
    if (v - 1 >= 0 && v - 1 < ColumnsInUse()) {
        for (int32_t r = 0; r < MapRows; ++r) {
            const int32_t code = tileMap.objects[r][v - 1];
            if (code >= 48 && code <= 72) SpawnEnemy(code - 48, r, v - 1, DirRight, 1);
        }
    }
}

void PlaceStageBoss(Body& slot, int32_t stage, GameState& g) {
    // The stage number of the final boss's second form, placed where the first form fell; every
    // other boss comes into an area whose first marker cell says it is a boss area.
    constexpr int32_t SecondFormStage = LastStage + 1;
    constexpr int32_t BossAreaMarker = 0;
    if (tileMap.objects[0][0] != BossAreaMarker && stage != SecondFormStage) return;
    struct Place {
        float x, y;
        int32_t dir;
    };
    static constexpr std::array<Place, 6> places = {{
        {288, 128, DirLeft},
        {272, 144, DirLeft},
        {64, 144, DirRight},
        {160, 160, DirLeft},
        {216, 112, DirLeft},
        {272, 112, DirLeft},
    }};
    // There are six stages and the final boss's second form; nothing else has a boss.
    if (stage < FirstStage || stage > SecondFormStage) return;
    // The range check above keeps stage - 1 inside the table. The second form skips it, and the
    // slot's x and y stay untouched.
    if (stage <= LastStage) {
        slot.x = places[static_cast<size_t>(stage - 1)].x;
        slot.y = places[static_cast<size_t>(stage - 1)].y;
        slot.dir = places[static_cast<size_t>(stage - 1)].dir;
    } else {
        slot.dir = DirLeft;
    }
    // Boss rows follow the ordinary types: stage 1 uses row 25.
    slot.kind = stage + 24;
    slot.life = enemyTypes[static_cast<size_t>(slot.kind)].life;
    slot.inUse = 1;
    ClearEnemyRunState(slot);
    g.bossGaugeKind = stage == LastStage         ? GaugeHalves
                      : stage == SecondFormStage ? GaugeLastForm
                                                 : GaugeThirds;
    // With the marker gone, a repeated call for an ordinary stage returns at the first test and
    // cannot reset the boss.
    tileMap.objects[0][0] = EmptyCell;
}
