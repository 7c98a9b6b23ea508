// The bosses of stages 4 to 6: the stomping golem, the teleporting sorcerer and the two forms
// of the final boss. Mode in `age`, the mode's counter in `delay`, a third counter in `aux`.
#include <algorithm>
#include <array>

#include "effects/explosions.h"
#include "enemies/bosses/boss_steps.h"
#include "enemies/bosses/bosses.h"
#include "enemies/steps.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "world/collision.h"

namespace {

// ---- Stage 4: patrol high up, track the hero, stomp, shock wave, rise ----

void GolemPatrol(Enemy& b) {
    // One pass takes 61 calls as delay runs from 0 to 60. Frame 1 shows from 20 on, and the five
    // bolts leave once, at 40.
    b.x += b.dir == DirLeft ? -2.0f : 2.0f;
    if (b.delay >= 20) b.frame = 1;
    if (b.delay == 40) {
        PlaySound(SndFire01);
        for (float angle : {1.57f, 2.44f, 0.69f, 2.09f, 1.04f})
            FireBolt(13, b.x, b.y + 32.0f, b.dir, angle, nullptr);
    }
    if (b.delay < 60) {
        b.delay += 1;
    } else {
        b.aux += 1;
        b.frame = 0;
        b.delay = 0;
    }
    // The fourth pass ends the patrol after 4 x 61 = 244 calls. delay needs no reset here, because
    // aux grows only in the branch that has just set it to 0.
    if (b.aux > 3) {
        b.age = 2;
        b.aux = 0;
    }
}

// Steps towards the hero for 160 calls, at most 3 pixels each, with a dead zone so it does not
// jitter above him. With a width of 32 and player.x at 100, b.x 150 moves left by 3, b.x 80 moves
// right by 3, and b.x 95 stays, as its d of -5 is clamped to 0.
void GolemTrack(const EnemyType& row, Enemy& b) {
    if (b.delay < 160) {
        int32_t d = static_cast<int32_t>(b.x - player.x);
        if (b.x + static_cast<float>(row.width / 2) >= player.x + 8.0f)
            d = std::clamp(d, 0, 3);
        else
            d = d < 3 ? -3 : 0;
        b.x -= static_cast<float>(d);
    }
    // From 160 to 179 it hangs still in frame 1, which gives the hero 20 calls of warning before
    // the drop.
    if (b.delay == 160) {
        PlaySound(SndUnari00);
        b.frame = 1;
    }
    if (b.delay < 180) {
        b.delay += 1;
        return;
    }
    b.age = 3;
    b.delay = 0;
}

void GolemStomp(const EnemyType& row, Enemy& b) {
    b.y += 8.0f;
    const float ground = 176.0f - static_cast<float>(row.height);
    // Reaching ground exactly does not count yet; the next call overshoots and is cut back to it.
    // A row height of 48 puts ground at 128.
    if (b.y <= ground) return;
    b.y = ground;
    b.frame = 0;
    PlaySound(SndBosu23c);
    shakeTimer = 20;
    b.age = 4;
    b.delay = 0;
    // Three stomps over the weak stretch of floor break through it.
    if (b.x >= 208.0f && b.x <= 256.0f) {
        // guard holds the hits on this stretch for the whole fight, so the three need not be
        // consecutive. On the third, mode 7 replaces the mode 4 set above, and no shock wave
        // follows.
        b.guard += 1;
        if (b.guard == 3) {
            PlayMusic(0, 1);
            portraitNo = 5;
            portraitTimer = 80;
            BreachFloor();
            b.age = 7;
        }
    }
}

// After a wait of 30 calls it fires 20 bolts in a single call, one every 16 pixels from x 0 to
// 304.
void GolemShockWave(Enemy& b) {
    if (b.delay < 30) {
        b.delay += 1;
        return;
    }
    for (int32_t x = 0; x <= 304; x += 16)
        FireBolt(14, static_cast<float>(x), 160.0f, b.dir, 0.0f, nullptr);
    b.age = 5;
    b.delay = 0;
}

// Through the breach: it falls out of sight and its explosion ends the stage.
void GolemFall(const EnemyType& row, Enemy& b) {
    if (b.y <= 239.0f) {
        b.y += 8.0f;
        return;
    }
    if (row.explosionKind > 0) SpawnExplosion(row.explosionKind, b.x, b.y, &b);
    b.y += 1.0f;
}

// ---- Stage 5: teleports between seven spots, then a four-bolt burst ----

struct Spot {
    float x;
    float y;
};
constexpr std::array<Spot, 7> TeleportSpots = {{
    {88.0f, 32.0f},
    {216.0f, 32.0f},
    {24.0f, 80.0f},
    {152.0f, 80.0f},
    {280.0f, 80.0f},
    {88.0f, 112.0f},
    {216.0f, 112.0f},
}};
// Number of hops per teleport, at one hop a call.
constexpr int32_t TeleportFrames = 30;

// One attack pattern; dir[i] and angle[i] belong to the same bolt.
struct Burst {
    int sound;
    int32_t portrait;
    int32_t kind;
    std::array<int32_t, 4> dir;
    std::array<float, 4> angle;
};
// The bursts of modes 3, 5 and 7.
constexpr std::array<Burst, 3> Bursts = {{
    {SndGun25, 18, 15, {2, 2, 2, 1}, {0.0f, 1.57f, 4.71f, 0.0f}},
    {SndGun25, 19, 15, {2, 2, 1, 1}, {0.78f, 5.49f, 0.78f, 5.49f}},
    {SndVoice012Low, 20, 16, {2, 2, 2, 2}, {0.78f, 2.35f, 3.92f, 5.49f}},
}};

// Shared by modes 3, 5 and 7. noHarm keeps growing from the teleport before it until the burst at
// 60 clears it, so the boss can be hurt only from the burst on. The burst index is (age - 3) / 2,
// which gives 0, 1 and 2.
void SorcererAttack(Enemy& b) {
    if (b.delay < 60) b.noHarm += 1;
    if (b.delay == 50) b.frame = 1;
    if (b.delay == 60) {
        b.noHarm = 0;
        const Burst& burst = Bursts[static_cast<std::size_t>((b.age - 3) / 2)];
        PlaySound(burst.sound);
        ShowPortrait(burst.portrait);
        for (std::size_t i = 0; i < 4; ++i)
            FireBolt(burst.kind, b.x - 8.0f, b.y, burst.dir[i], burst.angle[i], nullptr);
    }
    if (b.delay < 160) {
        b.delay += 1;
        return;
    }
    b.frame = 0;
    b.delay = 0;
    // Loading aux starts the next teleport within this same call, since TeleportingBoss tests aux
    // after its switch. Mode 7 wraps to 2, so the opening modes are not repeated.
    b.aux = TeleportFrames;
    b.age = b.age == 7 ? 2 : b.age + 1;
}

// ---- Stage 6, first form: a blinking dance and two fireball volleys ----

void FaceHeroFirstForm(Enemy& b) {
    b.dir = player.x < b.x + 16.0f ? DirLeft : DirRight;
}

float MuzzleX(const Enemy& b) {
    return b.dir == DirLeft ? b.x - 16.0f : b.x + 32.0f;
}

// Serves modes 1 and 3, and the final age += 1 leads to volley mode 2 or 4. The king stands still
// until delay is 90, blinks out of harm's way from 90 to 170, then has until 190 before the
// volley.
void KingDance(Enemy& b) {
    if (b.delay == 90) PlaySound(SndVoice012);
    if (b.delay >= 90) FaceHeroFirstForm(b);
    if (b.delay >= 90 && b.delay <= 170) {
        b.noHarm += 1;
        // Within this window the test holds only at 100 and 120, so there are two free jumps
        // before the one to an end at 140.
        if (b.delay % 20 == 0 && b.delay <= 120) b.x = static_cast<float>(Random(288));
    }
    if (b.delay == 140) {
        // The coin toss first, then a spot at the left or the right end.
        const int side = Random(1);
        b.x = static_cast<float>(side == 0 ? Random(90) : Random(88) + 200);
    }
    if (b.delay == 171) b.noHarm = 0;
    if (b.delay < 190) {
        b.delay += 1;
        return;
    }
    if (b.age == 3) FaceHeroFirstForm(b);
    b.age += 1;
    b.noHarm = 0;
    b.delay = 0;
}

void KingVolleyHighLow(Enemy& b) {
    if (b.delay == 0) ShowPortrait(24);
    // Five shots, at 0, 30, 60, 90 and 120. The even ones leave 20 pixels below b.y and the odd
    // ones 48. The facing is not updated here, so it stays as the dance left it.
    if (b.delay % 30 == 0 && b.delay <= 120) {
        PlaySound(SndGun14a);
        const float y = b.y + ((b.delay / 30) % 2 == 0 ? 20.0f : 48.0f);
        FireBolt(17, MuzzleX(b), y, b.dir, 2.5f, nullptr);
    }
    if (b.delay < 190) {
        b.delay += 1;
        return;
    }
    b.age = 3;
    b.delay = 0;
}

// Two independent rhythms overlap: low shots at 0, 45, 90 and 135, high ones at 0, 55, 110 and
// 165. Both fire on the first call. Mode 1 follows, which closes the cycle.
void KingVolleyTwoSpeeds(Enemy& b) {
    if (b.delay == 0) ShowPortrait(25);
    if (b.delay % 45 == 0 && b.delay <= 135) {
        PlaySound(SndGun14a);
        FireBolt(17, MuzzleX(b), b.y + 40.0f, b.dir, 1.5f, nullptr);
    }
    if (b.delay % 55 == 0 && b.delay <= 165) {
        PlaySound(SndGun14a);
        FireBolt(17, MuzzleX(b), b.y + 8.0f, b.dir, 3.0f, nullptr);
    }
    if (b.delay < 260) {
        b.delay += 1;
        return;
    }
    b.age = 1;
    b.delay = 0;
}

// ---- Stage 6, second form: walk up, leaping volley, five spinning jumps, hover shots ----

int32_t FacingHeroSecondForm(const Enemy& b, float reach) {
    return player.x <= b.x + reach ? DirLeft : DirRight;
}

// Here delay is not a counter but the x target stored by mode 1, so the walk does not follow a
// hero who moves on. guard counts calls for the two walking frames, ten calls each.
void BeastWalk(Enemy& b, float& dx) {
    const float target = static_cast<float>(b.delay);
    bool reached = false;
    if (b.dir == DirLeft) {
        dx = -2.0f;
        reached = target >= b.x - 8.0f;
    } else {
        dx = 2.0f;
        reached = target <= b.x + 24.0f;
    }
    // With a target of 108 the walk ends at b.x 116 or less going left, and at 84 or more going
    // right. delay must be zeroed because the next mode counts with it from 0.
    if (reached) {
        b.age = 3;
        b.delay = 0;
        b.aux = 0;
        b.guard = 0;
        return;
    }
    b.frame = (b.guard / 10) % 2;
    b.guard += 1;
}

void BeastLeapVolley(Enemy& b, float& dx) {
    // The leap starts here, and GravityStep acts on the new vy in the same call. Sideways movement
    // lasts only while vy is negative, so the beast drops straight down after the peak.
    if (b.delay == 10) {
        ShowPortrait(21);
        b.dir = FacingHeroSecondForm(b, 16.0f);
        b.frame = 2;
        b.vy = -8.0f;
        b.phase = BodyAirborne;
    }
    float muzzle = b.x;
    if (b.vy < 0.0f) {
        dx = b.dir == DirLeft ? -3.0f : 3.0f;
        muzzle = b.dir == DirLeft ? b.x - 16.0f : b.x + 32.0f;
    }
    // Five bolts, at 10, 15, 20, 25 and 30. Their height comes from delay and not from b.y: 136,
    // 126, 116, 106 and 96.
    if (b.delay >= 10 && b.delay <= 30 && b.delay % 5 == 0) {
        PlaySound(SndGun14a);
        FireBolt(32, muzzle, static_cast<float>(156 - 2 * b.delay), b.dir, 3.0f, nullptr);
    }
    // delay stops at 130 until the body is grounded, so the jumps of mode 4 cannot begin in
    // mid-air.
    if (b.delay < 130) {
        b.delay += 1;
    } else if (b.phase == BodyGrounded) {
        b.age = 4;
        b.delay = 0;
        b.frame = 0;
    }
}

// Sideways speed of jump 1..5.
float JumpSpeed(int32_t jump) {
    // Entry 0 only pads the table so that the jump number can be used as the index.
    constexpr std::array<float, 6> speeds = {0.0f, 3.0f, 2.0f, 3.0f, 1.0f, 4.0f};
    return jump >= 1 && jump <= 5 ? speeds[static_cast<std::size_t>(jump)] : 0.0f;
}

// delay has two uses: the spin counter in the air and the wait on the ground. aux numbers the
// jump, and it is raised at take-off so that the first one already reads JumpSpeed(1), which is 3.
void BeastJumps(Enemy& b, float& dx) {
    if (b.phase == BodyAirborne) {
        b.dir = (b.delay / 5) % 2; // 0 and 1: the picture flips as it spins
        b.delay += 1;
        const float v = JumpSpeed(b.aux);
        dx = b.guard == 1 ? v : -v;
        return;
    }
    if (b.aux > 4) {
        b.age = 5;
        b.delay = 0;
        b.aux = 0;
        return;
    }
    // The side is chosen anew on each grounded call and then kept for the whole jump, so the hero
    // can run underneath.
    b.guard = player.x + 8.0f < b.x + 16.0f ? 0 : 1;
    b.delay += 1;
    if (b.delay == 20) {
        if (b.aux == 0) ShowPortrait(22);
        PlaySound(SndSwing01);
        b.vy = -5.5f;
        b.aux += 1;
        b.delay = 0;
        b.phase = BodyAirborne;
    }
}

void BeastHoverShots(Enemy& b) {
    const float muzzleX = b.dir == DirLeft ? b.x - 16.0f : b.x + 32.0f;
    const float muzzleY = b.y + 30.0f;
    if (b.delay == 30) {
        ShowPortrait(23);
        b.dir = FacingHeroSecondForm(b, 16.0f);
        // BodyFree makes GravityStep return 0, so from here on height changes only through the
        // 8-pixel steps below.
        b.phase = BodyFree;
    }
    // Nine steps lift it 72 pixels before the first shot. Five steps, or 40 pixels, bring it down
    // before the second, and six more, or 48, before the third.
    if (b.delay >= 41 && b.delay <= 49) b.y -= 8.0f;
    if (b.delay == 50 || b.delay == 62 || b.delay == 75) {
        PlaySound(SndSwing17);
        FireBolt(19, muzzleX, muzzleY, b.dir, 5.0f, nullptr);
    }
    if ((b.delay >= 57 && b.delay <= 61) || (b.delay >= 69 && b.delay <= 74)) b.y += 8.0f;
    if (b.delay < 94) {
        b.delay += 1;
        return;
    }
    b.age = 0;
    b.delay = 0;
    b.phase = BodyGrounded;
}

} // namespace

