// The bosses of stages 1 to 3: the hopping toad, the ceiling-running crab and the burrowing
// wyrm. Each keeps its mode in `age`, the mode's counter in `delay` and a third counter in `aux`.
#include "enemies/bosses/boss_steps.h"
#include "enemies/bosses/bosses.h"
#include "enemies/steps.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "world/collision.h"

namespace {

// ---- Stage 1: three hops, then a rockfall ----

void HopOpening(Enemy& b) {
    if (Opening(b, 9, 60)) b.age = 1;
}

void HopSeries(Enemy& b) {
    if (b.phase == BodyAirborne) return;
    if (b.delay < 3) {
        b.delay += 1;
        b.phase = BodyAirborne;
        b.vy = b.delay == 3 ? -8.0f : -6.0f; // the third hop is the big one
        return;
    }
    b.dir = b.dir == DirLeft ? DirRight : DirLeft;
    ShowPortrait(15);
    b.age = 2;
    b.delay = 0;
}

// Five rocks, 32 pixels apart, starting at the far side of the arena from the boss.
float RockX(const Enemy& b) {
    if (b.delay < 30) return 0.0f;
    const int32_t e = (b.delay - 21) / 10;
    return static_cast<float>(b.dir == DirLeft ? (10 - e) * 32 : e * 32 - 32);
}

void Rockfall(Enemy& b) {
    const float x = RockX(b);
    if (b.delay == 1) {
        b.frame = 1;
        PlaySound(SndGoro05);
    }
    if (b.delay == 31) FireBolt(10, x, -32.0f, b.dir, 0.0f, nullptr);
    if (b.delay == 41 || b.delay == 51 || b.delay == 61 || b.delay == 71)
        FireBolt(9, x, -32.0f, b.dir, 0.0f, nullptr);
    if (b.delay == 100) b.frame = 0;
    if (b.delay > 160) {
        b.age = 1;
        b.delay = 0;
    } else {
        b.delay += 1;
    }
}

// ---- Stage 2: charge, climb, run along the ceiling dropping pods, drop ----

void CrabRest(Enemy& b) {
    const int32_t wait = b.aux > 0 ? 165 : 75;
    if (b.delay == wait - 30) {
        b.phase = BodyAirborne;
        b.vy = -3.0f;
    }
    if (b.delay < wait) {
        b.delay += 1;
        return;
    }
    b.age = 2;
    b.delay = 0;
}

void CrabClimb(Enemy& b, float& dy) {
    if (b.delay >= MoveEnded) {
        b.frame = 1;
        b.age = 4;
        b.delay = 0;
        b.aux = b.aux + 1 == 3 ? 0 : b.aux + 1;
        return;
    }
    const int32_t wait = b.aux == 1 ? 90 : 30; // before the third variant it waits longer
    if (b.delay < wait)
        b.delay += 1;
    else
        dy = -4.0f;
}

// Variant 0 leaves a pod every 14 frames; 1 a first pod then alternating kinds every 8;
// 2 four aiming pods in the middle of the run.
void CrabCeilingRun(Enemy& b, float& dx) {
    if (b.delay >= MoveEnded) {
        b.phase = BodyAirborne;
        b.age = 5;
        b.delay = 0;
        b.guard = 0;
        return;
    }
    dx = 3.0f;
    const float podX = b.x + 24.0f;
    switch (b.aux) {
    case 0:
        if (b.delay % 14 == 0) FireBolt(20, podX, b.y, b.dir, 0.0f, &b);
        break;
    case 1:
        if (b.delay == 0) FireBolt(27, b.x, b.y, b.dir, 0.0f, &b);
        if (b.delay % 8 == 0) {
            FireBolt(b.guard == 0 ? 21 : 27, podX, b.y, b.dir, 0.0f, &b);
            b.guard = b.guard == 0 ? 1 : 0;
        }
        break;
    case 2:
        if (b.delay % 8 == 0 && b.delay >= 32 && b.delay <= 56)
            FireBolt(28, podX, b.y, b.dir, 0.0f, &b);
        break;
    default: break;
    }
    b.delay += 1;
}

// ---- Stage 3: slide, shots, flights with bombs, a walk, then it sinks and erupts ----

// Counted while it blinks and cannot hurt; cleared at its end.
void Flicker(Enemy& b) {
    if (b.delay <= 90) b.noHarm += 1;
    if (b.delay == 90) b.noHarm = 0;
}

void WyrmShot(Enemy& b) {
    b.frame = 1;
    PlaySound(SndMecha35);
    FireBolt(11, b.x, b.y, DirRight, 0.0f, &b);
}

void WyrmVolleyStep(Enemy& b, float& dx) {
    dx = b.dir == DirLeft ? -4.0f : 4.0f;
    if ((b.delay + 3) % 20 == 0 && b.delay != 0) {
        PlaySound(SndSwing11);
        FireBolt(12, b.x - 8.0f, b.y - 16.0f, DirRight, 0.5f, nullptr);
    }
    b.delay += 1;
}

void WyrmJump(Enemy& b) {
    b.phase = BodyAirborne;
    b.vy = -3.5f;
}

// At the top of a jump it hovers and flies on as `next`.
void WyrmHoverAtTop(Enemy& b, int32_t minDelay, int32_t next) {
    if (b.vy >= 0.0f && b.delay >= minDelay) {
        b.vy = 0.0f;
        b.phase = BodyFree;
        b.frame = 0;
        b.age = next;
        b.delay = 0;
    }
}

void WyrmSlide(Enemy& b, float& dx, bool& still) {
    if (b.phase != BodyGrounded) return;
    if (b.delay >= MoveEnded) {
        b.age = 2;
        b.delay = 0;
        b.noHarm = 0;
        still = true;
        return;
    }
    if (b.delay == 60) b.dir = DirRight;
    if (b.delay < 60) {
        b.delay += 1;
        return;
    }
    dx = -3.0f;
    b.noHarm += 1;
}

// Modes 2, 4 and 6: a shot from the ground, then (2, 4) a jump into a flight.
void WyrmGroundShot(Enemy& b, int32_t flicker, int32_t shotAt, int32_t until, int32_t next) {
    if (b.phase != BodyGrounded) return;
    if (flicker) Flicker(b);
    if (b.delay == shotAt) WyrmShot(b);
    if (b.delay < until) {
        b.delay += 1;
        return;
    }
    if (next == 7) {
        b.age = 7;
        b.frame = 0;
        b.delay = 0;
    } else {
        WyrmJump(b);
    }
}

// Modes 3, 5 (flying) and 7 (walking): bombs until an edge, then turn round.
void WyrmVolley(Enemy& b, float& dx, bool fall) {
    if (b.delay < MoveEnded) {
        WyrmVolleyStep(b, dx);
        return;
    }
    b.dir = b.dir == DirLeft ? DirRight : DirLeft;
    if (fall) b.phase = BodyAirborne;
    b.age += 1;
    b.delay = 0;
}

// Jaws and the rubble mound that follows it while it is under the sand.
void WyrmDive(Enemy& b) {
    b.frame = 1;
    FireBolt(11, b.x, b.y, DirRight, 0.0f, &b);
    FireBolt(30, b.x, 176.0f, DirRight, 0.0f, &b);
}

void WyrmWindUp(Enemy& b) {
    Flicker(b);
    if (b.delay < 120) {
        b.delay += 1;
        return;
    }
    PlaySound(SndMecha35);
    ShowPortrait(16);
    WyrmDive(b);
    b.vy = -3.5f;
    b.phase = BodyAirborne;
    b.age = 9;
    b.delay = 0;
}

void WyrmSink(Enemy& b) {
    if (b.vy == 0.0f) {
        b.frame = 2;
        b.aux = 1; // through the floor from here
    }
    if (b.delay <= 0 && b.y <= 64.0f) {
        PlaySound(SndCrash19);
        b.delay += 1;
    }
    if (b.delay >= MoveEnded) {
        b.age = 10;
        b.vy = 0.0f;
        b.phase = BodyGrounded;
        b.delay = 0;
    }
}

void WyrmErupt(const EnemyType& row, Enemy& b) {
    if (b.delay == 50) {
        // Under the hero, but inside the arena: the edge rule would end the eruption early
        // and leave the wyrm buried.
        b.x = player.x;
        const float right = ArenaWidth - static_cast<float>(row.width);
        if (b.x > right) b.x = right;
        if (b.x < 0.0f) b.x = 0.0f;
    }
    if (b.delay == 60) {
        PlaySound(SndBom01);
        ShowPortrait(17);
        WyrmDive(b);
        b.vy = -10.0f;
        b.phase = BodyAirborne;
    }
    if (b.delay == 70) {
        for (int32_t dir : {DirLeft, DirRight})
            for (float speed : {0.5f, 2.0f, 3.0f}) FireBolt(29, b.x, b.y, dir, speed, nullptr);
    }
    if (b.delay < 80) {
        b.delay += 1;
        return;
    }
    b.age = 11;
    b.delay = 0;
}

void WyrmResurface(Enemy& b) {
    if (b.vy >= 0.0f) {
        b.frame = 0;
        b.aux = 0;
        b.delay = MoveEnded;
    }
    if (b.phase == BodyGrounded) {
        b.age = 1;
        b.delay = 0;
    }
}

} // namespace

