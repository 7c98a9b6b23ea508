// Gunners and fixed shooters: they stand (or hang, or glide) and fire bolts.
#include <cstdint>

#include "enemies/ordinary.h"
#include "enemies/steps.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "world/float_math.h"

namespace {

// Bolt kinds the shooters fire.
constexpr int32_t GunnerShell = 7;
constexpr int32_t FloatingShell = 8;
constexpr int32_t AimedShot = 23;
constexpr int32_t TurretShot = 22;
constexpr int32_t EmitterShot = 24;
constexpr int32_t LevelFlame = 31;

// The gunners' cycle: weapon up at 25, shot at 30, then back to -80 (weapon down at -70), so
// a shot every 111 frames with the weapon raised 5 frames before it.
void GunnerCycle(Enemy& e, int sound, int32_t kind, float bx, float by, float speed) {
    // A newly spawned gunner starts at age 0, not -80, so its first shot comes on its 31st frame
    // and the 111-frame rhythm begins after that.
    const int32_t age0 = e.age;
    if (age0 == -70) e.frame = 0;
    if (age0 == 25) e.frame = 1;
    if (e.age >= 30) {
        // The cycle turns the gunner on the shot frame alone; a hero who runs past it meanwhile
        // stays behind its back until the next shot. The turn precedes FireStep because the shell
        // takes e.dir.
        e.dir = player.x > e.x ? DirRight : DirLeft;
        e.age = -80;
        PlaySound(sound);
        FireStep(kind, bx, by, e.dir, speed);
    } else {
        e.age += 1;
    }
}

void TurretShotNow(const Enemy& e) {
    PlaySound(SndPi79);
    FireStep(TurretShot, e.x, e.y, e.dir, 0.0f);
}

void Emit(const Enemy& e, int32_t dir) {
    // The area clock decides, so an emitter that has just scrolled in waits for the next multiple
    // of 80 rather than firing at once.
    if (game.areaFrames % 80 != 0) return;
    PlaySound(SndSwing01);
    FireStep(EmitterShot, e.x, e.y - 32.0f, dir, 0.0f);
}

} // namespace

void FireWhenLevel(const EnemyType& row, Enemy& e) {
    const float dy = GravityStep(e);
    // Age is a cooldown that runs down here. A shot sets it to 30, the firing picture ends ten
    // frames later at 20, and the next shot can come 31 frames after the last.
    if (e.age > 0) {
        e.age -= 1;
    } else if (NearHero(row, e, 56.0f) && e.y == player.y) {
        float muzzle;
        if (e.x < player.x) {
            e.dir = DirRight;
            muzzle = 14.0f;
        } else {
            e.dir = DirLeft;
            muzzle = 0.0f;
        }
        e.frame = 1;
        e.age = 30;
        PlaySound(SndFire01);
        FireStep(LevelFlame, e.x + muzzle, e.y + 16.0f, e.dir, 5.0f);
    }
    if (e.age == 20) e.frame = 0;
    // The move comes last, so the level test and the muzzle use the position from the start of the
    // frame.
    MoveStep(row, e, 0.0f, dy);
}

void GroundGunner(const EnemyType& row, Enemy& e) {
    const float dy = GravityStep(e);
    // The shell leaves from where the gun is at the start of the frame.
    GunnerCycle(e, SndGun14a, GunnerShell, e.x - 8.0f, e.y - 6.0f, 3.0f);
    MoveStep(row, e, 0.0f, dy);
}

void FloatingGunner(const EnemyType&, Enemy& e) {
    GunnerCycle(e, SndSwing01, FloatingShell, e.x, e.y - 6.0f, 2.0f);
}

void AimedShooter(const EnemyType&, Enemy& e) {
    if (e.age < 60) {
        e.age += 1;
        return;
    }
    e.dir = e.x < player.x ? DirRight : DirLeft;
    e.age = 0;
    const float tx = player.x + 8.0f;
    const float ty = player.y + (player.state == HeroCrouching ? 8.0f : 16.0f);
    // This bolt is given an angle in the argument where the gunners pass a speed.
    const float angle = Atan2(ty - e.y, tx - e.x);
    FireStep(AimedShot, e.x + 8.0f, e.y + 16.0f, e.dir, angle);
}

void Dash(const EnemyType&, Enemy& e) {
    // Age serves as a flag: the sound plays on the first frame, and age then stays at 1.
    if (e.age <= 0) {
        PlaySound(SndSwing11);
        e.age += 1;
    }
    // Added straight to x without MoveStep, so walls do not stop the dash; UpdateEnemies frees the
    // slot once it leaves the view.
    e.x += StepX(e, 3.0f);
}

void CreepAndThrow(const EnemyType&, Enemy& e) {
    e.x += StepX(e, 1.0f);
    if (e.age >= 60) {
        e.age = 0;
        FireStep(GunnerShell, e.x, e.y - 6.0f, e.dir, 0.0f);
    } else {
        e.age += 1;
    }
}

void TurretSteady(const EnemyType&, Enemy& e) {
    if (game.areaFrames % 60 == 0) TurretShotNow(e);
}

void TurretBurstShort(const EnemyType&, Enemy& e) {
    // Seven shots at 0, 10, ... 60 of each 140 frames, then 80 frames until the next burst.
    if (game.areaFrames % 140 <= 60 && game.areaFrames % 10 == 0) TurretShotNow(e);
}

void TurretBurstLong(const EnemyType&, Enemy& e) {
    const uint32_t t = game.areaFrames % 200;
    // Six shots at 100, 110, ... 150 of each 200 frames, then 150 frames until the next burst.
    if (t >= 100 && t <= 150 && game.areaFrames % 10 == 0) TurretShotNow(e);
}

void EmitterLeft(const EnemyType&, Enemy& e) {
    Emit(e, DirLeft);
}

void EmitterRight(const EnemyType&, Enemy& e) {
    Emit(e, DirRight);
}
