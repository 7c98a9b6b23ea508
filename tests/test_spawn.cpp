// Map-driven spawning: the column scan and its direction rule, the spawners of the four
// pools, the ambush, the scan ahead for map objects, full pools, the return of an enemy that
// left the view, the stage boss, and emptying the pools at an area start.
#include <gtest/gtest.h>

#include <cstdint>

#include "effects/explosions.h"
#include "enemy_world.h"
#include "game/pools.h"
#include "world/placed.h"

using namespace enemytest;

namespace {

class Spawning : public ::testing::Test {
  protected:
    void SetUp() override { Begin(64); }
    void TearDown() override { world.End(); }
    void Begin(int32_t width) {
        world.Begin(width);
        for (int k = 0; k < EnemyTypeCapacity; ++k) MakeType(k, 0).life = 10 + k;
        game.areaDirection = DirRight;
        lastSpawnColumn = 0;
    }
    static void Scan(int32_t camX, int32_t moveDir) {
        camera.camX = camX;
        Body hero{};
        hero.moveDir = moveDir;
        SpawnFromMap(game, hero);
    }
    static int InUse() {
        int n = 0;
        for (const Body& e : enemies) n += e.inUse;
        return n;
    }
    World world;
};

TEST_F(Spawning, ScannedColumnAndFacingFollowTheHerosDirection) {
    struct Case {
        int32_t moveDir;
        int32_t column;
        int32_t facing;
    } cases[] = {{DirRight, 26, DirLeft}, {DirLeft, 6, DirRight}};
    for (const Case& c : cases) {
        Begin(64);
        game.areaDirection = c.moveDir;
        tileMap.objects[3][26] = 5;
        tileMap.objects[9][6] = 7;
        Scan(100, c.moveDir);
        ASSERT_EQ(InUse(), 1);
        const Enemy& e = enemies[0];
        EXPECT_EQ(e.mapCol, c.column);
        EXPECT_EQ(e.x, static_cast<float>(c.column * 16));
        EXPECT_EQ(e.dir, c.facing);
        EXPECT_EQ(lastSpawnColumn, c.column);
        EXPECT_EQ(tileMap.objects[e.mapRow][e.mapCol], EmptyCell);
    }
}

TEST_F(Spawning, LowMarkersOnlyWhileHeadingForTheExit) {
    struct Case {
        int32_t marker;
        int32_t moveDir;
        bool spawned;
    } cases[] = {
        {5, DirRight, true},   {5, DirLeft, false},   {0, DirLeft, false},   {18, DirLeft, false},
        {20, DirRight, true},  {20, DirLeft, true},   {19, DirLeft, true},   {24, DirLeft, true},
        {25, DirRight, false}, {47, DirRight, false}, {48, DirRight, false}, {-3, DirRight, false},
    };
    for (const Case& c : cases) {
        Begin(64);
        const int32_t column = c.moveDir == DirRight ? 26 : 6;
        tileMap.objects[4][column] = c.marker;
        Scan(100, c.moveDir);
        EXPECT_EQ(InUse(), c.spawned ? 1 : 0) << "marker " << c.marker << " dir " << c.moveDir;
        if (c.spawned) {
            EXPECT_EQ(enemies[0].kind, c.marker);
            EXPECT_EQ(enemies[0].fromMap, 0);
        }
        EXPECT_EQ(tileMap.objects[4][column], c.spawned ? EmptyCell : c.marker);
    }
}

TEST_F(Spawning, AColumnIsScannedOnlyWhenTheViewReachesItAnew) {
    tileMap.objects[2][26] = 20;
    Scan(100, DirRight);
    ASSERT_EQ(InUse(), 1);
    enemies[0] = Body{};
    tileMap.objects[2][26] = 20;
    Scan(100, DirRight);
    Scan(104, DirRight); // same view column
    EXPECT_EQ(InUse(), 0);
    Scan(104, DirLeft); // the hero stops: column 6 is scanned, then 26 again on walking on
    EXPECT_EQ(lastSpawnColumn, 6);
    Scan(104, DirRight);
    EXPECT_EQ(InUse(), 1);
}

TEST_F(Spawning, SpawnEnemySetsClearsAndKeepsTheRightFields) {
    Body& slot = enemies[0];
    slot.param = 7.5f;
    slot.dx = 1.5f;
    slot.dy = -2.5f;
    slot.vy = 3.0f;
    slot.phase = 5;
    slot.guard = slot.noHarm = slot.blink = slot.frame = slot.age = slot.delay = slot.aux = 9;
    slot.owner = RefTo(&slot);
    slot.animCounter = 4;
    SpawnEnemy(3, 7, 12, DirLeft, 1);
    EXPECT_EQ(slot.x, 192.0f);
    EXPECT_EQ(slot.y, 112.0f);
    EXPECT_EQ(slot.kind, 3);
    EXPECT_EQ(slot.life, 13);
    EXPECT_EQ(slot.inUse, 1);
    EXPECT_EQ(slot.dir, DirLeft);
    EXPECT_EQ(slot.mapCol, 12);
    EXPECT_EQ(slot.mapRow, 7);
    EXPECT_EQ(slot.fromMap, 1);
    EXPECT_EQ(slot.vy, 0.0f);
    for (int32_t v : {slot.phase, slot.guard, slot.noHarm, slot.blink, slot.frame, slot.age,
                      slot.delay, slot.aux})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(slot.owner, NoBody);
    EXPECT_EQ(slot.param, 7.5f);
    EXPECT_EQ(slot.dx, 1.5f);
    EXPECT_EQ(slot.dy, -2.5f);
    EXPECT_EQ(tileMap.objects[7][12], EmptyCell);
    // The lowest free slot by inUse, whatever its life.
    enemies[1].life = 5;
    SpawnEnemy(4, 1, 1, DirRight, 0);
    EXPECT_EQ(enemies[1].kind, 4);
}

TEST_F(Spawning, AFullEnemyPoolKeepsTheMarker) {
    for (Body& e : enemies) e.inUse = 1;
    tileMap.objects[5][26] = 20;
    Scan(100, DirRight);
    EXPECT_EQ(tileMap.objects[5][26], 20);
    // Once a slot is free the marker spawns at the next scan of its column.
    enemies[30].inUse = 0;
    Scan(120, DirRight);
    Scan(100, DirRight);
    EXPECT_EQ(enemies[30].kind, 20);
    EXPECT_EQ(tileMap.objects[5][26], EmptyCell);
}

TEST_F(Spawning, AnEnemyThatLeftTheViewComesBackFresh) {
    tileMap.objects[11][26] = 20;
    Scan(100, DirRight);
    Enemy& e = enemies[0];
    e.life = 2;
    e.age = 17;
    e.frame = 1;
    e.blink = 12;
    Scan(464, DirRight); // the view walks on to column 29
    e.x = 416.0f;        // right edge exactly 32 pixels left of the screen: kept
    UpdateEnemies();
    EXPECT_EQ(e.inUse, 1);
    e.x = 415.0f;
    UpdateEnemies();
    EXPECT_EQ(e.inUse, 0);
    EXPECT_EQ(tileMap.objects[11][26], 20);
    Scan(96, DirLeft); // the hero walks back...
    EXPECT_EQ(e.inUse, 0);
    Scan(96, DirRight); // ...and on again: column 26 is scanned anew
    EXPECT_EQ(e.inUse, 1);
    EXPECT_EQ(e.life, 30);
    EXPECT_EQ(e.age, 0);
    EXPECT_EQ(e.frame, 0);
    EXPECT_EQ(e.blink, 0);
    EXPECT_EQ(e.x, 416.0f);
    EXPECT_EQ(tileMap.objects[11][26], EmptyCell);
}

TEST_F(Spawning, FixedObjectsAreSpawnedFromTheirMarkers) {
    tileMap.objects[6][26] = 33;
    tileMap.objects[7][26] = 38;
    tileMap.objects[8][26] = 39; // not a marker
    Scan(100, DirLeft + 1);
    EXPECT_EQ(fixedObjects[0].kind, 33);
    EXPECT_EQ(fixedObjects[0].inUse, 1);
    EXPECT_EQ(fixedObjects[0].life, 1);
    EXPECT_EQ(fixedObjects[0].dir, DirLeft);
    EXPECT_EQ(fixedObjects[0].y, 96.0f);
    EXPECT_EQ(fixedObjects[1].kind, 38);
    EXPECT_EQ(fixedObjects[2].inUse, 0);
    EXPECT_EQ(tileMap.objects[8][26], 39);
    // Full pool: markers stay.
    for (Body& f : fixedObjects) f.inUse = 1;
    SpawnFixedObject(2, 2, 34);
    tileMap.objects[2][2] = 34;
    SpawnFixedObject(2, 2, 34);
    EXPECT_EQ(tileMap.objects[2][2], 34);
}

TEST_F(Spawning, SpawnMapObjectUsesSlotsOneToFortyNine) {
    mapObjects[1].dx = 3.0f;
    mapObjects[1].vy = 2.0f;
    EXPECT_EQ(SpawnMapObject(4, 10, 39), 1);
    const Body& m = mapObjects[1];
    EXPECT_EQ(m.kind, 39);
    EXPECT_EQ(m.x, 160.0f);
    EXPECT_EQ(m.y, 64.0f);
    EXPECT_EQ(m.life, 1);
    EXPECT_EQ(m.dir, DirLeft);
    EXPECT_EQ(m.dx, 0.0f);
    EXPECT_EQ(m.vy, 2.0f); // kept
    EXPECT_EQ(mapObjects[0].life, 0);
    for (int i = 2; i < 50; ++i) EXPECT_EQ(SpawnMapObject(1, i, 40), i);
    tileMap.objects[1][60] = 41;
    EXPECT_EQ(SpawnMapObject(1, 60, 41), NoSlot);
    EXPECT_EQ(tileMap.objects[1][60], 41);
    EXPECT_EQ(mapObjects[0].life, 0);
}

TEST_F(Spawning, Marker81PlacesItsObjectAndEveryObjectUpToTheStopMarker) {
    Begin(400);
    tileMap.objects[0][26] = 81;
    tileMap.objects[3][40] = 40;
    tileMap.objects[9][300] = 45;
    tileMap.objects[2][350] = 82;
    tileMap.objects[4][350] = 44; // in the stop column, after the stop marker
    tileMap.objects[5][360] = 42; // beyond it
    Scan(100, DirRight);
    EXPECT_EQ(mapObjects[1].kind, 46);
    EXPECT_EQ(mapObjects[1].mapCol, 26);
    EXPECT_EQ(mapObjects[2].kind, 40);
    EXPECT_EQ(mapObjects[3].kind, 45);
    EXPECT_EQ(mapObjects[3].x, 4800.0f);
    EXPECT_EQ(mapObjects[4].life, 0);
    EXPECT_EQ(tileMap.objects[0][26], EmptyCell);
    EXPECT_EQ(tileMap.objects[4][350], 44);
    EXPECT_EQ(tileMap.objects[5][360], 42);
    EXPECT_EQ(tileMap.objects[2][350], 82);
}

TEST_F(Spawning, ScanAheadGoesLeftAndStopsAtTheMapsEdges) {
    Begin(64);
    camera.camX = 480; // view columns 30..49
    tileMap.objects[1][29] = 41;
    tileMap.objects[1][0] = 42;
    tileMap.objects[1][50] = 43; // behind a leftward scan
    SpawnMapObjectsAhead(DirLeft);
    EXPECT_EQ(mapObjects[1].kind, 41);
    EXPECT_EQ(mapObjects[2].kind, 42);
    EXPECT_EQ(mapObjects[3].life, 0);
    // Rightward from beyond the map, and leftward from before it: nothing to visit.
    Begin(10);
    camera.camX = 0;
    SpawnMapObjectsAhead(DirRight); // starts at column 20 of a 10-column map
    camera.camX = -160;
    SpawnMapObjectsAhead(DirLeft);
    EXPECT_EQ(mapObjects[1].life, 0);
    // Direction 0: from the leftmost view column to the right.
    tileMap.objects[0][3] = 40;
    camera.camX = 0;
    SpawnMapObjectsAhead(0);
    EXPECT_EQ(mapObjects[1].kind, 40);
}

TEST_F(Spawning, AScanAheadIntoAFullPoolKeepsMarkers) {
    for (int i = 1; i < 50; ++i) mapObjects[i].life = 1;
    tileMap.objects[6][30] = 43;
    camera.camX = 100;
    SpawnMapObjectsAhead(DirRight);
    EXPECT_EQ(tileMap.objects[6][30], 43);
}

TEST_F(Spawning, AmbushSpawnsEveryWaitingEnemyFacingTheMiddle) {
    // camX 96: view columns 6..25, middle column (96 + 160) / 16 = 16.
    tileMap.objects[0][16] = 80;
    tileMap.objects[0][6] = 48 + 2;   // i = 0
    tileMap.objects[0][15] = 48 + 24; // i = 9
    tileMap.objects[0][16 + 0] = 80;
    tileMap.objects[0][17] = 48 + 5; // i = 11
    tileMap.objects[5][17] = 48 + 6; // not row 0: ignored inside the view
    tileMap.objects[9][5] = 48 + 7;  // the column left of the view: every row
    tileMap.objects[0][26] = 48 + 8; // beyond the view
    game.areaDirection = DirRight;
    lastSpawnColumn = 0;
    Scan(96, DirRight);
    ASSERT_EQ(InUse(), 4);
    struct Want {
        int32_t kind, col, row, dir;
    } want[] = {
        {2, 6, 0, DirRight}, {24, 15, 0, DirRight}, {5, 17, 0, DirLeft}, {7, 5, 9, DirRight}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(enemies[i].kind, want[i].kind);
        EXPECT_EQ(enemies[i].mapCol, want[i].col);
        EXPECT_EQ(enemies[i].mapRow, want[i].row);
        EXPECT_EQ(enemies[i].dir, want[i].dir);
        EXPECT_EQ(enemies[i].fromMap, 1);
    }
    EXPECT_EQ(tileMap.objects[0][16], 80); // the ambush marker stays
    EXPECT_EQ(tileMap.objects[5][17], 48 + 6);
    EXPECT_EQ(tileMap.objects[0][26], 48 + 8);
    // Walking away from the exit does not spring it.
    Begin(64);
    tileMap.objects[0][16] = 80;
    tileMap.objects[0][6] = 48 + 2;
    Scan(96, DirLeft);
    EXPECT_EQ(InUse(), 0);
}

TEST_F(Spawning, Marker83StartsTheCrumblingRow) {
    tileMap.objects[0][16] = 83;
    Scan(96, DirLeft);
    EXPECT_EQ(game.effectActive, 1);
    EXPECT_EQ(tileMap.objects[0][16], 83);
}

TEST_F(Spawning, NarrowMapsAndNegativeCameraStayInsideTheMap) {
    // A map narrower than the view is drawn with a negative camX: 10 columns give -160, so
    // the scanned columns are -10 (walking left) and 10 (walking right), both outside it.
    struct Case {
        int32_t width, lastColumn;
    } cases[] = {{10, 10}, {1, 1}};
    for (const Case& c : cases) {
        Begin(c.width);
        const int32_t camX = (c.width - 20) * 16;
        for (int col = 0; col < c.width; ++col) tileMap.objects[3][col] = 20;
        tileMap.objects[0][0] = 80;
        tileMap.objects[0][1] = 48 + 2; // beyond a 1-column map, inside a 10-column one
        for (int32_t dir : {DirRight, DirLeft, DirRight}) Scan(camX, dir);
        SpawnMapObjectsAhead(DirLeft);
        SpawnMapObjectsAhead(DirRight);
        EXPECT_EQ(lastSpawnColumn, c.lastColumn);
        // Only the ambush can reach into such a map: its view columns include the map.
        EXPECT_EQ(InUse(), c.width == 10 ? 1 : 0) << "width " << c.width;
        EXPECT_EQ(tileMap.objects[3][0], 20);
    }
}

TEST_F(Spawning, PlaceStageBossPutsEachBossInPlace) {
    struct Case {
        int32_t stage;
        float x, y;
        int32_t dir, gauge;
    } cases[] = {
        {1, 288, 128, DirLeft, 1}, {2, 272, 144, DirLeft, 1}, {3, 64, 144, DirRight, 1},
        {4, 160, 160, DirLeft, 1}, {5, 216, 112, DirLeft, 1}, {6, 272, 112, DirLeft, 2},
        {7, 33, 44, DirLeft, 3},
    };
    for (const Case& c : cases) {
        Begin(64);
        tileMap.objects[0][0] = 0;
        Body& slot = enemies[0];
        slot.x = 33;
        slot.y = 44;
        slot.mapCol = 5;
        slot.mapRow = 6;
        slot.fromMap = 1;
        slot.age = slot.delay = slot.aux = slot.noHarm = slot.blink = slot.frame = 3;
        slot.vy = 2.0f;
        PlaceStageBoss(slot, c.stage, game);
        EXPECT_EQ(slot.x, c.x) << "stage " << c.stage;
        EXPECT_EQ(slot.y, c.y);
        EXPECT_EQ(slot.dir, c.dir);
        EXPECT_EQ(slot.kind, c.stage + 24);
        EXPECT_EQ(slot.life, 10 + c.stage + 24);
        EXPECT_EQ(slot.inUse, 1);
        EXPECT_EQ(slot.vy, 0.0f);
        EXPECT_EQ(slot.age + slot.delay + slot.aux + slot.noHarm + slot.blink + slot.frame, 0);
        EXPECT_EQ(slot.mapCol, 5);
        EXPECT_EQ(slot.mapRow, 6);
        EXPECT_EQ(slot.fromMap, 1);
        EXPECT_EQ(game.bossGaugeKind, c.gauge);
        EXPECT_EQ(tileMap.objects[0][0], EmptyCell);
    }
    // Not a boss area: nothing happens (stage 7 is placed regardless).
    Begin(64);
    tileMap.objects[0][0] = 255;
    PlaceStageBoss(enemies[0], 3, game);
    EXPECT_EQ(enemies[0].inUse, 0);
    EXPECT_EQ(game.bossGaugeKind, 0);
    PlaceStageBoss(enemies[0], 7, game);
    EXPECT_EQ(enemies[0].kind, 31);
    // A stage number outside 1..7 places nothing.
    Begin(64);
    tileMap.objects[0][0] = 0;
    PlaceStageBoss(enemies[0], 9, game);
    EXPECT_EQ(enemies[0].inUse, 0);
}

TEST_F(Spawning, ClearAllPoolsEmptiesEveryPoolAndNothingElse) {
    for (Body& e : enemies) e = Body{.x = 5, .kind = 2, .life = 3, .inUse = 1};
    for (Body& b : bolts) b = Body{.x = 6, .life = 3, .inUse = 1};
    for (Body& m : mapObjects) m = Body{.x = 7, .life = 3, .inUse = 1};
    for (Body& f : fixedObjects) f = Body{.x = 8, .life = 3, .inUse = 1};
    for (Explosion& x : explosions) x = Explosion{.x = 9, .y = 0, .kind = 1, .life = 4};
    for (Body& a : attackSlots) a = Body{.x = 10, .active = 1, .inUse = 1};
    ClearAllPools();
    for (const Body& e : enemies) EXPECT_TRUE(e.life == 0 && e.inUse == 0 && e.x == 5);
    for (const Body& b : bolts) EXPECT_TRUE(b.life == 0 && b.inUse == 0 && b.x == 6);
    EXPECT_EQ(mapObjects[0].life, 3); // slot 0 is never used by the pool
    for (int i = 1; i < 50; ++i)
        EXPECT_TRUE(mapObjects[i].life == 0 && mapObjects[i].inUse == 0 && mapObjects[i].x == 7);
    for (const Body& f : fixedObjects) EXPECT_TRUE(f.life == 0 && f.inUse == 0 && f.x == 8);
    for (const Explosion& x : explosions) EXPECT_TRUE(x.life == 0 && x.kind == 1);
    for (const Body& a : attackSlots) EXPECT_TRUE(a.active == 0 && a.inUse == 1 && a.x == 10);
}

} // namespace
