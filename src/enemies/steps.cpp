/*
 * Small movement, facing, animation and firing helpers that keep no state of their own. A
 * behaviour picks dx, gets dy from GravityStep and hands both to MoveStep, whose flags WallHit can
 * then read.
 */
#include "enemies/steps.h"

#include "effects/bolts.h"
#include "game/pools.h"
#include "world/collision.h"

float GravityStep(Enemy& e) {
    if (e.phase != BodyAirborne) return 0.0f;
    e.vy = e.vy + Gravity;
    if (e.vy >= MaxFallSpeed) e.vy = MaxFallSpeed;
    return e.vy;
}

int MoveStep(const EnemyType& row, Enemy& e, float dx, float dy) {
    // Must come before the additions, since it cuts dx and dy down to what the map allows.
    const int flags = CollideWithMap(dx, dy, row, e);
    e.x += dx;
    e.y += dy;
    return flags;
}

bool WallHit(int flags) {
    return (flags & (BlockedLeft | BlockedRight)) != 0;
}

void JumpStep(Enemy& e) {
    e.phase = BodyAirborne;
    e.vy = -5.0f;
}

bool NearHero(const EnemyType& row, const Enemy& e, float m) {
    return e.x + static_cast<float>(row.width) >= player.x - m &&
           e.x <= player.x + static_cast<float>(heroShape.width) + m;
}

float StepX(const Enemy& e, float v) {
    if (e.dir == DirLeft) return -v;
    if (e.dir == DirRight) return v;
    return 0.0f;
}

float StepAny(const Enemy& e, float v) {
    return e.dir == DirLeft ? -v : v;
}

void AnimateStep(Enemy& e, int32_t& counter, int32_t period) {
    e.frame = (counter / period) % 2;
    counter += 1;
}

void FireStep(int32_t kind, float bx, float by, int32_t dir, float param) {
    SpawnBolt(kind, static_cast<int32_t>(bx), static_cast<int32_t>(by), dir, param, nullptr);
}

// vy counts upwards here, the reverse of GravityStep: starting from 0, y falls by 0.25, then 0.5,
// then 0.75.
void LeaveStep(Enemy& e) {
    e.noHarm += 1;
    e.vy += Gravity;
    e.y -= e.vy;
}