void HoppingBoss(const EnemyType& row, Enemy& b) {
    float dx = 0.0f;
    if (b.phase == BodyAirborne) dx = b.dir == DirLeft ? -2.0f : 2.0f;
    switch (b.age) {
    case 0: HopOpening(b); break;
    case 1: HopSeries(b); break;
    case 2: Rockfall(b); break;
    default: break;
    }
    const float dy = GravityStep(b);
    const int flags = MoveStep(row, b, dx, dy);
    KeepInArena(row, b);
    if (flags & Landed) {
        PlaySound(SndBosu23c);
        shakeTimer = b.delay == 3 ? 20 : 8;
    }
}

void CeilingRunnerBoss(const EnemyType& row, Enemy& b) {
    float dx = 0.0f;
    float dy = 0.0f;
    switch (b.age) {
    case 0:
        if (Opening(b, 10, 60)) {
            b.age = 2; // straight into the first charge
            b.aux = -1;
        }
        break;
    case 1: CrabRest(b); break;
    case 2:
        if (b.delay < MoveEnded) {
            dx = -3.0f;
        } else {
            b.phase = BodyFree;
            b.age = 3;
            b.delay = 0;
        }
        break;
    case 3: CrabClimb(b, dy); break;
    case 4: CrabCeilingRun(b, dx); break;
    case 5:
        if (b.delay >= MoveEnded) {
            b.frame = 0;
            b.age = 1;
            b.delay = 0;
        }
        break;
    default: break;
    }
    dy += GravityStep(b);
    const int flags = MoveStep(row, b, dx, dy);
    if (flags != 0) {
        PlaySound(SndMizu01);
        if (b.age != 1) b.delay = MoveEnded;
    }
    if (KeepInArena(row, b) != 0) b.delay = MoveEnded;
}

