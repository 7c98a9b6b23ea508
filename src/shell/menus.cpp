// The menus and the two result screens. Each is called once per frame by its scene and keeps
// its state in menuPhase, menuCursor and sceneTimer.
#include "shell/menus.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "game/actions.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/options.h"

namespace {

constexpr int GlyphTimes = 10;
constexpr int GlyphColon = 12;

// True when at least one of the given actions is newly pressed, so a mask such as ActionLeft |
// ActionUp accepts either.
bool Pressed(int32_t action) {
    return (input.pressed & action) != 0;
}
bool Held(int32_t action) {
    return (input.held & action) != 0;
}

// Every menu hands over its choice with its state back at zero.
int Deliver(int choice) {
    // Clearing all three lets the next menu start in phase 0, on its first row and with its timer
    // at 0. The choice survives only in the return value, so the caller must act on it.
    game.menuPhase = 0;
    game.menuCursor = 0;
    game.sceneTimer = 0;
    return choice;
}

void DrawCursor(int x, int rowY) {
    DrawImage(x, rowY + 16 * game.menuCursor, shellPictures.cursor, 1);
}

// After a confirmation the cursor blinks: shown only every eighth frame.
void DrawBlinkingCursor(int x, int rowY) {
    if (game.sceneTimer % 8 == 0) DrawCursor(x, rowY);
}

// The confirmed row is delivered once sceneTimer has reached `frames`.
int CountToChoice(uint32_t frames) {
    // Choices count from 1 because 0 means the menu is still open. The timer must be 0 when the
    // count starts: with 60 frames, sixty calls return 0 and the next one delivers, so the third
    // row (cursor 2) gives 3.
    if (game.sceneTimer >= frames) return Deliver(game.menuCursor + 1);
    ++game.sceneTimer;
    return 0;
}

// `last` is the index of the last row, not the number of rows; the same holds for CursorDownWraps.
void CursorUpWraps(int32_t last) {
    PlaySound(SndOn01);
    game.menuCursor = game.menuCursor == 0 ? last : game.menuCursor - 1;
}
void CursorDownWraps(int32_t last) {
    PlaySound(SndOn01);
    game.menuCursor = game.menuCursor == last ? 0 : game.menuCursor + 1;
}
void CursorToggles() {
    PlaySound(SndOn01);
    game.menuCursor = game.menuCursor == 0 ? 1 : 0;
}

void DrawGlyph(int x, int y, int index) {
    if (index < 0 || index >= static_cast<int>(glyphs.size())) return;
    DrawImage(x, y, glyphs[static_cast<size_t>(index)], 1);
}

// A menu's panel: night blue framed in violet (both palette colours), drawn behind the cursor
// column and the items, so it grows with the rows a menu shows.
void DrawPanel(int x1, int y1, int x2, int y2) {
    // The fill comes first, as it would otherwise paint over the frame.
    DrawFilledBox(x1, y1, x2, y2, MakeColor(0x22, 0x20, 0x34), 1);
    DrawFilledBox(x1, y1, x2, y2, MakeColor(0x76, 0x42, 0x8a), 0);
}

// The pause picture's top; its three rows follow 16 pixels apart, the lives mark beside it.
constexpr int PauseTop = 96;

// A bonus moves into the score 20 points a frame, or all at once with Attack held.
// True once nothing is left.
bool CountBonus(int32_t& bonus) {
    // A zero or negative bonus is finished at once and leaves the score alone.
    if (bonus <= 0) {
        bonus = 0;
        return true;
    }
    // The remainder below 20 goes over in one piece, so nothing is lost or counted twice: a bonus
    // of 50 moves as 20, 20 and 10, and the third call returns true.
    if (Held(ActionAttack) || bonus < 20) {
        score += bonus;
        bonus = 0;
    } else {
        score += 20;
        bonus -= 20;
    }
    return bonus == 0;
}

// A 30-frame pause between the lines of the stage result.
bool Waited30() {
    // Thirty calls return false and the next returns true. The timer goes back to 0 there, ready
    // for the following wait.
    if (game.sceneTimer >= 30) {
        game.sceneTimer = 0;
        return true;
    }
    ++game.sceneTimer;
    return false;
}

} // namespace

