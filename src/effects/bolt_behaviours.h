// The entries of the bolt behaviour table and the small rules they share. Only the bolt
// files include this; everyone else goes through boltBehaviours.
#pragma once

#include <cstdint>

#include "game/body.h"

namespace boltrules {

// life and inUse both cleared: the slot is free at once.
inline void Remove(Bolt& b) {
    b.life = 0;
    b.inUse = 0;
}
// life cleared, then the defeat runs with the slot's own row (score, drop, explosion).
void Defeat(const BoltType& row, Bolt& b);
// Tile class 7 or more under the middle of the bottom edge.
bool TerrainUnderneath(const BoltType& row, const Bolt& b);
// Animation column: base + ((counter / period) mod 2).
inline int32_t Toggle(int32_t base, int32_t counter, int32_t period) {
    return base + (counter / period) % 2;
}
// Moves along an angle in radians (0 right, pi/2 down).
void MoveAlong(Bolt& b, float angle, float speed);
// x -= speed facing left, else x += speed.
inline void MoveAhead(Bolt& b, float speed) {
    if (b.dir == DirLeft) {
        b.x -= speed;
    } else {
        b.x += speed;
    }
}
// Gravity step shared by falling things: speed + step, capped at 10.
inline void Fall(Bolt& b, float step) {
    b.vy += step;
    if (b.vy >= 10.0f) b.vy = 10.0f;
}

} // namespace boltrules

// Items, lobbed and falling things (bolt_falling.cpp).
void DroppedItem(const BoltType& row, Bolt& b);
void LobbedShot(const BoltType& row, Bolt& b);
void DroppingRock(const BoltType& row, Bolt& b);
void TimedBomb(const BoltType& row, Bolt& b);
void RollingBomb(const BoltType& row, Bolt& b);
void DelayedDrop(const BoltType& row, Bolt& b);
void ThrownBomb(const BoltType& row, Bolt& b);

// Shots (bolt_shots.cpp).
void StraightShot(const BoltType& row, Bolt& b);
void DiveAndAim(const BoltType& row, Bolt& b);
void AngledShot(const BoltType& row, Bolt& b);
void Flash(const BoltType& row, Bolt& b);
void FacingAngledShot(const BoltType& row, Bolt& b);
void CurvingShot(const BoltType& row, Bolt& b);
void DelayedAngledShot(const BoltType& row, Bolt& b);
void DelayedShot(const BoltType& row, Bolt& b);
void SlowStartShot(const BoltType& row, Bolt& b);

// Launchers and followers that obey their owner (bolt_launchers.cpp).
void HeldWeapon(const BoltType& row, Bolt& b);
void VolleyLauncherA(const BoltType& row, Bolt& b);
void VolleyLauncherB(const BoltType& row, Bolt& b);
void VolleyLauncherC(const BoltType& row, Bolt& b);
void AimedVolleyLauncher(const BoltType& row, Bolt& b);
void GridFollower(const BoltType& row, Bolt& b);

// Platforms (bolt_platforms.cpp).
void SaggingPlatform(const BoltType& row, Bolt& b);
void CyclingPlatform(const BoltType& row, Bolt& b);
void LiftLeftFirst(const BoltType& row, Bolt& b);
void LiftRightFirst(const BoltType& row, Bolt& b);
void LiftUpFirst(const BoltType& row, Bolt& b);
void LiftDownFirst(const BoltType& row, Bolt& b);
void FloorCrawler(const BoltType& row, Bolt& b);
