/*
 * Draws the hero as two stacked pictures, legs and upper body, and then his blade and shots. Cells
 * are chosen from the state and timers that the player update leaves in the body, and nothing here
 * changes them. World positions become screen positions by subtracting the camera, with the shake
 * added to y.
 */
#include <cstddef>

#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "world/camera.h"

namespace {

// Converting a float outside int's range is undefined, so it is clamped first; the negated test
// also catches NaN.
int Trunc(float v) {
    if (!(v > -1.0e9f)) return -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return static_cast<int>(v);
}

// Upper body while standing, walking or airborne.
int ArmCell(const Body& hero) {
    // The limits fit the timer after UpdateSword's decrement: the blade, live from 20 through 8
    // before it, shows cell 3 from 19 through 7.
    const int32_t t = hero.attackTimer;
    if (hero.casting != 0) return t >= 1 ? 3 : 0;
    if (t <= 6) return 0;
    return t <= 19 ? 3 : 2;
}

// Legs while crouching.
int CrouchCell(const Body& hero) {
    const int32_t t = hero.attackTimer;
    if (hero.casting != 0) return t >= 1 ? 15 : 11;
    if (t <= 6) return 11;
    return t <= 19 ? 15 : 14;
}

void DrawFacing(const Body& hero, int x, int y, int handle) {
    if (hero.facing == DirRight) {
        DrawImage(x, y, handle, 1);
    } else {
        DrawImageMirrored(x, y, handle, 1);
    }
}

} // namespace

void DrawPlayer(const Body& hero, float shake, bool noBlink) {
    const int k = (hero.animCounter / 10) % 2 != 0 ? 1 : 0;
    int lower = 9, upper = ArmCell(hero);
    switch (hero.state) {
    case HeroWalking: lower = 9 + k; break;
    case HeroAirborne: lower = 12; break;
    case HeroCrouching:
        lower = CrouchCell(hero);
        upper = hero.attackTimer <= 6 ? 1 : 4;
        break;
    case HeroClimbing:
        lower = 16 + k;
        upper = 6 + k;
        break;
    default: break;
    }
    // Being hurt or dead overrides the cells of every state, so this has to follow the switch.
    if (hero.hurtTimer > 0 || hero.life <= 0) {
        upper = 5;
        lower = 13;
    }
    if (!noBlink && hero.safeTimer % 2 != 0 && hero.life > 0) return;

    const int sx = Trunc(hero.x - static_cast<float>(camera.camX));
    // Legs go first, so the upper body covers them where the two overlap.
    DrawFacing(hero, sx, Trunc(hero.y + 16.0f - static_cast<float>(camera.camY) + shake),
               heroPictures[static_cast<std::size_t>(lower)]);
    DrawFacing(hero, sx, Trunc(hero.y - 6.0f - static_cast<float>(camera.camY) + shake),
               heroPictures[static_cast<std::size_t>(upper)]);
}

void DrawPlayerAttacks(const Body& hero, float shake) {
    const Body& blade = attackSlots[0];
    // A cast has no active blade, yet blade.x and blade.y are current: UpdateSword places the
    // blade whenever attackTimer runs.
    if (blade.active >= 1 || hero.casting >= 1) {
        int cell = hero.casting != 0 ? 2 : hero.swordLevel;
        // A sword level outside the sheet has no picture.
        if (cell >= 0 && cell < static_cast<int>(swordPictures.size())) {
            DrawFacing(hero, Trunc(blade.x - static_cast<float>(camera.camX)),
                       Trunc(blade.y - static_cast<float>(camera.camY) + shake),
                       swordPictures[static_cast<std::size_t>(cell)]);
        }
    }
    for (std::size_t i = 1; i < attackSlots.size(); ++i) {
        const Body& shot = attackSlots[i];
        if (shot.active <= 0) continue;
        DrawImage(Trunc(shot.x - static_cast<float>(camera.camX)),
                  Trunc(shot.y - static_cast<float>(camera.camY) + shake), shotPicture[0], 1);
    }
}
