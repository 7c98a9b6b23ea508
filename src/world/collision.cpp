#include "world/collision.h"

#include <algorithm>

#include <cstddef>

#include "world/map.h"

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
    return IsBlocking(m) || (row.hitClass == HitClass::Solid && m == TileClass::ObjectWall);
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
    if (id < CrumbleFirstCell) return Empty;
    if (id <= CrumbleLastCell) return Crumbling;
    if (id < CrumbleRowFirstCell) return Empty;
    if (id <= CrumbleRowLastCell) return Solid;
    return Empty;
}

int TileClassAt(float y, float x) {
    int row = 0, col = 0;
    CellAt(y, x, row, col);
    return TileClassOf(tileMap.tiles[row][col]);
}

namespace {

// The probes of one move: the box in tiles and pixels, where it was and where it goes.
struct Probe {
    const TypeRow& row;
    Body& body;
    float x, y, nx, ny;
    int W, H;
    float Wp, Hp, top;

    // Greatest class along a horizontal line at height py, from base bx.
    int Horizontal(float bx, float py) const {
        int m = 0;
        for (int i = 0; i < W; ++i)
            m = std::max(m, TileClassAt(py, bx + static_cast<float>(16 * i)));
        return std::max(m, TileClassAt(py, bx + Wp - 1.0f));
    }
    // Greatest class along a vertical line at px, from base by.
    int Vertical(float by, float px) const {
        int m = TileClassAt(by + top, px);
        for (int j = 1; j < H; ++j)
            m = std::max(m, TileClassAt(by + static_cast<float>(16 * j), px));
        return std::max(m, TileClassAt(by + Hp - 1.0f, px));
    }
};

Probe ProbeOf(float dx, float dy, const TypeRow& row, Body& body, float headInset) {
    // The loader keeps tile spans within a screen; rows made in code are held there too, so
    // the probes stay few and their sums small.
    const int W = std::clamp(row.tilesWide, 0, MaxTilesWide);
    const int H = std::clamp(row.tilesHigh, 0, MaxTilesHigh);
    return Probe{row,
                 body,
                 body.x,
                 body.y,
                 body.x + dx,
                 body.y + dy,
                 W,
                 H,
                 static_cast<float>(16 * W),
                 static_cast<float>(16 * H),
                 headInset};
}

void Land(const Probe& p, float& dy, MapMove& move) {
    dy = static_cast<float>(Down16(p.ny + p.Hp)) - (p.y + p.Hp);
    if (p.body.state != BodyFree) p.body.state = BodyGrounded;
    move.flags |= Landed;
}

void MeetCeiling(const Probe& p, float& dy, MapMove& move) {
    const int m = p.Horizontal(p.x, p.ny + p.top);
    if (!Blocked(m, p.row)) return;
    dy = static_cast<float>(Up16(p.ny)) - p.y - p.top;
    move.flags |= BlockedAbove;
    if (IsBlocking(m)) p.body.vy = 0.0f;
}

// A LadderTop only stops a body whose bottom line enters its row this move.
void MeetFloor(const Probe& p, float& dy, MapMove& move) {
    const int m = p.Horizontal(p.x, p.ny + p.Hp - 1.0f);
    if (Blocked(m, p.row)) {
        Land(p, dy, move);
        move.onSolidFloor = true;
    } else if (m == TileClass::LadderTop) {
        const int oldRow = (Trunc(p.y) + 16 * p.H - 1) / TileSize;
        const int newRow = (Trunc(p.ny) + 16 * p.H - 1) / TileSize;
        if (newRow > oldRow) {
            Land(p, dy, move);
            p.body.platform = NoBody;
        }
    }
}

// Off the top or the foot of a ladder.
void MeetLadderEnds(const Probe& p, float& dy) {
    if (p.body.state != BodyClimbing) return;
    const int c = TileClassAt(p.ny + 8.0f, p.nx + 8.0f);
    if (c == TileClass::Empty) {
        if (dy > 0.0f) {
            p.body.vy = 0.0f;
            p.body.state = BodyAirborne;
        } else {
            dy = static_cast<float>(Down16(p.ny + 8.0f)) - 16.0f - p.y;
            p.body.state = BodyGrounded;
        }
    } else if (TileClassAt(p.ny + p.Hp - 1.0f, p.nx + 8.0f) == TileClass::Solid) {
        p.body.state = BodyGrounded;
        dy = static_cast<float>(Down16(p.ny + p.Hp)) - (p.y + p.Hp);
    }
}

// Walls, probed at the corrected height.
void MeetWalls(const Probe& p, float& dx, float dy, MapMove& move) {
    const float y2 = p.y + dy;
    if (Blocked(p.Vertical(y2, p.nx), p.row)) {
        dx = static_cast<float>(Up16(p.nx + p.Wp)) - (p.x + p.Wp);
        move.flags |= BlockedLeft;
    }
    if (Blocked(p.Vertical(y2, p.nx + p.Wp - 1.0f), p.row)) {
        dx = static_cast<float>(Down16(p.nx + p.Wp)) - (p.x + p.Wp);
        move.flags |= BlockedRight;
    }
}

} // namespace

MapMove MeetMap(float& dx, float& dy, const TypeRow& row, Body& body, float headInset) {
    const Probe p = ProbeOf(dx, dy, row, body, headInset);
    MapMove move{0, false};
    MeetCeiling(p, dy, move);
    MeetFloor(p, dy, move);
    MeetLadderEnds(p, dy);
    MeetWalls(p, dx, dy, move);
    return move;
}

bool TestsFooting(const TypeRow& row, const Body& body) {
    return body.state != BodyAirborne && body.state != BodyClimbing && body.state != BodyFree &&
           row.hitClass != HitClass::Solid;
}

FootCells CellsUnderFeet(const TypeRow& row, const Body& body, float dx, float dy) {
    const int W = std::clamp(row.tilesWide, 0, MaxTilesWide);
    const int H = std::clamp(row.tilesHigh, 0, MaxTilesHigh);
    const float x2 = body.x + dx;
    const float footY = body.y + dy + static_cast<float>(16 * H);
    FootCells feet{};
    auto add = [&](float px) {
        MapCell& at = feet.cells[static_cast<std::size_t>(feet.count++)];
        CellAt(footY, px, at.row, at.col);
    };
    for (int i = 0; i < W; ++i) add(x2 + static_cast<float>(16 * i));
    add(x2 + static_cast<float>(16 * W) - 1.0f);
    return feet;
}

int ClassUnder(const FootCells& feet) {
    int m = 0;
    for (int i = 0; i < feet.count; ++i) {
        const MapCell& at = feet.cells[static_cast<std::size_t>(i)];
        m = std::max(m, TileClassOf(tileMap.tiles[at.row][at.col]));
    }
    return m;
}

void LeaveGround(int footClass, Body& body) {
    if (footClass > TileClass::NotEmpty || body.platform != NoBody) return;
    body.state = BodyAirborne;
    body.vy = 0.0f;
    conveyorDrift = 0;
}

int CollideWithMap(float& dx, float& dy, const TypeRow& row, Body& body) {
    const MapMove move = MeetMap(dx, dy, row, body, 0.0f);
    if (TestsFooting(row, body)) LeaveGround(ClassUnder(CellsUnderFeet(row, body, dx, dy)), body);
    return move.flags;
}
