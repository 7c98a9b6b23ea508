/*
 * Places map objects into a fixed pool and draws fixed objects, map objects and enemies relative
 * to the camera. Each drawing pass looks up the row for the thing's kind, picks a picture cell
 * from it and turns its world position into whole screen pixels. Drawing also changes state:
 * unless the scene is frozen, the fixed-object pass retires what has left the view and the enemy
 * pass counts a timer down.
 */
#include "world/placed.h"

#include <array>
#include <cstddef>

#include "game/assets.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "world/camera.h"
#include "world/map.h"

namespace {

// Has static lifetime, so TypeOf can return a reference to it for a kind outside the table.
constexpr TypeRow NoType{};

const TypeRow& TypeOf(int32_t kind) {
    return kind >= 0 && kind < EnemyTypeCapacity ? enemyTypes[static_cast<size_t>(kind)] : NoType;
}

// The handle of a cell of the row's picture set; -1 (draws nothing) for no set or a cell
// outside it.
int CellHandle(const TypeRow& row, int32_t cell) {
    if (row.pictures == nullptr) return -1;
    const int count = PictureSetCells(row.pictures);
    if (cell < 0 || cell >= count) return -1;
    return row.pictures[cell];
}

int ScreenX(float x) {
    return static_cast<int>(x - static_cast<float>(camera.camX));
}

int ScreenY(float y, float shake) {
    // The shake is added before the cut to whole pixels, so fractions add up: 10.6 with a shake of
    // 0.5 gives 11.
    return static_cast<int>(y - static_cast<float>(camera.camY) + shake);
}

} // namespace

int32_t SpawnMapObject(int32_t row, int32_t col, int32_t type) {
    if (type < 0 || type >= EnemyTypeCapacity) return NoSlot;
    // Slot 0 is never handed out, and DrawMapObjects skips it too.
    for (int32_t i = 1; i < static_cast<int32_t>(mapObjects.size()); ++i) {
        Body& m = mapObjects[static_cast<size_t>(i)];
        if (m.life != 0) continue;
        m.kind = type;
        m.x = static_cast<float>(col * TileSize);
        m.y = static_cast<float>(row * TileSize);
        m.mapRow = row;
        m.mapCol = col;
        m.life = 1;
        m.dir = DirLeft;
        m.age = 0;
        m.dx = 0;
        m.dy = 0;
        MarkSpawned(row, col);
        return i;
    }
    // A full pool leaves the marker in place, so a later call can still place the object.
    return NoSlot;
}

void DrawFixedObjects(float shake, bool frozen) {
    for (Body& f : fixedObjects) {
        if (f.life <= 0) continue;
        const TypeRow& row = TypeOf(f.kind);
        DrawImage(ScreenX(f.x), ScreenY(f.y, shake), CellHandle(row, row.pictureRow), 1);
        if (frozen) continue;
        const float sx = f.x - static_cast<float>(camera.camX);
        const float sy = f.y - static_cast<float>(camera.camY);
        const float w = static_cast<float>(row.width);
        const float h = static_cast<float>(row.height);
        // The margin is one object size on each side: a 16x16 object stays while sx is within
        // -16..336 and sy within -16..256.
        if (sx < -w || sx > w + 320.0f || sy < -h || sy > h + 240.0f) {
            f.life = 0;
            f.inUse = 0;
            // The marker goes back so the spawner places the object again.
            if (f.mapRow >= 0 && f.mapRow < MapRows && f.mapCol >= 0 && f.mapCol < MapColumns)
                tileMap.objects[f.mapRow][f.mapCol] = f.kind;
        }
    }
}

void DrawMapObjects(float shake) {
    for (std::size_t i = 1; i < mapObjects.size(); ++i) {
        const Body& m = mapObjects[i];
        if (m.life <= 0) continue;
        const TypeRow& row = TypeOf(m.kind);
        // A picture row holds three cells and map objects show the first: pictureRow 2 gives cell
        // 6.
        DrawImage(ScreenX(m.x), ScreenY(m.y, shake), CellHandle(row, row.pictureRow * 3), 1);
    }
}

void DrawEnemies(float shake, bool frozen) {
    for (Body& e : enemies) {
        if (e.inUse != 1) continue;
        const TypeRow& row = TypeOf(e.kind);
        if (frozen || (e.noHarm & 1) == 0) {
            // The frame counts on from the row's first cell: pictureRow 2 with frame 1 gives cell
            // 7.
            const int handle = CellHandle(row, row.pictureRow * 3 + e.frame);
            const int x = ScreenX(e.x + static_cast<float>(row.drawOffsetX));
            const int y = ScreenY(e.y + static_cast<float>(row.drawOffsetY), shake);
            if (e.dir == DirLeft)
                DrawImageMirrored(x, y, handle, 1);
            else
                DrawImage(x, y, handle, 1);
            DrawGroundInFront(e.x, e.y, row.width, row.height, shake);
        }
        if (!frozen && e.blink != 0) e.blink -= 1;
    }
}
