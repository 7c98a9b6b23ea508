// Platforms and lifts (they write dx/dy so that riders are carried) and the floor crawler.
#include "effects/bolt_behaviours.h"
#include "game/game_state.h"
#include "world/collision.h"

using namespace boltrules;

namespace {

// One pixel a frame along one axis, turning back at walls.
void RunLift(const BoltType& row, Bolt& b, int32_t firstDir) {
    if (b.age == 0) {
        b.age = 1;
        b.dir = firstDir;
    }
    const bool horizontal = firstDir == DirLeft || firstDir == DirRight;
    float dx = 0.0f;
    float dy = 0.0f;
    if (horizontal) {
        dx = b.dir == DirLeft ? -1.0f : 1.0f;
    } else {
        dy = b.dir == DirUp ? -1.0f : 1.0f;
    }
    const int flags = CollideWithMap(dx, dy, row, b);
    if (horizontal) {
        b.x += dx;
        b.dx = dx;
        if ((flags & BlockedRight) != 0) b.dir = DirLeft;
        if ((flags & BlockedLeft) != 0) b.dir = DirRight;
    } else {
        b.y += dy;
        b.dy = dy;
        if ((flags & Landed) != 0) b.dir = DirUp;
        if ((flags & BlockedAbove) != 0) b.dir = DirDown;
    }
}

} // namespace

void SaggingPlatform(const BoltType& row, Bolt& b) {
    float dy = 0.0f;
    if (b.age < 20) {
        b.age += 1;
    } else {
        b.vy += 0.15f;
        if (b.vy >= 1.0f) b.vy = 1.0f;
        dy = b.vy;
    }
    float dx = 0.0f;
    CollideWithMap(dx, dy, row, b);
    b.y += dy;
    b.dy = dy;
}

void CyclingPlatform(const BoltType&, Bolt& b) {
    // Platforms placed together start spread over the cycle by the area's clock.
    if (b.age == 0) {
        b.y += static_cast<float>(game.areaFrames % 240u);
        if (b.y >= 224.0f) b.y -= 240.0f;
        b.age = 1;
    }
    b.y += 1.0f;
    b.dy = 1.0f;
    if (b.y >= 224.0f) b.y = -16.0f;
}

void LiftLeftFirst(const BoltType& row, Bolt& b) {
    RunLift(row, b, DirLeft);
}
void LiftRightFirst(const BoltType& row, Bolt& b) {
    RunLift(row, b, DirRight);
}
void LiftUpFirst(const BoltType& row, Bolt& b) {
    RunLift(row, b, DirUp);
}
void LiftDownFirst(const BoltType& row, Bolt& b) {
    RunLift(row, b, DirDown);
}

void FloorCrawler(const BoltType& row, Bolt& b) {
    const int px = static_cast<int>(b.x);
    const int py = static_cast<int>(b.y + static_cast<float>(row.tilesHigh * 16 + 1));
    int probeX = px;
    if (b.dir == DirLeft) {
        b.x -= 2.0f;
        probeX = px - 1;
    } else if (b.dir == DirRight) {
        b.x += 2.0f;
        probeX = px + row.tilesWide * 16 + 1;
    }
    // Nothing under the leading edge: back onto the tile it stands on.
    if (TileClassAt(static_cast<float>(py), static_cast<float>(probeX)) == TileClass::Empty) {
        const int t = static_cast<int>(b.x);
        b.x = static_cast<float>(b.dir == DirRight ? (t / 16) * 16 : (t / 16 + 1) * 16);
    }
    if (b.age >= 50) Remove(b);
    b.frame = Toggle(0, b.age, 10);
    b.age += 1;
}