// The result is also the choice number TitleMenu returns for KEY CONFIG, since choices count from
// 1. That number moves as PRACTICE and BOSS RUSH appear: choice 2 is KEY CONFIG at first, but
// PRACTICE once its row is shown. A caller needs this function to tell them apart.
int TitleRowsToKeyConfig() {
    if (game.progress >= ProgressFinished) return 4;
    if (game.progress >= FirstStage) return 3;
    return 2;
}

int TitleMenu() {
    DrawImage(0, 0, shellPictures.title, 1);
    // Zero-based, to match menuCursor.
    int32_t keyRow = TitleRowsToKeyConfig() - 1;
    // OPTIONS and QUIT follow KEY CONFIG, so the rows before them keep their numbers.
    const int32_t lastRow = keyRow + 2;
    // The bottom edge follows the last row: without the two extra items lastRow is 3 and the panel
    // ends at 188.
    DrawPanel(96, 120, 224, 128 + 16 * lastRow + 12);
    DrawImage(120, 128, shellPictures.gameStart, 1);
    if (game.progress >= FirstStage) DrawImage(120, 144, shellPictures.practice, 1);
    if (game.progress >= ProgressFinished) DrawImage(120, 160, shellPictures.bossRush, 1);
    DrawImage(120, 128 + 16 * keyRow, shellPictures.keyConfig, 1);
    DrawImage(120, 128 + 16 * (keyRow + 1), shellPictures.options, 1);
    DrawImage(120, 128 + 16 * (keyRow + 2), shellPictures.quit, 1);

    if (game.menuPhase == 0) {
        if (Pressed(ActionUp)) CursorUpWraps(lastRow);
        if (Pressed(ActionDown)) CursorDownWraps(lastRow);
        DrawCursor(104, 128);
        if (Pressed(ActionAttack)) {
            PlaySound(SndHitS09);
            // From the next call on the cursor no longer moves. sceneTimer has stayed at 0 through
            // phase 0, so the blink and the 60-frame count both start from there.
            game.menuPhase = 1;
        }
        return 0;
    }
    DrawBlinkingCursor(104, 128);
    return CountToChoice(60);
}

