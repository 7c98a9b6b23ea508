// Menus, result screens, digits, stage card, boss portrait and the status panel, checked
// through their state and through what they leave in the framebuffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/explosions.h"
#include "player/player.h"
#include "scene_support.h"
#include "shell/menus.h"

using namespace scene_test;

namespace {

// Drives the menu, result and panel functions one call per frame, with chosen actions held, and
// checks the shared globals (game, input, score, the gauge values) and the pixels drawn. The Menus
// fixture resets those globals, starts a headless screen and loads flat-coloured pictures, so a
// single pixel tells which picture was drawn. Hud builds on it and adds two bodies whose life
// feeds the gauges. State carries over from call to call, so timings are checked by counting
// calls, and a test that starts a second scenario has to reset what the first one left behind.
constexpr uint32_t GameStartColour = 0x10A010;
constexpr uint32_t PracticeColour = 0x20A020;
constexpr uint32_t BossRushColour = 0x30A030;
constexpr uint32_t KeyConfigColour = 0x40A040;
constexpr uint32_t ContinueColour = 0x50A050;
constexpr uint32_t ScoreLabelColour = 0x60A060;
constexpr uint32_t HiScoreLabelColour = 0x70A070;
constexpr uint32_t EnemyLabelColour = 0x80A080;
constexpr uint32_t PortraitColour = 0x90A090;
constexpr uint32_t PauseColour = 0xA0A0A0;
constexpr uint32_t OptionsColour = 0xB0A0B0;
constexpr uint32_t QuitColour = 0xC0A0C0;

class Menus : public ::testing::Test {
  protected:
    // The order matters: the resets come first, then the headless screen, then the blanket fill of
    // the picture tables, and last the pictures themselves, because the fill would wipe handles
    // stored before it.
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        ASSERT_TRUE(UseHeadless(HeadlessConfig{}));
        // Setting every byte to 0xFF makes a signed integer field read as -1, the value the two
        // fill calls below give their tables.
        std::memset(&shellPictures, 0xFF, sizeof shellPictures);
        heroPictures.fill(-1);
        portraitPictures.fill(-1);
        LoadStandInPictures();
        shellPictures.gameStart = MakePicture("gamestart.png", GameStartColour, 16, 16);
        shellPictures.practice = MakePicture("practice.png", PracticeColour, 16, 16);
        shellPictures.bossRush = MakePicture("bossrush.png", BossRushColour, 16, 16);
        shellPictures.keyConfig = MakePicture("keyconfig.png", KeyConfigColour, 16, 16);
        shellPictures.continueItem = MakePicture("continue.png", ContinueColour, 16, 16);
        shellPictures.pause = MakePicture("pause.png", PauseColour, 16, 16);
        shellPictures.scoreLabel = MakePicture("score.png", ScoreLabelColour, 8, 8);
        shellPictures.hiScoreLabel = MakePicture("hiscore.png", HiScoreLabelColour, 8, 8);
        shellPictures.enemyLabel = MakePicture("enemy.png", EnemyLabelColour, 8, 8);
        shellPictures.options = MakePicture("options.png", OptionsColour, 16, 16);
        shellPictures.quit = MakePicture("quit.png", QuitColour, 16, 16);
    }
    void TearDown() override {
        ResetAllGameState();
        ResetKitForTests();
    }

    // One frame of a menu: the screen cleared, the actions of this frame held.
    template <typename Menu> int Frame(Menu menu, int32_t held = 0) {
        ClearScreen();
        // The default of 0 releases all keys. The menus react to an action only when it was not
        // held on the previous frame, so tests put an idle Frame between two presses of the same
        // key; without it the second press would be ignored.
        Actions(held);
        return menu();
    }

    // Built before SetUp runs and destroyed after TearDown, so it spans the whole test.
    TempFolder folder;
};

// Takes the top left corner of the cursor and samples one pixel inside it. The row pictures are
// probed the same way, for example 121,129 for a picture placed at 120,128.
bool CursorAt(int x, int y) {
    return Pixel(x + 1, y + 1) == CursorColour;
}