// Modes run 1 to 6 and back to 1; mode 7, entered only from a stomp, has no way out.
void StompingBoss(const EnemyType& row, Enemy& b) {
    switch (b.age) {
    case 0:
        ShowPortrait(12);
        b.age = 1;
        break;
    case 1: GolemPatrol(b); break;
    case 2: GolemTrack(row, b); break;
    case 3: GolemStomp(row, b); break;
    case 4: GolemShockWave(b); break;
    case 5:
        if (b.delay < 140) {
            b.delay += 1;
        } else {
            b.age = 6;
            b.delay = 0;
        }
        break;
    case 6:
        if (b.y <= 0.0f) {
            b.y = 0.0f;
            b.age = 1;
        } else {
            b.y -= 2.0f;
        }
        break;
    case 7: GolemFall(row, b); break;
    default: break;
    }
    // Reaching a side of the arena reverses dir, which is what turns the patrol around.
    const int side = KeepInArena(row, b);
    if (side < 0) b.dir = DirRight;
    if (side > 0) b.dir = DirLeft;
}

void TeleportingBoss(const EnemyType&, Enemy& b) {
    switch (b.age) {
    case 0:
        if (Opening(b, 13, 30)) b.age = 1;
        break;
    case 1:
        if (b.delay < 30) {
            b.delay += 1;
        } else {
            b.age = 2;
            b.delay = 0;
            b.aux = TeleportFrames;
        }
        break;
    case 2:
    case 4:
    case 6:
        b.noHarm += 1;
        if (b.aux <= 0) b.age += 1;
        break;
    case 3:
    case 5:
    case 7: SorcererAttack(b); break;
    default: break;
    }
    // Runs after the switch, one random spot per call while aux lasts. The spot of the last hop is
    // where the next burst is fired from. Random(6) must stay within 0 to 6 to fit the seven
    // entries.
    if (b.aux >= 1) {
        const Spot& spot = TeleportSpots[static_cast<std::size_t>(Random(6))];
        b.x = spot.x;
        b.y = spot.y;
        b.aux -= 1;
    }
}

