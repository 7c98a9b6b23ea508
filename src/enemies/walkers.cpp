// Walkers and jumpers: they fall under gravity and move through the map.
#include "enemies/ordinary.h"
#include "enemies/steps.h"
#include "game/assets.h"
#include "game/pools.h"
#include "world/collision.h"
#include "world/float_math.h"

namespace {

// The probe's x just beyond the leading bottom corner, for a walker facing left or right.
float LeadingProbeX(const EnemyType& row, int32_t dir, float x) {
    if (dir == DirLeft) return x - 1.0f;
    // The far corner is the tile span in pixels plus one. A body one tile wide at x = 100 probes
    // 99 facing left and 117 facing right. Any other direction gives x itself.
    if (dir == DirRight) return x + static_cast<float>(16 * row.tilesWide + 1);
    return x;
}

// Walks along a ledge and turns at walls and where the ground ahead ends.
void Patrol(const EnemyType& row, Enemy& e, float speed) {
    // The probe is taken before the move, so the ground test below looks ahead of where the body
    // stood at the start of the frame. Whole pixels are used: x = 100.6, one tile wide, facing
    // right, gives 117.
    const int32_t px = static_cast<int32_t>(
        LeadingProbeX(row, e.dir, static_cast<float>(static_cast<int32_t>(e.x))));
    const int32_t py = static_cast<int32_t>(e.y + static_cast<float>(16 * row.tilesHigh + 1));
    const float dy = GravityStep(e);
    const float dx = StepX(e, speed);
    const int flags = MoveStep(row, e, dx, dy);
    // A wall sets the direction outright, while the ground test below flips whatever direction is
    // left by then.
    if (flags & BlockedLeft) e.dir = DirRight;
    if (flags & BlockedRight) e.dir = DirLeft;
    if (TileClassAt(static_cast<float>(py), static_cast<float>(px)) == TileClass::Empty)
        e.dir = e.dir == DirRight ? DirLeft : DirRight;
}

// Compares the two x values, not the middles; equal x counts as left.
int32_t FacingHero(const Enemy& e) {
    return player.x > e.x ? DirRight : DirLeft;
}

} // namespace

// Gravity, then the move, then the tests: e.phase is read after MoveStep, so a landing or a wall
// met this frame already counts. e.age is the animation counter here.
void WalkHopAtWalls(const EnemyType& row, Enemy& e) {
    const float dy = GravityStep(e);
    const int flags = MoveStep(row, e, StepX(e, 1.0f), dy);
    if (WallHit(flags)) {
        // A wall met in the air changes nothing, and the walk picture does not advance on a frame
        // with a wall hit.
        if (e.phase == BodyGrounded) {
            JumpStep(e);
            e.age = 0;
            e.frame = 0;
        }
        return;
    }
    if (e.phase == BodyGrounded) AnimateStep(e, e.age, 10);
}

// Animates in the air too, unlike ShieldPatrol, which does so only on the ground.
void PatrolLedges(const EnemyType& row, Enemy& e) {
    Patrol(row, e, 2.0f);
    AnimateStep(e, e.age, 20);
}