TEST_F(Menus, TitleShowsTheRowsThatProgressAllowsAndTheCursorWrapsOverThem) {
    struct Case {
        int32_t progress;
        // Index of the last row, not the number of rows: progress 0 shows four rows, so it is 3.
        int lastRow;
        std::vector<uint32_t> rows; // pictures at y 128, 144, ..., 208
    };
    // OPTIONS and QUIT follow KEY CONFIG: the rows before them keep their numbers.
    const std::vector<Case> cases = {
        {0, 3, {GameStartColour, KeyConfigColour, OptionsColour, QuitColour, 0, 0}},
        {1, 4, {GameStartColour, PracticeColour, KeyConfigColour, OptionsColour, QuitColour, 0}},
        {6, 4, {GameStartColour, PracticeColour, KeyConfigColour, OptionsColour, QuitColour, 0}},
        {7,
         5,
         {GameStartColour, PracticeColour, BossRushColour, KeyConfigColour, OptionsColour,
          QuitColour}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        game = GameState{};
        game.progress = c.progress;
        input = InputState{};
        EXPECT_EQ(Frame(TitleMenu), 0);
        // OPTIONS and QUIT are not counted here. With progress 7 the last index is 5 and the count
        // is 4: GAME START, PRACTICE, BOSS RUSH and KEY CONFIG.
        EXPECT_EQ(TitleRowsToKeyConfig(), c.lastRow - 1);
        for (int row = 0; row < 6; ++row) {
            // A 0 in the table means the case has no picture for that row, so nothing is compared
            // there.
            if (c.rows[row] != 0) {
                EXPECT_EQ(Pixel(121, 129 + 16 * row), c.rows[row]) << row;
            }
        }
        EXPECT_TRUE(CursorAt(104, 128));

        Frame(TitleMenu);
        // Up on row 0 wraps to the last row, and the Down after the next idle frame wraps back to
        // 0. The loop below then walks through the rows one press at a time, so a row that was
        // skipped or counted twice would show.
        EXPECT_EQ(Frame(TitleMenu, ActionUp), 0);
        EXPECT_EQ(game.menuCursor, c.lastRow);
        EXPECT_TRUE(CursorAt(104, 128 + 16 * c.lastRow));
        Frame(TitleMenu);
        Frame(TitleMenu, ActionDown);
        EXPECT_EQ(game.menuCursor, 0);
        for (int step = 1; step <= c.lastRow; ++step) {
            Frame(TitleMenu);
            Frame(TitleMenu, ActionDown);
            EXPECT_EQ(game.menuCursor, step);
        }
    }
}

TEST_F(Menus, TitleChoiceBlinksTheCursorAndArrives61FramesAfterConfirming) {
    // Any progress from 1 to 6 puts PRACTICE on row 1. The menu returns the row plus one, hence
    // the result 2 below.
    game.progress = 3;
    Frame(TitleMenu, ActionDown);
    Frame(TitleMenu);
    EXPECT_EQ(Frame(TitleMenu, ActionAttack), 0);
    EXPECT_EQ(game.menuPhase, 1);
    EXPECT_EQ(game.sceneTimer, 0u);

    int result = 0;
    int frames = 0;
    // The limit of 200 turns a menu that never finishes into a failed count instead of an endless
    // loop. The other waiting loops are bounded for the same reason.
    while (result == 0 && frames < 200) {
        // The timer is read before the call because the call itself moves it on, and the cursor's
        // visibility follows the old value: drawn at 0, 8, 16 and so on, hidden on the seven
        // frames between.
        const uint32_t timer = game.sceneTimer;
        // Keys are ignored once confirmed.
        result = Frame(TitleMenu, frames % 2 == 0 ? ActionUp : 0);
        ++frames;
        if (result == 0) {
            EXPECT_EQ(CursorAt(104, 144), timer % 8 == 0) << "timer " << timer;
            EXPECT_EQ(game.menuCursor, 1);
        }
    }
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(game.menuPhase, 0);
    EXPECT_EQ(game.menuCursor, 0);
    EXPECT_EQ(game.sceneTimer, 0u);
}

TEST_F(Menus, PracticeStageNumberCyclesOverTheStagesReached) {
    game.progress = 3;
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        Frame(PracticeMenu);
        // The number is read before the press of the same round, so the list holds 1, 2, 3, 1
        // while the fourth press has already moved the choice to 2.
        shown.push_back(GlyphAt(181, 113));
        Frame(PracticeMenu, i % 2 == 0 ? ActionRight : ActionDown);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1}));
    // The last press left stage 2 chosen; Left and Up go back and wrap from 1 to 3.
    Frame(PracticeMenu);
    Frame(PracticeMenu, ActionLeft);
    EXPECT_EQ(GlyphAt(181, 113), 1);
    Frame(PracticeMenu);
    Frame(PracticeMenu, ActionLeft);
    EXPECT_EQ(GlyphAt(181, 113), 3);
    Frame(PracticeMenu);
    Frame(PracticeMenu, ActionUp);
    EXPECT_EQ(GlyphAt(181, 113), 2);

    // Up from stage 1 wraps to the highest stage on offer. Both 7 and 12 give 6, so the choice is
    // capped at six stages however large progress gets.
    for (int32_t progress : {7, 12}) {
        game = GameState{};
        game.progress = progress;
        Frame(PracticeMenu);
        Frame(PracticeMenu, ActionUp);
        EXPECT_EQ(GlyphAt(181, 113), 6) << progress;
    }
}

