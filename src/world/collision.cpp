#include "world/collision.h"

#include <algorithm>

#include "game/assets.h"
#include "game/pools.h"
#include "world/map.h"
#include "world/placed.h"

int32_t conveyorDrift;

namespace {

// Float to int truncating toward zero; values beyond any map are held at a safe size first.
int Trunc(float v) {
    if (!(v > -1.0e9f)) return -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return static_cast<int>(v);
}

int Up16(float v) {
    return (Trunc(v) / TileSize + 1) * TileSize;
}
int Down16(float v) {
    return (Trunc(v) / TileSize) * TileSize;
}

// Columns in use, made safe for a broken map (at least one, at most the storage).
int UsableWidth() {
    return std::clamp(tileMap.width, 1, MapColumns);
}

// The cell under a world point, clamped into the map: border rows and columns continue.
void CellAt(float y, float x, int& row, int& col) {
    float maxX = static_cast<float>(UsableWidth() * TileSize - TileSize);
    if (!(y >= 0.0f)) y = 0.0f; // also catches NaN
    if (y > 224.0f) y = 224.0f;
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > maxX) x = maxX;
    row = static_cast<int>(y) / TileSize;
    col = static_cast<int>(x) / TileSize;
}

bool Blocked(int m, const TypeRow& row) {
    return m >= 7 || (row.hitClass == 6 && m == TileClass::ObjectWall);
}

} // namespace

int TileClassOf(int32_t id) {
    using namespace TileClass;
    if (id < 79 || id == 255) return Empty;
    if (id == 79) return NotEmpty;
    if (id <= 86) return Empty;
    if (id <= 90) return Door;
    if (id == 91) return Goal;
    if (id <= 117) return Solid;
    if (id <= 120) return Ladder;
    if (id <= 123) return LadderTop;
    if (id == 124) return DropBlock;
    if (id == 125) return CrumbleTrigger;
    if (id <= 127) return Spikes;
    if (id <= 130) return ConveyorRight;
    if (id <= 133) return ConveyorLeft;
    if (id == 143) return ObjectWall;
    if (id < 300) return Empty;
    if (id <= 360) return Crumbling;
    if (id < 400) return Empty;
    if (id <= 460) return Solid;
    return Empty;
}

int TileClassAt(float y, float x) {
    int row = 0, col = 0;
    CellAt(y, x, row, col);
    return TileClassOf(tileMap.tiles[row][col]);
}

