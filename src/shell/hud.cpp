// The status panel, digits, stage card and boss portrait overlay.
#include <cstdint>

#include "effects/explosions.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/menus.h"
#include "shell/viewer.h"

int32_t lifeGaugeDelay;
// Boss units on screen now, which follow the boss's life through MoveBossGauge. DrawStageCard puts
// it to 0, so the next gauge fills up from empty.
int32_t shownBossGauge;
int32_t bossGaugeDelay;

namespace {

constexpr int GlyphTimes = 10;
constexpr int GlyphShot = 11;
constexpr int GlyphUnlimited = 13;
constexpr int LifeFull = 0, LifeEmpty = 1, LifePart = 2;

void DrawGlyph(int x, int y, int index) {
    if (index < 0 || index >= static_cast<int>(glyphs.size())) return;
    DrawImage(x, y, glyphs[static_cast<size_t>(index)], 1);
}

// A life or boss gauge unit.
void DrawUnit(int x, int y, int cell) {
    DrawImage(x, y, lifeCells[static_cast<size_t>(cell)], 1);
}

// Moves the shown life one unit towards the real one, then holds for three calls, so a unit
// changes on every fourth: a loss of 5 shows on calls 1, 5, 9, 13 and 17.
void MoveLifeGauge(int32_t life) {
    if (lifeGaugeDelay > 0) {
        --lifeGaugeDelay;
        return;
    }
    if (game.shownLife > life) {
        --game.shownLife;
        lifeGaugeDelay = 3;
    }
    if (game.shownLife < life) {
        ++game.shownLife;
        lifeGaugeDelay = 3;
    }
}

// Where the shown gauge stops when coming down and when going up. The first is rounded up and the
// second down, so between them the gauge rests instead of swinging to and fro. Kind 1 with life 10
// gives 4 and 3: a falling gauge stops at 4, its fourth unit part-filled.
struct BossGaugeScale {
    int32_t falling;
    int32_t rising;
    bool partUnit; // the last shown unit is drawn part-filled
};

BossGaugeScale BossGaugeTargets(int32_t kind, int32_t life) {
    switch (kind) {
    case 1: return {(life + 2) / 3, life / 3, life % 3 != 0};
    case 2: return {(life + 1) / 2, life / 2, life % 2 != 0};
    case 3: {
        // Five units for every four points of life, fraction dropped: life 7 gives 8.75, so 8
        // units.
        const int32_t units = static_cast<int32_t>(static_cast<float>(life) * 1.25f);
        return {units, units, false};
    }
    // Both targets equal the current reading, so the gauge stands still.
    default: return {shownBossGauge, shownBossGauge, false};
    }
}

void MoveBossGauge(const BossGaugeScale& s) {
    if (bossGaugeDelay > 0) {
        --bossGaugeDelay;
        return;
    }
    if (shownBossGauge > s.falling) {
        --shownBossGauge;
        // No delay after a loss, so the gauge drops a unit per call; a gain waits three calls
        // between units.
        bossGaugeDelay = 0;
    }
    if (shownBossGauge < s.rising) {
        ++shownBossGauge;
        bossGaugeDelay = 3;
    }
}

} // namespace

int LivesGlyph(int32_t lives) {
    if (lives >= 99) return GlyphUnlimited;
    if (lives < 0) return 0;
    return lives % 10;
}

// Draws from the last digit leftwards, 8 pixels apart, with leading zeros: 45 in 3 digits at 304
// puts 5 at 304, 4 at 296 and 0 at 288. Digits beyond the count are dropped, and a negative value
// shows as zeros.
void DrawDigits(int32_t value, int32_t digits, int32_t rightX, int32_t y) {
    uint32_t v = value < 0 ? 0u : static_cast<uint32_t>(value);
    for (int32_t i = 0; i < digits; ++i) {
        DrawGlyph(rightX - 8 * i, y, static_cast<int>(v % 10));
        v /= 10;
    }
}

void DrawStageCard() {
    shownBossGauge = 0;
    DrawImage(132, 76, shellPictures.st, 1);
    DrawGlyph(180, 76, game.stage);
    DrawImage(120, 98, heroPictures[0], 1);
    DrawImage(120, 120, heroPictures[9], 1);
    DrawGlyph(156, 124, GlyphTimes);
    DrawGlyph(188, 124, LivesGlyph(game.lives));
}

void DrawPortrait() {
    if (portraitTimer < 1 || portraitNo < 1) return;
    if (portraitNo < static_cast<int32_t>(portraitPictures.size())) {
        const int handle = portraitPictures[static_cast<size_t>(portraitNo)];
        int w = 0, h = 0;
        ImageSize(handle, &w, &h);
        DrawImage(160 - w / 2, 48, handle, 1);
    }
    // Counts down even when the number has no picture, so the timer still runs out.
    --portraitTimer;
}

void DrawReplayMark() {
    if (game.replayPlayback != 1) return;
    // Blinks on the loop's own count, which no game state depends on.
    if ((GameLoopCount() / 32) % 2 != 0) return;
    int width = 0;
    int height = 0;
    if (ImageSize(shellPictures.replay, &width, &height) != 0) return;
    DrawImage(ScreenWidth - width - 4, 4, shellPictures.replay, 1);
}

void DrawHud(const Body& hero, const Body& boss) {
    DrawImage(0, 208, shellPictures.cockpit, 0);
    DrawReplayMark();

    MoveLifeGauge(hero.life);
    for (int i = 1; i <= 16; ++i) {
        DrawUnit(64 + 4 * (i - 1), 216, i <= game.shownLife ? LifeFull : LifeEmpty);
    }

    // The panel has room for a handful of icons; the stock never exceeds 5.
    for (int32_t i = 0; i < game.specialShots && i < 15; ++i)
        DrawGlyph(200 + 8 * i, 216, GlyphShot);

    // Whole seconds at 60 frames each: a limit of 200 after 150 frames shows 198. Past the limit
    // the display stays at 000.
    int64_t timeLeft = static_cast<int64_t>(game.timeLimit) - game.areaFrames / 60;
    if (timeLeft < 0) timeLeft = 0;
    DrawDigits(static_cast<int32_t>(timeLeft), 3, 304, 216);

    if (game.bossGaugeKind == GaugeNone && game.mode < ModeBossRush) {
        DrawImage(0, 224, shellPictures.scoreLabel, 1);
        DrawDigits(score, 6, 104, 224);
        DrawImage(144, 224, shellPictures.hiScoreLabel, 1);
        DrawDigits(hiScore, 6, 264, 224);
        // Leaves before MoveBossGauge, so the boss gauge keeps its reading while none is shown.
        return;
    }

    // Sixty units of 4 pixels reach from x 64 to about 300 and take the score's place; sixteen end
    // before the score label at 136.
    const int units = game.bossGaugeKind == GaugeLastForm ? 60 : 16;
    if (game.bossGaugeKind != GaugeLastForm && game.mode < ModeBossRush) {
        DrawImage(136, 224, shellPictures.scoreLabel, 1);
        DrawDigits(score, 6, 240, 224);
    }
    DrawImage(0, 224, shellPictures.enemyLabel, 1);

    const BossGaugeScale scale = BossGaugeTargets(game.bossGaugeKind, boss.life);
    MoveBossGauge(scale);
    for (int i = 1; i <= units; ++i) {
        int cell = i <= shownBossGauge ? LifeFull : LifeEmpty;
        if (scale.partUnit && i == shownBossGauge) cell = LifePart;
        DrawUnit(64 + 4 * (i - 1), 224, cell);
    }
}