TEST_F(Menus, PracticeCancelWinsOverConfirmAndAChoiceArrivesAfter60Frames) {
    game.progress = 5;
    Frame(PracticeMenu, ActionRight);
    // Attack and Jump are both new on this frame. The result 7 means cancel, and phase and cursor
    // are back at 0, so the next call starts the menu afresh at stage 1.
    EXPECT_EQ(Frame(PracticeMenu, ActionAttack | ActionJump), 7);
    EXPECT_EQ(game.menuPhase, 0);
    EXPECT_EQ(game.menuCursor, 0);

    Frame(PracticeMenu);
    Frame(PracticeMenu, ActionRight);
    Frame(PracticeMenu);
    Frame(PracticeMenu, ActionRight);
    EXPECT_EQ(Frame(PracticeMenu, ActionAttack), 0);
    int frames = 0, result = 0;
    while (result == 0 && frames < 200) {
        // Jump on the fourth frame of the wait must not cancel a choice that is already confirmed.
        result = Frame(PracticeMenu, frames == 3 ? ActionJump : 0);
        ++frames;
        if (result == 0) {
            EXPECT_EQ(GlyphAt(181, 113), 3); // no blinking of the number
        }
    }
    // The count includes the call that returns the choice: 60 calls give 0 and the 61st gives 3,
    // the stage number itself, reached by two steps from 1.
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(result, 3);
}

TEST_F(Menus, PauseShowsLivesAndPauseAgainChoosesContinue) {
    // Small counts use the glyph of their own digit, while 99 is drawn as the single glyph 13.
    for (auto [lives, glyph] : {std::pair{3, 3}, std::pair{1, 1}, std::pair{99, 13}}) {
        game.lives = lives;
        Frame(PauseMenu);
        EXPECT_EQ(GlyphAt(185, 97), glyph) << lives;
    }

    game = GameState{};
    input = InputState{};
    // Three rows, 16 pixels apart from y 112: Up from row 0 wraps to row 2, which puts the cursor
    // at 112 + 32 = 144.
    Frame(PauseMenu, ActionUp);
    EXPECT_EQ(game.menuCursor, 2);
    EXPECT_TRUE(CursorAt(120, 144));
    Frame(PauseMenu);
    Frame(PauseMenu, ActionDown);
    EXPECT_EQ(game.menuCursor, 0);
    Frame(PauseMenu);
    // Moves the cursor to row 1 first, so that finding it on row 0 after the next frame can only
    // be the work of Pause.
    Frame(PauseMenu, ActionDown);
    Frame(PauseMenu, ActionDown | ActionPause); // Down was already held: only Pause is new
    EXPECT_EQ(game.menuCursor, 0);
    EXPECT_EQ(game.menuPhase, 1);
    int frames = 0, result = 0;
    while (result == 0 && frames < 100) {
        result = Frame(PauseMenu);
        ++frames;
    }
    // The wait here is about half of the title's 61 calls. Row 0 gives result 1.
    EXPECT_EQ(frames, 31);
    EXPECT_EQ(result, 1);
}

TEST_F(Menus, PausePictureAt136By96WithTheCursorRowsUnderIt) {
    Frame(PauseMenu);
    EXPECT_EQ(Pixel(136, 96), PauseColour);
    EXPECT_NE(Pixel(136, 95), PauseColour);
    EXPECT_NE(Pixel(135, 96), PauseColour);
    for (int row = 0; row < 3; ++row) {
        // Setting the cursor directly avoids key presses and the idle frames between them; the
        // menu draws from this field.
        game.menuCursor = row;
        Frame(PauseMenu);
        EXPECT_TRUE(CursorAt(120, 112 + 16 * row)) << row;
        for (int other = 0; other < 3; ++other) {
            if (other != row) EXPECT_FALSE(CursorAt(120, 112 + 16 * other)) << row;
        }
    }
}

TEST_F(Menus, PauseAttackTakesTheRowUnderTheCursor) {
    Frame(PauseMenu, ActionUp);
    // No idle frame is needed after Up, because Attack was not held on that frame and so counts as
    // new.
    Frame(PauseMenu, ActionAttack);
    int frames = 0, result = 0;
    while (result == 0 && frames < 100) {
        result = Frame(PauseMenu);
        ++frames;
    }
    EXPECT_EQ(result, 3);
    EXPECT_EQ(frames, 31);
}

