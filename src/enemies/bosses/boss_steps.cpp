/*
 * Boss progress stays in the Enemy passed in; portraits go through two globals and shots into the
 * shared bolt pool.
 */
#include "enemies/bosses/boss_steps.h"

#include "effects/bolts.h"
#include "effects/explosions.h"

void ShowPortrait(int32_t p) {
    portraitNo = p;
    portraitTimer = 100;
}

// With a wait of 60, calls 1 to 60 return false and call 61 returns true.
bool Opening(Enemy& boss, int32_t portrait, int32_t wait) {
    if (boss.delay == 0) ShowPortrait(portrait);
    if (boss.delay < wait) {
        boss.delay += 1;
        return false;
    }
    boss.delay = 0;
    return true;
}

void FireBolt(int32_t kind, float x, float y, int32_t dir, float param, Body* owner) {
    SpawnBolt(kind, static_cast<int32_t>(x), static_cast<int32_t>(y), dir, param, owner);
}

int KeepInArena(const EnemyType& row, Enemy& boss) {
    // A boss 32 wide stops at x 288.
    const float right = ArenaWidth - static_cast<float>(row.width);
    if (boss.x < 0.0f) {
        boss.x = 0.0f;
        return -1;
    }
    if (boss.x > right) {
        boss.x = right;
        return 1;
    }
    return 0;
}