void FinalBossFirstForm(const EnemyType&, Enemy& b) {
    switch (b.age) {
    case 0:
        if (Opening(b, 14, 30)) b.age = 1;
        break;
    case 1:
    case 3: KingDance(b); break;
    case 2: KingVolleyHighLow(b); break;
    case 4: KingVolleyTwoSpeeds(b); break;
    default: break;
    }
}

// The mode picks dx and may set vy or phase; gravity, the map and the arena limits are then
// applied in that order. A mode that leaves dx at 0 stands still sideways.
void FinalBossSecondForm(const EnemyType& row, Enemy& b) {
    float dx = 0.0f;
    switch (b.age) {
    case 0:
        b.dir = FacingHeroSecondForm(b, 0.0f);
        if (b.delay < 30) {
            b.delay += 1;
        } else {
            b.age = 1;
            b.delay = 0;
        }
        break;
    case 1:
        b.dir = FacingHeroSecondForm(b, 0.0f);
        b.delay = static_cast<int32_t>(player.x + 8.0f); // the walk target
        b.age = 2;
        b.aux = 0;
        break;
    case 2: BeastWalk(b, dx); break;
    case 3: BeastLeapVolley(b, dx); break;
    case 4: BeastJumps(b, dx); break;
    case 5: BeastHoverShots(b); break;
    default: break;
    }
    const float dy = GravityStep(b);
    const int flags = MoveStep(row, b, dx, dy);
    KeepInArena(row, b);
    if (b.age == 4 && (flags & Landed)) {
        PlaySound(SndGun14a);
        FireBolt(32, b.x, b.y + 48.0f, DirLeft, 4.0f, nullptr);
        FireBolt(32, b.x + 24.0f, b.y + 48.0f, DirRight, 4.0f, nullptr);
        // The spin has left delay at an arbitrary count. Without this reset the ground wait could
        // start beyond 20, and its test for exactly 20 would never hold.
        b.delay = 0;
    }
}