namespace {

// The values are row positions on the screen and values of menuCursor, and the label table in
// DrawOptions follows the same order. OptionRows is the number of rows and must stay last.
enum OptionRow { RowWindow, RowDisplay, RowMusic, RowEffects, RowFocus, RowBack, OptionRows };
constexpr int OptionsTop = 104; // first row
constexpr int OptionsLabelX = 72;
constexpr int OptionsValueX = 200;
constexpr int MusicPreviewSlot = 3;

void DrawOnOff(int y, bool on) {
    DrawImage(OptionsValueX, y, on ? shellPictures.optOn : shellPictures.optOff, 1);
}

// A level 0..10: its number (no leading zero) and a gauge of ten cells.
void DrawLevel(int y, int32_t level) {
    // A single digit goes in the right-hand column, so the numbers line up: level 7 puts its digit
    // at x 208 and fills seven cells, while level 10 uses both columns.
    if (level >= 10) {
        DrawGlyph(OptionsValueX, y, level / 10);
        DrawGlyph(OptionsValueX + 8, y, level % 10);
    } else {
        DrawGlyph(OptionsValueX + 8, y, level);
    }
    for (int i = 0; i < MaxVolumeLevel; ++i) {
        DrawImage(OptionsValueX + 24 + 4 * i, y, lifeCells[i < level ? 0 : 1], 1);
    }
}

void DrawOptions() {
    const PlayerOptions& o = playerOptions;
    DrawImage(0, 0, shellPictures.title, 1);
    DrawPanel(48, OptionsTop - 26, 272, OptionsTop + 16 * OptionRows + 2);
    DrawImage(132, OptionsTop - 20, shellPictures.options, 1);
    constexpr std::array<int ShellPictures::*, OptionRows> labels = {
        &ShellPictures::optWindow,  &ShellPictures::optDisplay, &ShellPictures::optMusic,
        &ShellPictures::optEffects, &ShellPictures::optFocus,   &ShellPictures::optBack};
    for (int row = 0; row < OptionRows; ++row) {
        DrawImage(OptionsLabelX, OptionsTop + 16 * row,
                  shellPictures.*labels[static_cast<size_t>(row)], 1);
    }
    const int32_t window = WindowChoiceOf(o, ScreenWidth);
    if (window == WindowChoiceFullScreen) {
        DrawImage(OptionsValueX, OptionsTop, shellPictures.optFull, 1);
    } else {
        DrawGlyph(OptionsValueX, OptionsTop, GlyphTimes);
        DrawGlyph(OptionsValueX + 8, OptionsTop, window);
    }
    DrawOnOff(OptionsTop + 16 * RowDisplay, DoubledDisplayOption(o));
    DrawLevel(OptionsTop + 16 * RowMusic, o.musicVolume);
    DrawLevel(OptionsTop + 16 * RowEffects, o.effectsVolume);
    DrawOnOff(OptionsTop + 16 * RowFocus, o.pauseOnFocusLoss);
}

// Left (-1) or Right (+1) on a row: the setting changes and is applied at once.
void ChangeOption(int row, int step) {
    PlayerOptions& o = playerOptions;
    switch (row) {
    case RowWindow: {
        // x1, x2, x3, x4, full screen, round again.
        int32_t choice = WindowChoiceOf(o, ScreenWidth);
        // For stepping, full screen counts as one place past the largest scale, and it is turned
        // back into its own value afterwards. With four scales, Right from x4 gives 5, full
        // screen; Right again gives 6, which wraps to x1; Left from x1 gives 0, which wraps to 5.
        if (choice == WindowChoiceFullScreen) choice = MaxWindowScale + 1;
        choice += step;
        if (choice < 1) choice = MaxWindowScale + 1;
        if (choice > MaxWindowScale + 1) choice = 1;
        if (choice == MaxWindowScale + 1) choice = WindowChoiceFullScreen;
        SetWindowChoiceOption(o, choice, ScreenWidth, ScreenHeight);
        ChangeWindowScale(choice);
        break;
    }
    // An on/off row flips whichever way it is stepped.
    case RowDisplay: SetDoubledDisplayOption(o, !DoubledDisplayOption(o)); break;
    case RowMusic:
        o.musicVolume = std::clamp(o.musicVolume + step, 0, MaxVolumeLevel);
        // Heard at once: a tune plays while the music volume is being set.
        if (IsSoundPlaying(musicSlot[MusicPreviewSlot]) == 0) PlayMusic(MusicPreviewSlot, 1);
        break;
    case RowEffects: o.effectsVolume = std::clamp(o.effectsVolume + step, 0, MaxVolumeLevel); break;
    case RowFocus: o.pauseOnFocusLoss = !o.pauseOnFocusLoss; break;
    // BACK has no setting, so Left and Right do nothing there, not even a click.
    default: return;
    }
    // Must come before the click below, which would otherwise sound at the old level.
    SetVolumeLevels(o.musicVolume, o.effectsVolume);
    PlaySound(SndOn01); // at the new effects volume
}

} // namespace

// Phase 0 takes input; phase 1 blinks the cursor on BACK before leaving. Setting the music volume
// may have started a preview tune, so both ways out stop the music.
int OptionsMenu() {
    DrawOptions();
    if (game.menuPhase == 0) {
        if (Pressed(ActionUp)) CursorUpWraps(RowBack);
        if (Pressed(ActionDown)) CursorDownWraps(RowBack);
        if (Pressed(ActionLeft)) ChangeOption(game.menuCursor, -1);
        if (Pressed(ActionRight)) ChangeOption(game.menuCursor, 1);
        DrawCursor(OptionsLabelX - 16, OptionsTop);
        if (Pressed(ActionAttack)) {
            if (game.menuCursor == RowBack) {
                PlaySound(SndHitS09);
                game.menuPhase = 1;
            } else {
                // On a setting row Attack does the same as Right.
                ChangeOption(game.menuCursor, 1);
            }
        }
        // Jump leaves at once, as it cancels the practice menu.
        if (Pressed(ActionJump)) {
            PlaySound(SndSwing13);
            StopAllMusic();
            // Deliver also clears the phase, so Jump wins over BACK confirmed in the same frame.
            return Deliver(1);
        }
        return 0;
    }
    DrawBlinkingCursor(OptionsLabelX - 16, OptionsTop);
    const int done = CountToChoice(30);
    if (done != 0) StopAllMusic();
    // CountToChoice gives 6 for BACK, the sixth row; it is reduced to 1 so both exits look the
    // same to the caller.
    return done == 0 ? 0 : 1;
}

