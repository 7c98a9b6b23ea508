// Items, lobbed shots, rocks and bombs: the bolts that fall.
#include "effects/bolt_behaviours.h"
#include "world/collision.h"

using namespace boltrules;

namespace {
// A dropped item lies six seconds, flickering for the last three.
constexpr int32_t ItemBlinkAge = 180, ItemLifeFrames = 360;
} // namespace

void DroppedItem(const BoltType& row, Bolt& b) {
    if (b.age == 0) {
        b.phase = BodyAirborne;
        b.vy = -5.0f;
    }
    float dy = 0.0f;
    if (b.phase == BodyAirborne) {
        // Here param is the gravity added each frame: with 0.25 the first step is -4.75 and the
        // rise ends on the 20th call.
        Fall(b, b.param);
        dy = b.vy;
    }
    float dx = 0.0f;
    CollideWithMap(dx, dy, row, b);
    b.x += dx;
    b.y += dy;
    b.age += 1;
    // It flickers for its last three seconds.
    if (b.age >= ItemBlinkAge) b.blink += 1;
    // Age is raised before both tests, so flicker starts on the 180th call and the item goes on
    // the 360th.
    if (b.age >= ItemLifeFrames) Remove(b);
}

// Age only marks the launch here and stays at 1; param is the horizontal speed, and the map is not
// consulted.
void LobbedShot(const BoltType&, Bolt& b) {
    if (b.age <= 0) {
        b.age = 1;
        b.vy = -5.0f;
    }
    Fall(b, 0.25f);
    b.y += b.vy;
    MoveAhead(b, b.param);
}

void DroppingRock(const BoltType& row, Bolt& b) {
    b.y += 6.0f;
    if (TerrainUnderneath(row, b)) Defeat(row, b);
    b.frame = Toggle(0, b.age, 10);
    b.age += 1;
}

void TimedBomb(const BoltType& row, Bolt& b) {
    if (b.age == 0) {
        b.noHarm = 1; // harmless until it first lands
        b.vy = -5.0f;
        b.frame = 4;
        b.phase = BodyAirborne;
    }
    float dy = 0.0f;
    if (b.phase == BodyAirborne) {
        Fall(b, b.param);
        // Moved here and again through the map: it falls twice its speed.
        b.y += b.vy;
        dy = b.vy;
    }
    float dx = 0.0f;
    const int flags = CollideWithMap(dx, dy, row, b);
    b.x += dx;
    b.y += dy;
    if ((flags & Landed) != 0) b.noHarm = 0;
    // Age stops at 120, so the bomb goes off on the 121st call whether or not it has landed.
    if (b.age >= 120) {
        Defeat(row, b);
    } else {
        b.age += 1;
    }
    b.frame = Toggle(4, b.age, 5);
}

// Drops straight down while airborne, then rolls 2 pixels a frame the way it faces until a wall
// sets it off.
void RollingBomb(const BoltType& row, Bolt& b) {
    if (b.age <= 0) {
        b.vy = 0.0f;
        b.phase = BodyAirborne;
        b.age = 1;
    } else {
        b.age += 1;
    }
    float dx = 0.0f;
    float dy = 0.0f;
    if (b.phase == BodyAirborne) {
        Fall(b, 0.25f);
        dy = b.vy;
    } else if (b.dir == DirLeft) {
        dx = -2.0f;
    } else if (b.dir == DirRight) {
        dx = 2.0f;
    }
    const int flags = CollideWithMap(dx, dy, row, b);
    b.x += dx;
    b.y += dy;
    if ((flags & (BlockedLeft | BlockedRight)) != 0) Defeat(row, b);
    b.frame = Toggle(0, b.age, 10);
}

void DelayedDrop(const BoltType& row, Bolt& b) {
    if (b.age < 15) {
        b.age += 1;
    } else {
        b.y += 6.0f;
    }
    // This is tested during the wait too, so one placed right over terrain is removed before it
    // ever drops.
    if (TerrainUnderneath(row, b)) Remove(b);
}

void ThrownBomb(const BoltType& row, Bolt& b) {
    if (b.age <= 0) b.vy = -7.0f;
    // The first call only moves sideways and raises age to 1, where it stays; the second call
    // falls with -6.75.
    if (b.age < 1) {
        b.age += 1;
    } else {
        Fall(b, 0.25f);
        b.y += b.vy;
    }
    MoveAhead(b, b.param);
    if (TerrainUnderneath(row, b)) Defeat(row, b);
    b.frame = Toggle(0, b.age, 10);
}