int CollideWithMap(float& dx, float& dy, const TypeRow& row, Body& body, bool isPlayer,
                   Footing footing) {
    const float x = body.x, y = body.y;
    const float nx = x + dx, ny = y + dy;
    // The loader keeps tile spans within a screen; rows made in code are held there too, so
    // the probes stay few and their sums small.
    const int W = std::clamp(row.tilesWide, 0, MaxTilesWide);
    const int H = std::clamp(row.tilesHigh, 0, MaxTilesHigh);
    const float Wp = static_cast<float>(16 * W), Hp = static_cast<float>(16 * H);
    const float top = isPlayer ? 8.0f : 0.0f;
    int flags = 0;

    // Greatest class along a horizontal line at height py, from base bx.
    auto horizontal = [&](float bx, float py) {
        int m = 0;
        for (int i = 0; i < W; ++i)
            m = std::max(m, TileClassAt(py, bx + static_cast<float>(16 * i)));
        return std::max(m, TileClassAt(py, bx + Wp - 1.0f));
    };
    // Greatest class along a vertical line at px, from base by.
    auto vertical = [&](float by, float px) {
        int m = TileClassAt(by + top, px);
        for (int j = 1; j < H; ++j)
            m = std::max(m, TileClassAt(by + static_cast<float>(16 * j), px));
        return std::max(m, TileClassAt(by + Hp - 1.0f, px));
    };
    auto land = [&]() {
        dy = static_cast<float>(Down16(ny + Hp)) - (y + Hp);
        if (body.state != 5) body.state = 0;
        flags |= Landed;
    };

    // 1. Ceiling.
    int m = horizontal(x, ny + top);
    if (Blocked(m, row)) {
        dy = static_cast<float>(Up16(ny)) - y - top;
        flags |= BlockedAbove;
        if (m >= 7) body.vy = 0.0f;
    }

    // 2. Floor; a LadderTop only stops a body whose bottom line enters its row this move.
    m = horizontal(x, ny + Hp - 1.0f);
    if (Blocked(m, row)) {
        land();
        if (isPlayer) body.platform = nullptr;
    } else if (m == TileClass::LadderTop) {
        int oldRow = (Trunc(y) + 16 * H - 1) / TileSize;
        int newRow = (Trunc(ny) + 16 * H - 1) / TileSize;
        if (newRow > oldRow) {
            land();
            body.platform = nullptr;
        }
    }

    // 3. Climbing.
    if (body.state == 4) {
        int c = TileClassAt(ny + 8.0f, nx + 8.0f);
        if (c == TileClass::Empty) {
            if (dy > 0.0f) {
                body.vy = 0.0f;
                body.state = 2;
            } else {
                dy = static_cast<float>(Down16(ny + 8.0f)) - 16.0f - y;
                body.state = 0;
            }
        } else if (TileClassAt(ny + Hp - 1.0f, nx + 8.0f) == TileClass::Solid) {
            body.state = 0;
            dy = static_cast<float>(Down16(ny + Hp)) - (y + Hp);
        }
    }

    // 4..6. Walls, probed at the corrected height.
    const float y2 = y + dy;
    if (Blocked(vertical(y2, nx), row)) {
        dx = static_cast<float>(Up16(nx + Wp)) - (x + Wp);
        flags |= BlockedLeft;
    }
    if (Blocked(vertical(y2, nx + Wp - 1.0f), row)) {
        dx = static_cast<float>(Down16(nx + Wp)) - (x + Wp);
        flags |= BlockedRight;
    }

    // 7. Airborne, climbing and special bodies, and solid objects, have no footing test.
    if (body.state == 2 || body.state == 4 || body.state == 5 || row.hitClass == 6) return flags;

    // 8. Footing: the row just under the box; the hero's tiles react as they are probed.
    const float x2 = x + dx;
    const float footY = y2 + Hp;
    auto foot = [&](float px) {
        int r = 0, col = 0;
        CellAt(footY, px, r, col);
        int32_t& cell = tileMap.tiles[r][col];
        int c = TileClassOf(cell);
        if (!isPlayer || footing == Footing::Still) return c;
        if (c == TileClass::DropBlock) {
            cell = EmptyCell;
            int32_t slot = SpawnMapObject(r, col, 39);
            if (slot >= 1 && slot < NoSlot)
                body.platform = &mapObjects[static_cast<std::size_t>(slot)];
        } else if (c == TileClass::CrumbleTrigger) {
            cell = 300;
        } else if (c == TileClass::Crumbling) {
            cell += 1;
            if (cell >= 360) {
                PlaySound(SndCrash19);
                cell = EmptyCell;
            }
        }
        return c;
    };
    m = 0;
    for (int i = 0; i < W; ++i) m = std::max(m, foot(x2 + static_cast<float>(16 * i)));
    m = std::max(m, foot(x2 + Wp - 1.0f));

    if (isPlayer) {
        // 9. Spikes hurt only when they are all the hero stands on.
        if (m == TileClass::Spikes && body.safeTimer == 0 && body.platform == nullptr) {
            PlaySound(SndHitP00a);
            body.vy = -2.0f;
            body.life -= 2;
            body.state = 2;
            body.hurtTimer = 20;
            body.safeTimer = 60;
            body.attackTimer = 0;
            conveyorDrift = 0;
            return flags;
        }
        // 10. Conveyors.
        if (m == TileClass::ConveyorLeft) {
            conveyorDrift = 1;
            return flags;
        }
        if (m == TileClass::ConveyorRight) {
            conveyorDrift = 2;
            return flags;
        }
        conveyorDrift = 0;
    }

    // 11. Walking off.
    if (m <= 1 && body.platform == nullptr) {
        body.state = 2;
        body.vy = 0.0f;
        conveyorDrift = 0;
    }
    return flags;
}