int PracticeMenu() {
    // The cursor runs from 0 and the number shown is one higher: progress 3 offers 1 to 3. The
    // limits keep at least one stage and at most six on offer.
    int32_t lastIndex = game.progress - 1;
    if (lastIndex > 5) lastIndex = 5;
    if (lastIndex < 0) lastIndex = 0;
    DrawImage(132, 112, shellPictures.st, 1);

    if (game.menuPhase == 0) {
        if (Pressed(ActionLeft | ActionUp)) CursorUpWraps(lastIndex);
        if (Pressed(ActionRight | ActionDown)) CursorDownWraps(lastIndex);
        DrawGlyph(180, 112, game.menuCursor + 1);
        if (Pressed(ActionAttack)) {
            PlaySound(SndHitS09);
            game.menuPhase = 1;
        }
        // Cancel wins over a confirmation made in the same frame.
        if (Pressed(ActionJump)) {
            PlaySound(SndSwing13);
            // Stages deliver 1 to 6, so 7 is free to mean cancel.
            return Deliver(7);
        }
        return 0;
    }
    DrawGlyph(180, 112, game.menuCursor + 1);
    return CountToChoice(60);
}

int PauseMenu() {
    DrawPanel(112, PauseTop - 6, 208, PauseTop + 62);
    DrawImage(136, PauseTop, shellPictures.pause, 1);
    DrawGlyph(184, PauseTop, LivesGlyph(game.lives));

    if (game.menuPhase == 0) {
        if (Pressed(ActionUp)) CursorUpWraps(2);
        if (Pressed(ActionDown)) CursorDownWraps(2);
        // The rows start 16 pixels below the picture's top, whose first line holds the lives.
        DrawCursor(120, PauseTop + 16);
        if (Pressed(ActionPause)) {
            PlaySound(SndBell03);
            // The Pause key picks the first row wherever the cursor stands, and is tested before
            // Attack, so it wins when both are pressed.
            game.menuCursor = 0;
            game.menuPhase = 1;
        } else if (Pressed(ActionAttack)) {
            PlaySound(SndBell03);
            game.menuPhase = 1;
        }
        return 0;
    }
    DrawBlinkingCursor(120, PauseTop + 16);
    return CountToChoice(30);
}

int ContinueMenu() {
    DrawImage(124, 88, shellPictures.gameOver, 1);

    if (game.menuPhase == 0) {
        // The timer is 0 only on the first call of this phase, so the bell rings once.
        if (game.sceneTimer == 0) PlaySound(SndBell15a);
        if (game.sceneTimer >= 60) {
            // A replay being watched cannot answer: it gives up by itself.
            if (game.replayPlayback == 1) {
                // 2 is the number the GIVE UP row would deliver. In playback the timer runs on
                // past 60 and the phase with the two rows is never entered.
                if (game.sceneTimer >= 320) return Deliver(2);
            } else {
                // The timer has to return to 0 here, since phase 2 uses it again to count down the
                // confirmation.
                game.sceneTimer = 0;
                game.menuPhase = 1;
            }
        }
        ++game.sceneTimer;
        return 0;
    }

    DrawImage(136, 112, shellPictures.continueItem, 1);
    DrawImage(136, 128, shellPictures.giveUp, 1);
    if (game.menuPhase == 1) {
        if (Pressed(ActionUp | ActionDown)) CursorToggles();
        DrawCursor(120, 112);
        if (Pressed(ActionAttack)) {
            PlaySound(SndHitS09);
            StopSound(soundEffect[SndBell15a]);
            game.menuPhase = 2;
        }
        return 0;
    }
    DrawBlinkingCursor(120, 112);
    return CountToChoice(60);
}

int SaveReplayMenu() {
    DrawImage(112, 112, shellPictures.saveReplay, 1);
    DrawImage(112, 128, shellPictures.end, 1);

    if (game.menuPhase == 0) {
        // A key still held from the previous screen must not choose at once.
        if (game.sceneTimer >= 10) {
            // Phase 2 counts its 60 frames from this 0.
            game.sceneTimer = 0;
            game.menuPhase = 1;
        } else {
            ++game.sceneTimer;
        }
        return 0;
    }
    if (game.menuPhase == 1) {
        if (Pressed(ActionUp | ActionDown)) CursorToggles();
        DrawCursor(96, 112);
        if (Pressed(ActionAttack)) {
            PlaySound(SndHitS09);
            game.menuPhase = 2;
        }
        return 0;
    }
    DrawBlinkingCursor(96, 112);
    return CountToChoice(60);
}