// Runs, and leaps at walls and at ledges where Patrol would turn. e.age becomes 1 at the first
// landing or leap and is not cleared here; e.delay is the animation counter. p0 keeps the phase
// from before the move, while the later tests read the new e.phase.
void RunAndLeap(const EnemyType& row, Enemy& e) {
    if (e.phase == BodyFree) {
        LeaveStep(e);
        return;
    }
    const int32_t p0 = e.phase;
    float px = e.x;
    // One pixel below the bottom edge: y = 100 and two tiles high gives 133.
    float py = e.y + static_cast<float>(16 * row.tilesHigh + 1);
    float dy = 0.0f;
    float dx = 0.0f;
    if (p0 == 2) {
        dy = GravityStep(e);
        e.frame = 0;
        // In a fall the probe is shifted by the vy found after GravityStep, so it looks lower than
        // the present feet.
        py += e.vy;
    }
    // Only a runner keeps its speed in the air: one that falls without having run drops
    // straight down.
    if (p0 != 2 || e.age == 1) {
        dx = StepX(e, 2.5f);
        // Only a body that runs probes its leading corner; one dropping straight down probes below
        // its own x.
        px = LeadingProbeX(row, e.dir, px);
    }
    const int flags = MoveStep(row, e, dx, dy);
    if (flags & Landed) e.age = 1;
    if (WallHit(flags) && e.phase != BodyAirborne) {
        JumpStep(e);
        e.age = 1;
    }
    const int c = TileClassAt(py, px);
    // e.phase is read again here, so a wall jump that has already made the body airborne is not
    // followed by a second one.
    if (c == TileClass::Empty && e.phase != BodyAirborne) {
        JumpStep(e);
        e.age = 1;
        e.delay = 0;
    }
    // From the next frame the branch at the top takes over and runs LeaveStep alone for as long as
    // the phase stays BodyFree.
    if (c == TileClass::NotEmpty) e.phase = BodyFree;
    if (e.phase == BodyGrounded) AnimateStep(e, e.delay, 10);
}

// e.age is 0 while it walks at speed 1 and 1 once it charges at speed 3; nothing here sets it
// back. On the frame it notices the hero dx stays 0, so it stands still for that one frame.
void WakeAndCharge(const EnemyType& row, Enemy& e) {
    const float dy = GravityStep(e);
    float dx = 0.0f;
    if (e.age == 0) {
        if (NearHero(row, e, 64.0f))
            e.age = 1;
        else
            dx = StepAny(e, 1.0f);
    } else if (e.age == 1) {
        dx = StepAny(e, 3.0f);
    }
    const int flags = MoveStep(row, e, dx, dy);
    if (WallHit(flags)) {
        if (e.phase == BodyGrounded) JumpStep(e);
        return;
    }
    if (e.phase == BodyGrounded) AnimateStep(e, e.delay, 10);
}

void BounceForward(const EnemyType& row, Enemy& e) {
    const float dy = GravityStep(e);
    MoveStep(row, e, StepX(e, 1.0f), dy);
    // Tested after the move, so it leaps again on the very frame it lands.
    if (e.phase != BodyAirborne) JumpStep(e);
}

// e.age stays 0 until it has touched ground, which keeps the first fall vertical. e.delay counts
// ground frames between hops and e.aux is the animation counter.
void HopTowardHero(const EnemyType& row, Enemy& e) {
    float dy = 0.0f;
    if (e.phase == BodyAirborne) {
        dy = GravityStep(e);
        e.frame = 2;
    }
    const float dx = e.age == 1 ? StepAny(e, 2.0f) : 0.0f;
    const int flags = MoveStep(row, e, dx, dy);
    if (flags & Landed) {
        e.age = 1;
        // The direction is chosen only on landing and kept for the whole next hop. Middles are
        // compared so that different widths do not bias the choice; equal middles give left.
        const float heroMiddle = player.x + static_cast<float>(heroShape.width / 2);
        const float ownMiddle = e.x + static_cast<float>(row.width / 2);
        e.dir = heroMiddle > ownMiddle ? DirRight : DirLeft;
    }
    // The test stands before the count below: twenty ground frames bring e.delay to 20, and the
    // next call jumps.
    if (e.delay >= 20) {
        JumpStep(e);
        e.delay = 0;
    }
    if (e.phase != BodyAirborne) {
        e.delay += 1;
        // Covers a body that was placed on the ground and so never reported a landing.
        e.age = 1;
        AnimateStep(e, e.aux, 10);
    }
}