TEST_F(Menus, ContinueMenuShowsTheScreenAloneForASecondThenOffersTheChoice) {
    int frames = 0;
    while (game.menuPhase == 0 && frames < 100) {
        EXPECT_EQ(Frame(ContinueMenu, frames % 2 == 0 ? ActionAttack : 0), 0);
        // The phase is tested again because the last call of the loop moves it to 1, and the check
        // covers only the calls that stay in the opening phase.
        if (game.menuPhase == 0) {
            EXPECT_NE(Pixel(137, 113), ContinueColour);
        }
        ++frames;
    }
    EXPECT_EQ(frames, 61);
    // The timer stands at 1 when the choice opens and keeps that value while the cursor moves, as
    // checked again before confirming. The wait afterwards takes 60 calls, one fewer than on the
    // title, where it starts from 0.
    EXPECT_EQ(game.sceneTimer, 1u);

    Frame(ContinueMenu);
    EXPECT_EQ(Pixel(137, 113), ContinueColour);
    EXPECT_TRUE(CursorAt(120, 112));
    Frame(ContinueMenu, ActionDown);
    EXPECT_EQ(game.menuCursor, 1);
    EXPECT_TRUE(CursorAt(120, 128));
    Frame(ContinueMenu);
    Frame(ContinueMenu, ActionUp);
    EXPECT_EQ(game.menuCursor, 0);
    Frame(ContinueMenu);
    Frame(ContinueMenu, ActionUp);
    EXPECT_EQ(game.menuCursor, 1);
    EXPECT_EQ(game.sceneTimer, 1u);
    Frame(ContinueMenu);
    Frame(ContinueMenu, ActionAttack);
    EXPECT_EQ(game.menuPhase, 2);
    frames = 0;
    int result = 0;
    while (result == 0 && frames < 100) {
        result = Frame(ContinueMenu);
        ++frames;
    }
    EXPECT_EQ(result, 2);
    EXPECT_EQ(frames, 60);
}

TEST_F(Menus, ContinueMenuGivesUpByItselfDuringPlayback) {
    // In playback the phase never leaves 0, so no choice is offered and Attack has no effect. The
    // screen ends by itself on call 321 with 2, the same result as choosing the second row.
    game.replayPlayback = 1;
    int frames = 0, result = 0;
    while (result == 0 && frames < 1000) {
        result = Frame(ContinueMenu, frames % 2 == 0 ? ActionAttack : 0);
        EXPECT_EQ(game.menuPhase, 0);
        ++frames;
    }
    EXPECT_EQ(result, 2);
    EXPECT_EQ(frames, 321);
}