void BurrowingBoss(const EnemyType& row, Enemy& b) {
    float dx = 0.0f;
    bool still = false;
    switch (b.age) {
    case 0:
        if (Opening(b, 11, 30)) b.age = 1;
        break;
    case 1: WyrmSlide(b, dx, still); break;
    case 2:
        if (b.phase == BodyGrounded)
            WyrmGroundShot(b, 0, 60, 90, 3);
        else
            WyrmHoverAtTop(b, 90, 3);
        break;
    case 3: WyrmVolley(b, dx, true); break;
    case 4:
        if (b.phase == BodyGrounded)
            WyrmGroundShot(b, 1, 120, 150, 5);
        else
            WyrmHoverAtTop(b, 120, 5);
        break;
    case 5: WyrmVolley(b, dx, true); break;
    case 6: WyrmGroundShot(b, 1, 150, 180, 7); break;
    case 7: WyrmVolley(b, dx, false); break;
    case 8: WyrmWindUp(b); break;
    case 9: WyrmSink(b); break;
    case 10: WyrmErupt(row, b); break;
    case 11: WyrmResurface(b); break;
    default: break;
    }
    if (still) return;
    float dy = GravityStep(b);
    if (b.aux == 0) {
        MoveStep(row, b, dx, dy);
    } else {
        b.x += dx;
        b.y += dy;
    }
    if (KeepInArena(row, b) != 0) b.delay = MoveEnded;
    const float bottom = 240.0f - static_cast<float>(row.height);
    if (b.y > bottom) {
        b.y = bottom;
        b.delay = MoveEnded;
    }
}