// Pays out the bonuses one after another: phases 0, 2 and 4 wait, 1, 3 and 5 count the speed,
// avoid and live bonus into the score, and 6 waits for the way out. The live bonus is shown and
// counted only after the last stage. Returns 1 when done, 0 until then.
int StageResultScreen() {
    DrawImage(112, 76, shellPictures.st, 1);
    DrawGlyph(160, 76, game.stage);
    DrawImage(176, 76, shellPictures.clear, 1);
    DrawImage(80, 112, shellPictures.speedBonus, 1);
    DrawDigits(game.speedBonus, 6, 224, 112);
    DrawImage(80, 136, shellPictures.avoidBonus, 1);
    DrawDigits(game.avoidBonus, 6, 224, 136);
    if (game.stage == LastStage) {
        DrawImage(80, 160, shellPictures.liveBonus, 1);
        DrawDigits(game.liveBonus, 6, 224, 160);
    }

    if (game.replayPlayback != 1 && game.mode == ModeNormal) {
        // This runs before the counting below, so points added in one call are capped in the next.
        // The last bonus is covered too, because phase 6 lasts at least 30 more calls. The cap
        // comes before the comparison so that hiScore never takes a value above 999999 here.
        if (score > 999999) score = 999999;
        if (score > hiScore) hiScore = score;
    }

    switch (game.menuPhase) {
    case 0:
    case 2:
        // One step up leads from 0 to 1 or from 2 to 3, the counting phase that follows each wait.
        if (Waited30()) ++game.menuPhase;
        break;
    case 1:
        if (CountBonus(game.speedBonus)) game.menuPhase = 2;
        break;
    case 3:
        if (CountBonus(game.avoidBonus)) game.menuPhase = 4;
        break;
    case 4:
        if (Waited30()) game.menuPhase = game.stage == LastStage ? 5 : 6;
        break;
    case 5:
        if (CountBonus(game.liveBonus)) game.menuPhase = 6;
        break;
    default:
        // The timer arrives here at 0: Waited30 cleared it in phase 4 and phase 5 does not touch
        // it.
        if (game.sceneTimer < 30) {
            ++game.sceneTimer;
            break;
        }
        // Attack skips the rest of the stage-clear jingle.
        if (Held(ActionAttack) || IsSoundPlaying(musicSlot[4]) == 0) return Deliver(1);
        break;
    }
    return 0;
}

int FinalResultScreen() {
    // The phase is the number of parts revealed so far, and each part stays once shown. The copy
    // is taken before the phase advances, so a new part first appears on the next call.
    const int32_t step = game.menuPhase;
    if (step >= 1) DrawImage(108, 88, shellPictures.finalResult, 1);
    if (step >= 2) DrawImage(68, 112, shellPictures.totalTime, 1);
    if (step >= 3) {
        // Sixty frames make a second: 225000 frames are 3750 seconds, shown as 01:02:30.
        const uint32_t seconds = game.replayFrame / 60;
        const uint32_t minutes = seconds / 60;
        const uint32_t hours = minutes / 60;
        int32_t h = static_cast<int32_t>(hours);
        int32_t m = static_cast<int32_t>(minutes % 60);
        int32_t s = static_cast<int32_t>(seconds % 60);
        // The hours have two digits, so from 100 hours on the time stands at 99:59:59 instead of
        // starting again from 00.
        if (hours >= 100) {
            h = 99;
            m = 59;
            s = 59;
        }
        DrawDigits(h, 2, 196, 112);
        DrawGlyph(204, 112, GlyphColon);
        DrawDigits(m, 2, 220, 112);
        DrawGlyph(228, 112, GlyphColon);
        DrawDigits(s, 2, 244, 112);
    }
    if (step >= 4) DrawImage(68, 128, shellPictures.totalDamage, 1);
    if (step >= 5) DrawDigits(game.totalDamage, 4, 244, 128);
    if (step >= 6) DrawImage(68, 144, shellPictures.continueItem, 1);
    if (step >= 7) DrawDigits(static_cast<int32_t>(game.continues), 4, 244, 144);

    // Attack counts only once everything is on screen. It is read as held, so a key kept down from
    // earlier leaves as soon as step 8 is reached.
    if (step >= 8 && Held(ActionAttack)) return Deliver(1);
    // The phase stops at 9, and from then on only Attack ends the screen.
    if (step <= 8) {
        if (game.sceneTimer >= 60) {
            ++game.menuPhase;
            game.sceneTimer = 0;
        } else {
            ++game.sceneTimer;
        }
    }
    return 0;
}
