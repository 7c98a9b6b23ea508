// Shots: straight, angled, curving, delayed, and the diving shot that aims at the hero.
#include "effects/bolt_behaviours.h"
#include "game/assets.h"
#include "game/pools.h"
#include "world/collision.h"
#include "world/float_math.h"

using namespace boltrules;

void StraightShot(const BoltType&, Bolt& b) {
    MoveAhead(b, b.param);
    b.frame = Toggle(0, b.age, 10);
    b.age += 1;
}

void DiveAndAim(const BoltType& row, Bolt& b) {
    // Drops to a fixed line, waits, then flies at where the hero was.
    constexpr float AimLine = 96.0f;
    float moveX = 0.0f;
    if (b.age == 0) {
        b.frame = 0;
        b.y += 6.0f;
        if (b.y >= AimLine) {
            b.y = AimLine;
            b.age = 1;
        }
    }
    if (b.age >= 1) b.age += 1;
    if (b.age == 49) {
        PlaySound(SndSwing01);
        b.param = Atan2(player.y - b.y, player.x + 8.0f - b.x);
    }
    if (b.age >= 50) {
        b.frame = Toggle(0, b.age, 10);
        moveX = Cos(b.param) * 6.0f;
        b.x += moveX;
        b.y += Sin(b.param) * 6.0f;
    }
    // The leading bottom corner meets the ground.
    const float cornerX = moveX < 0.0f ? b.x : b.x + static_cast<float>(row.width);
    const int px = static_cast<int>(cornerX);
    const int py = static_cast<int>(b.y + static_cast<float>(row.height));
    if (TileClassAt(static_cast<float>(py), static_cast<float>(px)) >= 7) Defeat(row, b);
}

void AngledShot(const BoltType& row, Bolt& b) {
    MoveAlong(b, b.param, 4.0f);
    b.frame = Toggle(0, b.age, 10);
    b.age += 1;
    if (TerrainUnderneath(row, b)) Remove(b);
}

void Flash(const BoltType&, Bolt& b) {
    if (b.age < 20) {
        b.age += 1;
    } else {
        Remove(b);
    }
    b.frame = Toggle(0, b.age, 10);
}

void FacingAngledShot(const BoltType&, Bolt& b) {
    const float s = b.dir == DirLeft ? -1.0f : 1.0f;
    b.x += Cos(b.param) * 4.0f * s;
    b.y += Sin(b.param) * 4.0f * s;
}

void CurvingShot(const BoltType&, Bolt& b) {
    // A sharp turn for half a second, then a slow one (clockwise on screen).
    b.param += b.age <= 30 ? 0.067f : 0.017f;
    MoveAlong(b, b.param, 5.0f);
    b.age += 1;
}

void DelayedAngledShot(const BoltType&, Bolt& b) {
    if (b.age < 15) {
        b.age += 1;
        return;
    }
    MoveAlong(b, b.param, 3.0f);
}

void DelayedShot(const BoltType&, Bolt& b) {
    if (b.age < 12) {
        b.age += 1;
        return;
    }
    MoveAhead(b, b.param);
}

void SlowStartShot(const BoltType&, Bolt& b) {
    if (b.age >= 10) MoveAhead(b, b.param);
    b.frame = Toggle(0, b.age, 10);
    b.age += 1;
}