// e.age is the step: 0 walks until the hero is near, 1 leaps and throws, 2 waits. dx stays 0 in
// steps 1 and 2, so it does not move sideways between the leap and the next walk.
void LeapAndThrow(const EnemyType& row, Enemy& e) {
    const int32_t p0 = e.phase;
    const float dy = GravityStep(e);
    float dx = 0.0f;
    switch (e.age) {
    case 0:
        if (NearHero(row, e, 40.0f))
            e.age = 1;
        else
            dx = StepAny(e, 2.0f);
        break;
    case 1:
        // p0 is the phase at the start of the frame, so a body that notices the hero while falling
        // holds the leap until it has landed. dy was taken before JumpStep, so this frame's move
        // does not yet use the jump.
        if (p0 != 2) {
            JumpStep(e);
            e.age = 2;
            e.frame = 2;
            e.aux = 0;
            PlaySound(SndSwing17);
            FireStep(25, e.x, e.y, e.dir, 3.0f);
        }
        break;
    case 2:
        // After landing it waits 20 ground frames, then turns to the hero and walks again.
        if (p0 != 2) {
            if (e.delay < 20) {
                e.delay += 1;
            } else {
                e.dir = FacingHero(e);
                e.age = 0;
                e.delay = 0;
            }
        }
        break;
    default: break;
    }
    if (e.phase == BodyGrounded) AnimateStep(e, e.aux, 10);
    MoveStep(row, e, dx, dy);
}

// Moves itself without MoveStep, so the map does not stop it; x never changes and it lands on the
// fixed line y = 224. e.age is the pause between springs and counts only on the ground.
void SpringFromBelow(const EnemyType&, Enemy& e) {
    constexpr float Floor = 224.0f;
    e.frame = 2;
    if (e.phase == BodyAirborne) {
        e.vy += Gravity;
        if (e.vy >= MaxFallSpeed) e.vy = MaxFallSpeed;
        e.y += e.vy;
        // Only a falling body lands, so one that starts below the line can rise through it.
        if (e.vy > 0.0f && e.y >= Floor) {
            e.phase = BodyGrounded;
            e.y = Floor;
            e.vy = 0.0f;
        }
        if (e.phase == BodyAirborne) return;
    }
    if (e.age > 0) {
        // The landing frame counts too: it takes e.age from 30 to 29, the thirtieth ground frame
        // reaches 0, and the next one springs.
        e.age -= 1;
    } else {
        e.age = 30;
        e.vy = -10.0f;
        e.phase = BodyAirborne;
    }
}

void HomingJumper(const EnemyType& row, Enemy& e) {
    const int32_t p0 = e.phase;
    float dx = 0.0f;
    float dy = 0.0f;
    if (p0 == 2) {
        dy = GravityStep(e);
        if (e.x != player.x && e.delay == 1) {
            // The step is the whole-pixel distance, at most 4: a hero 10 away gives 4, one 2.7
            // away gives 2. It cannot overshoot him.
            int32_t d = static_cast<int32_t>(Abs(player.x - e.x));
            if (d > 4) d = 4;
            // The direction is set only on the ground, so once the hero is on the other side the
            // steering stops until the next landing.
            if (e.dir == DirLeft && player.x < e.x)
                dx = static_cast<float>(-d);
            else if (e.dir == DirRight && player.x > e.x)
                dx = static_cast<float>(d);
        }
    }
    if (p0 == 5)
        LeaveStep(e);
    else
        MoveStep(row, e, dx, dy);
    if (e.phase != BodyGrounded) return;
    e.dir = player.x < e.x ? DirLeft : DirRight;
    e.age += 1;
    e.delay = 1;
    if (e.age == 35) PlaySound(SndVoice033);
    if (e.age == 40) {
        e.age = 0;
        e.aux += 1;
        // The first four waits of 40 frames end in a jump (e.aux 1 to 4); the fifth makes the body
        // free, and LeaveStep moves it from then on.
        if (e.aux < 5) {
            e.phase = BodyAirborne;
            e.vy = -5.5f;
        } else {
            e.phase = BodyFree;
        }
    }
}

void ShieldPatrol(const EnemyType& row, Enemy& e) {
    // Set again on every call, before the move.
    e.guard = 1;
    Patrol(row, e, 1.0f);
    if (e.phase == BodyGrounded) AnimateStep(e, e.age, 10);
}