TEST_F(Menus, SaveReplayIgnoresKeysForItsFirstFramesThenTakesTheChoice) {
    for (int i = 0; i < 11; ++i) {
        // Keys are pressed on odd rounds, so the eleventh and last round (i = 10) is idle and the
        // Down that follows the loop counts as a new press.
        EXPECT_EQ(Frame(SaveReplayMenu, i % 2 == 1 ? ActionAttack | ActionDown : 0), 0);
        EXPECT_FALSE(CursorAt(96, 112));
        EXPECT_FALSE(CursorAt(96, 128));
    }
    EXPECT_EQ(game.menuPhase, 1);
    Frame(SaveReplayMenu, ActionDown);
    EXPECT_TRUE(CursorAt(96, 128));
    Frame(SaveReplayMenu);
    Frame(SaveReplayMenu, ActionDown);
    EXPECT_TRUE(CursorAt(96, 112));
    Frame(SaveReplayMenu, ActionAttack);
    int frames = 0, result = 0;
    while (result == 0 && frames < 100) {
        result = Frame(SaveReplayMenu);
        ++frames;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(frames, 61);
}

// Runs the stage result until it finishes (or `limit` frames), advancing the clock one pass
// a frame; returns the frames it took and records the score after each frame.
int RunStageResult(int32_t held, std::vector<int32_t>* scores, int limit = 1000) {
    for (int frame = 1; frame <= limit; ++frame) {
        ProcessWindowMessages();
        ClearScreen();
        Actions(held);
        const int result = StageResultScreen();
        if (scores != nullptr) scores->push_back(score);
        if (result == 1) return frame;
    }
    // -1 means the limit was reached. It matches no expected frame count, so the caller's check
    // fails.
    return -1;
}

TEST_F(Menus, StageResultCountsTwentyPointsAFrameAndTheRemainderAtOnce) {
    game.stage = 2;
    game.speedBonus = 50;
    game.avoidBonus = 45;
    std::vector<int32_t> scores;
    const int frames = RunStageResult(0, &scores);
    // 31 frames of wait, then 20, 20, 10; 31 more; then 20, 20, 5.
    ASSERT_GT(frames, 70);
    // Entry i is the score after frame i + 1. Entries 29 and 30 close the 31 frame wait, then
    // frames 32 to 34 add 20, 20 and 10 to reach 50. The second bonus starts at entry 65 in the
    // same way and ends at 95.
    EXPECT_EQ(std::vector<int32_t>(scores.begin() + 29, scores.begin() + 35),
              (std::vector<int32_t>{0, 0, 20, 40, 50, 50}));
    EXPECT_EQ(std::vector<int32_t>(scores.begin() + 64, scores.begin() + 69),
              (std::vector<int32_t>{50, 70, 90, 95, 95}));
    EXPECT_EQ(score, 95);
    EXPECT_EQ(game.speedBonus, 0);
    EXPECT_EQ(game.avoidBonus, 0);
    // Two waits of 31 frames follow the last count, which makes 130 frames in all.
    EXPECT_EQ(frames, 31 + 3 + 31 + 3 + 31 + 31);
    EXPECT_EQ(game.menuPhase, 0);
    EXPECT_EQ(game.sceneTimer, 0u);
}

TEST_F(Menus, StageResultWithAttackHeldAddsEachBonusInOneFrame) {
    for (int32_t stage : {1, 6}) {
        SCOPED_TRACE(stage);
        game = GameState{};
        // The score lives outside GameState, so resetting game does not clear it between the two
        // stages.
        score = 0;
        game.stage = stage;
        game.speedBonus = 5000;
        game.avoidBonus = 6000;
        game.liveBonus = 35000;
        std::vector<int32_t> scores;
        const int frames = RunStageResult(ActionAttack, &scores);
        // Holding Attack does not shorten the waits: the first bonus still arrives on frame 32 and
        // the second on frame 64, but each is added whole.
        EXPECT_EQ(scores[30], 0);
        EXPECT_EQ(scores[31], 5000);
        EXPECT_EQ(scores[63], 11000);
        if (stage == 6) {
            // Stage 6 has a third count after another 31 frames: 11000 + 35000 = 46000 on frame
            // 96, then a last wait to frame 127. Stage 1 runs 64 + 31 + 31 = 126.
            EXPECT_EQ(scores[95], 46000);
            EXPECT_EQ(frames, 127);
        } else {
            EXPECT_EQ(score, 11000);
            EXPECT_EQ(game.liveBonus, 35000); // not counted before stage 6
            EXPECT_EQ(frames, 126);
        }
    }
}

TEST_F(Menus, StageResultWaitsForTheJingleUnlessAttackIsHeld) {
    WriteSilentWav("jingle.wav", 3000);
    musicSlot[4] = LoadSound("jingle.wav", 3);
    ASSERT_GE(musicSlot[4], 0);

    StartSound(musicSlot[4], SoundOnce, 1);
    EXPECT_EQ(RunStageResult(ActionAttack, nullptr), 126);
    // 126 passes of 16 ms are about 2 seconds, so a screen that ends then has left the 3 second
    // jingle still playing.
    EXPECT_EQ(IsSoundPlaying(musicSlot[4]), 1);

    StopSound(musicSlot[4]);
    StartSound(musicSlot[4], SoundOnce, 1);
    const int frames = RunStageResult(0, nullptr);
    // The jingle lasts 3000 ms of 16 ms passes.
    EXPECT_GE(frames, 3000 / 16);
    // 3000 / 16 is 187.5, cut to 187 by integer division. The margin of 2 covers the rounding and
    // the frame that notices the end.
    EXPECT_LE(frames, 3000 / 16 + 2);
    EXPECT_EQ(IsSoundPlaying(musicSlot[4]), 0);
}

TEST_F(Menus, StageResultKeepsTheHighScoreOnlyForALiveNormalGame) {
    struct Case {
        int32_t mode;
        uint8_t playback;
        int32_t score, hiScore;
        int32_t expectScore, expectHi;
    };
    // The bonus of 100 takes 999990 to 1000090. A live game in mode 0 is held at 999999 and raises
    // the high score; mode 3 and playback keep the uncapped sum and leave the high score at 5. The
    // second case shows that a lower score, 220, does not replace 500.
    for (const Case& c : {Case{0, 0, 999990, 5, 999999, 999999}, Case{0, 0, 120, 500, 220, 500},
                          Case{3, 0, 999990, 5, 1000090, 5}, Case{0, 1, 999990, 5, 1000090, 5}}) {
        game = GameState{};
        game.stage = 1;
        game.mode = c.mode;
        game.replayPlayback = c.playback;
        game.speedBonus = 100;
        score = c.score;
        hiScore = c.hiScore;
        RunStageResult(ActionAttack, nullptr);
        EXPECT_EQ(score, c.expectScore) << c.mode << " " << int(c.playback);
        EXPECT_EQ(hiScore, c.expectHi) << c.mode << " " << int(c.playback);
    }
}

// Digits read back from the framebuffer, the last at rightX.
std::vector<int> DigitsAt(int rightX, int y, int n) {
    std::vector<int> d;
    // Digits are 8 pixels wide and rightX is the left edge of the last one, so counting i down
    // reads from left to right. A place without a glyph gives -1.
    for (int i = n - 1; i >= 0; --i) d.push_back(GlyphAt(rightX - 8 * i + 1, y + 1));
    return d;
}

TEST_F(Menus, FinalResultShowsOneLineASecondAndTheTimeAsHoursMinutesSeconds) {
    // Counted at 60 frames a second: 1 hour, 2 minutes, 3 seconds and 59 spare frames, which must
    // be dropped and not rounded up to 4 seconds. Glyph 12 stands between the pairs of digits.
    game.replayFrame = ((1 * 60 + 2) * 60 + 3) * 60 + 59;
    game.totalDamage = 37;
    // More digits than the four places available, so only 2345 appears.
    game.continues = 12345;
    int frames = 0;
    while (game.menuPhase < 3 && frames < 1000) {
        Frame(FinalResultScreen, ActionAttack); // Attack does nothing before the last line
        ++frames;
    }
    EXPECT_EQ(frames, 3 * 61);
    Frame(FinalResultScreen);
    EXPECT_EQ(DigitsAt(244, 112, 8), (std::vector<int>{0, 1, 12, 0, 2, 12, 0, 3}));
    EXPECT_EQ(GlyphAt(245, 129), -1); // damage count not yet shown

    while (game.menuPhase < 9 && frames < 2000) {
        EXPECT_EQ(Frame(FinalResultScreen), 0);
        ++frames;
    }
    EXPECT_EQ(DigitsAt(244, 128, 4), (std::vector<int>{0, 0, 3, 7}));
    EXPECT_EQ(DigitsAt(244, 144, 4), (std::vector<int>{2, 3, 4, 5}));
    // Once the last line is up, the screen waits for Attack however long that takes; there is no
    // timeout.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(Frame(FinalResultScreen), 0);
    EXPECT_EQ(game.menuPhase, 9);
    EXPECT_EQ(Frame(FinalResultScreen, ActionAttack), 1);
    EXPECT_EQ(game.menuPhase, 0);
}

TEST_F(Menus, FinalResultTimeStopsAt99Hours59Minutes59Seconds) {
    // The first value is exactly 100 hours, the smallest that no longer fits; the second is the
    // largest 32-bit count. The value one below 100 hours, tried afterwards, reads 99:59:59
    // without being limited.
    for (uint32_t frames : {100u * 3600u * 60u, 4294967295u}) {
        game = GameState{};
        // Starting in phase 3, where the time line is shown, skips the 183 frames of the three
        // earlier steps.
        game.menuPhase = 3;
        game.replayFrame = frames;
        Frame(FinalResultScreen);
        EXPECT_EQ(DigitsAt(244, 112, 8), (std::vector<int>{9, 9, 12, 5, 9, 12, 5, 9})) << frames;
    }
    game = GameState{};
    game.menuPhase = 3;
    game.replayFrame = 100u * 3600u * 60u - 1;
    Frame(FinalResultScreen);
    EXPECT_EQ(DigitsAt(244, 112, 8), (std::vector<int>{9, 9, 12, 5, 9, 12, 5, 9}));
}

TEST_F(Menus, FinalResultAttackFromStepEightFinishes) {
    game.menuPhase = 8;
    // A timer in the middle of its run shows that Attack ends the screen from step 8 at once,
    // without waiting for step 9.
    game.sceneTimer = 5;
    EXPECT_EQ(Frame(FinalResultScreen, ActionAttack), 1);
}

TEST_F(Menus, DigitsKeepLeadingZerosAndOnlyTheLastDigits) {
    struct Case {
        int32_t value, n;
        std::vector<int> digits;
    };
    for (const Case& c : {Case{7, 4, {0, 0, 0, 7}}, Case{12345, 3, {3, 4, 5}},
                          Case{999999, 6, {9, 9, 9, 9, 9, 9}}, Case{0, 2, {0, 0}}}) {
        ClearScreen();
        DrawDigits(c.value, c.n, 100, 50);
        EXPECT_EQ(DigitsAt(100, 50, c.n), c.digits) << c.value;
        // The places just left of the first digit and just right of the last must stay empty. For
        // 4 digits ending at x 100 the first starts at 76, so the left probe is at 69.
        EXPECT_EQ(GlyphAt(100 - 8 * c.n + 1, 51), -1);
        EXPECT_EQ(GlyphAt(109, 51), -1);
    }
}

TEST_F(Menus, StageCardShowsStageHeroAndLives) {
    heroPictures[0] = MakePicture("upper.png", 0xA0A0A0, 16, 28);
    heroPictures[9] = MakePicture("lower.png", 0xB0B0B0, 16, 28);
    game.stage = 4;
    game.lives = 2;
    shownBossGauge = 9;
    ClearScreen();
    DrawStageCard();
    // Drawing the card also empties the boss gauge shown in the status panel.
    EXPECT_EQ(shownBossGauge, 0);
    EXPECT_EQ(GlyphAt(181, 77), 4);
    EXPECT_EQ(Pixel(121, 99), 0xA0A0A0u);
    // A picture 28 pixels high that covers row 99 ends at row 126 at the latest, so row 143 can
    // only belong to the lower one.
    EXPECT_EQ(Pixel(121, 121 + 22), 0xB0B0B0u);
    EXPECT_EQ(GlyphAt(157, 125), 10);
    EXPECT_EQ(GlyphAt(189, 125), 2);
    game.lives = 99;
    ClearScreen();
    DrawStageCard();
    EXPECT_EQ(GlyphAt(189, 125), 13);
}

TEST_F(Menus, PortraitIsCentredAndShownForItsTimer) {
    portraitPictures[2] = MakePicture("portrait.png", PortraitColour, 40, 20);
    portraitNo = 2;
    portraitTimer = 2;
    for (int i = 0; i < 2; ++i) {
        ClearScreen();
        DrawPortrait();
        // 40 pixels centred on a 320 pixel screen run from x 140 to 179, and 20 rows from y 48 to
        // 67. The pixels just outside, 139 and 180, must not have its colour.
        EXPECT_EQ(Pixel(140, 48), PortraitColour);
        EXPECT_EQ(Pixel(179, 67), PortraitColour);
        EXPECT_NE(Pixel(139, 48), PortraitColour);
        EXPECT_NE(Pixel(180, 48), PortraitColour);
    }
    EXPECT_EQ(portraitTimer, 0);
    ClearScreen();
    DrawPortrait();
    EXPECT_NE(Pixel(140, 48), PortraitColour);
    EXPECT_EQ(portraitTimer, 0);

    portraitNo = 0;
    portraitTimer = 5;
    DrawPortrait();
    // With portrait number 0 the timer is not counted down either.
    EXPECT_EQ(portraitTimer, 5);
}

// Adds the status panel helpers. The panel moves its gauges a step on each draw, so one Draw
// stands for one frame and the number of calls is part of what a test checks.
class Hud : public Menus {
  protected:
    void Draw() {
        ClearScreen();
        DrawHud(hero, boss);
    }
    std::vector<int> Units(int y, int count) {
        std::vector<int> cells;
        // Gauge units are 4 pixels wide and start at x 64, so unit 1 is sampled at 65 and unit 16
        // at 125.
        for (int i = 1; i <= count; ++i) cells.push_back(CellAt(64 + 4 * (i - 1) + 1, y + 1));
        return cells;
    }
    // Builds the expected cells in drawing order, in the codes Units reads back: 0 for full, 2 for
    // part filled, 1 for empty.
    static std::vector<int> Gauge(int full, int part, int empty) {
        std::vector<int> cells(full, 0);
        cells.insert(cells.end(), part, 2);
        cells.insert(cells.end(), empty, 1);
        return cells;
    }
    Body hero{};
    Body boss{};
};

TEST_F(Hud, LifeGaugeMovesOneUnitEveryFourFrames) {
    hero.life = 16;
    game.shownLife = 16;
    Draw();
    EXPECT_EQ(Units(216, 16), Gauge(16, 0, 0));
    hero.life = 14;
    std::vector<int32_t> shown;
    for (int i = 0; i < 8; ++i) {
        Draw();
        shown.push_back(game.shownLife);
    }
    // The first step comes on the first draw and the next one four draws later, so 16 falls to 15
    // at once and reaches 14 on the fifth draw.
    EXPECT_EQ(shown, (std::vector<int32_t>{15, 15, 15, 15, 14, 14, 14, 14}));
    EXPECT_EQ(Units(216, 16), Gauge(14, 0, 2));

    // A new play-through fills the gauge from empty.
    game.shownLife = 0;
    // Clears any delay left from the draws above, so that the first unit fills on the first frame.
    // The other 15 take four frames each, 61 in total.
    lifeGaugeDelay = 0;
    hero.life = 16;
    int frames = 0;
    while (game.shownLife < 16 && frames < 200) {
        Draw();
        ++frames;
    }
    EXPECT_EQ(frames, 1 + 15 * 4);
}

TEST_F(Hud, BossGaugeShowsAPartFilledUnitForARemainder) {
    game.bossGaugeKind = 1;
    shownBossGauge = 16;
    boss.life = 31;
    for (int i = 0; i < 10; ++i) Draw();
    // Three life points make a unit in this kind: 31 is ten full units and 1 point over, which
    // rounds up to 11 shown units with the last part filled. 30 divides evenly and leaves no part.
    EXPECT_EQ(shownBossGauge, 11);
    EXPECT_EQ(Units(224, 16), Gauge(10, 1, 5));
    boss.life = 30;
    for (int i = 0; i < 10; ++i) Draw();
    EXPECT_EQ(shownBossGauge, 10);
    EXPECT_EQ(Units(224, 16), Gauge(10, 0, 6));

    // It falls a unit every frame but fills a unit every four.
    shownBossGauge = 16;
    bossGaugeDelay = 0;
    boss.life = 36;
    Draw();
    EXPECT_EQ(shownBossGauge, 15);
    Draw();
    EXPECT_EQ(shownBossGauge, 14);
    Draw();
    EXPECT_EQ(shownBossGauge, 13);
    Draw();
    EXPECT_EQ(shownBossGauge, 12);
    Draw();
    // 36 / 3 = 12, so the fall stops there instead of going on with every draw.
    EXPECT_EQ(shownBossGauge, 12);
    boss.life = 48;
    std::vector<int32_t> shown;
    for (int i = 0; i < 9; ++i) {
        Draw();
        shown.push_back(shownBossGauge);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{13, 13, 13, 13, 14, 14, 14, 14, 15}));
}

TEST_F(Hud, BossGaugeScalesOfTheOtherKinds) {
    game.bossGaugeKind = 2;
    boss.life = 21;
    shownBossGauge = 16;
    for (int i = 0; i < 10; ++i) Draw();
    // Two life points a unit: 21 gives ten full units and one part filled.
    EXPECT_EQ(Units(224, 16), Gauge(10, 1, 5));

    game.bossGaugeKind = 3;
    boss.life = 40;
    shownBossGauge = 60;
    for (int i = 0; i < 20; ++i) Draw();
    // This gauge has 60 units, and 40 life points fill 50 of them. Falling one unit a draw from 60
    // takes 10 of the 20 draws.
    EXPECT_EQ(shownBossGauge, 50);
    EXPECT_EQ(Units(224, 60), Gauge(50, 0, 10));
}

TEST_F(Hud, PanelShowsScoreOnlyOutsideBossRush) {
    score = 4321;
    hiScore = 98765;
    game.mode = 0;
    Draw();
    EXPECT_EQ(Pixel(1, 225), ScoreLabelColour);
    EXPECT_EQ(DigitsAt(104, 224, 6), (std::vector<int>{0, 0, 4, 3, 2, 1}));
    EXPECT_EQ(Pixel(145, 225), HiScoreLabelColour);
    EXPECT_EQ(DigitsAt(264, 224, 6), (std::vector<int>{0, 9, 8, 7, 6, 5}));

    game.bossGaugeKind = 1;
    Draw();
    EXPECT_EQ(Pixel(1, 225), EnemyLabelColour);
    EXPECT_EQ(Pixel(137, 225), ScoreLabelColour);
    EXPECT_EQ(DigitsAt(240, 224, 6), (std::vector<int>{0, 0, 4, 3, 2, 1}));

    game.bossGaugeKind = 3;
    Draw();
    // The 60 unit gauge covers x 64 to 303, the space the score uses beside the shorter gauges, so
    // no score label is drawn.
    EXPECT_NE(Pixel(137, 225), ScoreLabelColour);

    game.mode = 7;
    for (int32_t kind : {0, 1, 2, 3}) {
        game.bossGaugeKind = kind;
        Draw();
        EXPECT_EQ(Pixel(1, 225), EnemyLabelColour) << kind;
        // Scans the whole row, since a label drawn at some other x would slip past a single probe.
        for (int x = 0; x < ScreenWidth; ++x) {
            EXPECT_NE(Pixel(x, 225), ScoreLabelColour);
            EXPECT_NE(Pixel(x, 225), HiScoreLabelColour);
        }
        EXPECT_EQ(GlyphAt(241, 225), -1);
    }
}

TEST_F(Hud, PanelShowsTimeLeftAndSpecialShots) {
    game.timeLimit = 300;
    game.areaFrames = 61 * 60 + 59;
    game.specialShots = 3;
    Draw();
    // 61 whole seconds have passed and the 59 spare frames do not count yet: 300 - 61 = 239.
    EXPECT_EQ(DigitsAt(304, 216, 3), (std::vector<int>{2, 3, 9}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GlyphAt(201 + 8 * i, 217), 11);
    EXPECT_EQ(GlyphAt(225, 217), -1);
    // 400 seconds are past the limit of 300, and the display stops at 0 instead of going negative.
    game.areaFrames = 400 * 60;
    Draw();
    EXPECT_EQ(DigitsAt(304, 216, 3), (std::vector<int>{0, 0, 0}));
}

} // namespace
