// The rules of a play-through: modes, the Play frame's decisions, lives and continues,
// bonuses, clocks, music changes and the scenes between stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "effects/explosions.h"
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/pools.h"
#include "player/player.h"
#include "scene_support.h"
#include "shell/entry.h"
#include "shell/menus.h"
#include "shell/replay.h"
#include "shell/scenes.h"
#include "world/camera.h"
#include "world/map.h"

using namespace scene_test;
using testsupport::ReadLines;

namespace {

constexpr int32_t SolidTile = 100;

class Scenes : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        musicSlot.fill(-1);
        soundEffect.fill(-1);
        ASSERT_TRUE(UseHeadless(HeadlessConfig{}));
        DefaultKeys();
        LoadHeroPictures(); // the hero's size row; the pictures themselves are absent
        fs::create_directories("save");
        QuietArea();
    }
    void TearDown() override {
        ResetAllGameState();
        ResetKitForTests();
    }

    // An area of 40 columns with a floor at row 12, the hero standing on it and plenty of
    // time: a Play frame in it changes nothing that the tests look at.
    static void QuietArea() {
        for (int r = 0; r < MapRows; ++r) {
            for (int c = 0; c < MapColumns; ++c) {
                tileMap.tiles[r][c] = r >= 12 ? SolidTile : EmptyCell;
                tileMap.objects[r][c] = EmptyCell;
            }
        }
        tileMap.width = 40;
        game.stage = 1;
        game.area = 1;
        game.areaDirection = 2;
        game.timeLimit = 300;
        player = Body{};
        PlayerReset(player);
        player.x = 100;
        player.y = 160;
    }

    // Music stand-ins: silent tracks of a minute in slots 1..4.
    static void LoadStandInMusic() {
        for (int slot = 1; slot <= 4; ++slot) {
            const std::string name = "m" + std::to_string(slot) + ".wav";
            WriteSilentWav(name, 60000);
            musicSlot[slot] = LoadSound(name.c_str(), 3);
        }
    }
    static std::vector<int> Playing() {
        std::vector<int> slots;
        for (int slot = 1; slot <= 4; ++slot)
            if (IsSoundPlaying(musicSlot[slot]) == 1) slots.push_back(slot);
        return slots;
    }

    // One loop pass of the program, running the handler of the scene set: the pad script
    // moves on by one line.
    static void Pass() { RunLoopPass(); }

    TempFolder folder;
};

TEST_F(Scenes, StartPlaySetsUpEachMode) {
    struct Case {
        int32_t mode, start;
        int32_t lives, stage, area, shots;
    };
    for (const Case& c : {Case{0, 1, 3, 1, 1, 2}, Case{0, 4, 3, 1, 1, 2}, Case{4, 4, 99, 4, 1, 2},
                          Case{7, 1, 1, 1, 3, 5}}) {
        SCOPED_TRACE(c.mode);
        game.mode = c.mode;
        game.bossGaugeKind = 2;
        game.stageCleared = 1;
        game.clearWait = 9;
        game.areaFrames = game.stageFrames = game.sceneTimer = 9;
        game.stageDamage = game.totalDamage = game.misses = 9;
        game.continues = game.replayFrame = 9;
        game.shownLife = 12;
        score = shakeTimer = 9;
        portraitNo = portraitTimer = 4;
        player.life = 3;
        StartPlay(c.start);
        EXPECT_EQ(game.lives, c.lives);
        EXPECT_EQ(game.stage, c.stage);
        EXPECT_EQ(game.area, c.area);
        EXPECT_EQ(game.specialShots, c.shots);
        EXPECT_EQ(player.life, 16);
        for (int64_t v :
             {int64_t{game.bossGaugeKind}, int64_t{game.stageCleared}, int64_t{game.clearWait},
              int64_t{game.areaFrames}, int64_t{game.stageFrames}, int64_t{game.sceneTimer},
              int64_t{game.stageDamage}, int64_t{game.totalDamage}, int64_t{game.misses},
              int64_t{game.continues}, int64_t{game.replayFrame}, int64_t{score},
              int64_t{shakeTimer}, int64_t{portraitNo}, int64_t{portraitTimer},
              int64_t{game.shownLife}}) {
            EXPECT_EQ(v, 0);
        }
    }
}

TEST_F(Scenes, StartPlayDrawsAndAppliesASeedUnlessAReplayIsPlaying) {
    SeedRandom(777);
    StartPlay(1);
    EXPECT_GE(game.replaySeed, 0);
    EXPECT_LE(game.replaySeed, 10000);
    std::vector<int> after, expected;
    for (int i = 0; i < 5; ++i) after.push_back(Random(1000000));
    SeedRandom(static_cast<uint32_t>(game.replaySeed));
    for (int i = 0; i < 5; ++i) expected.push_back(Random(1000000));
    EXPECT_EQ(after, expected);

    // During playback the file's seed stays in force.
    game.replayPlayback = 1;
    game.replaySeed = 1234;
    SeedRandom(55);
    StartPlay(1);
    EXPECT_EQ(game.replaySeed, 1234);
    after.clear();
    expected.clear();
    for (int i = 0; i < 5; ++i) after.push_back(Random(1000000));
    SeedRandom(55);
    for (int i = 0; i < 5; ++i) expected.push_back(Random(1000000));
    EXPECT_EQ(after, expected);
}

TEST_F(Scenes, AreaMusicSlotFollowsStageAndArea) {
    struct Case {
        int32_t stage, area, slot;
    };
    for (const Case& c :
         {Case{1, 1, 1}, Case{1, 2, 1}, Case{1, 3, 2}, Case{2, 9, 3}, Case{5, 10, 3}, Case{6, 1, 1},
          Case{6, 9, 1}, Case{6, 10, 1}, Case{6, 3, 2}}) {
        game.stage = c.stage;
        game.area = c.area;
        EXPECT_EQ(AreaMusicSlot(), c.slot) << c.stage << "-" << c.area;
    }
}

TEST_F(Scenes, ShakeOffsetIsHalfTheTimerAndFlipsEveryFourth) {
    struct Case {
        int32_t timer;
        float offset;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{-4, 0.0f}, Case{1, 0.5f}, Case{3, 1.5f},
                          Case{4, -2.0f}, Case{5, 2.5f}, Case{8, -4.0f}, Case{30, 15.0f}}) {
        EXPECT_EQ(ComputeShakeOffset(c.timer), c.offset) << c.timer;
    }
    shakeTimer = 5;
    UpdatePlay();
    EXPECT_EQ(shakeTimer, 4);
    EXPECT_EQ(shakeOffset, -2.0f);
    // The frozen scenes show the shake as it stands.
    UpdatePause();
    EXPECT_EQ(shakeTimer, 4);
    EXPECT_EQ(shakeOffset, -2.0f);
}

TEST_F(Scenes, NextAreaTable) {
    struct Case {
        int32_t exitKind, from, to;
    };
    for (const Case& c :
         {Case{1, 1, 2}, Case{1, 2, 3}, Case{1, 3, 3}, Case{1, 9, 2}, Case{1, 10, 3}, Case{2, 1, 9},
          Case{2, 2, 10}, Case{2, 3, 10}, Case{2, 9, 10}, Case{2, 10, 10}}) {
        EXPECT_EQ(NextArea(static_cast<ExitKind>(c.exitKind), c.from), c.to)
            << c.exitKind << " from " << c.from;
    }
}

TEST_F(Scenes, PlayFrameAdvancesClocksAndRecordsInputWithoutPause) {
    UsePad({0x10 | 0x80 | 0x4000, 0x04});
    Scene = SceneId::Play;
    game.replayFrame = 7;
    game.frameCounter = 100;
    Pass();
    EXPECT_EQ(ReplayBuffer[7], ActionAttack);
    EXPECT_EQ(Scene, SceneId::Pause) << "Pause pressed";
    EXPECT_EQ(game.areaFrames, 1u);
    EXPECT_EQ(game.stageFrames, 1u);
    EXPECT_EQ(game.replayFrame, 8u);
    EXPECT_EQ(game.frameCounter, 101u);

    Scene = SceneId::Play;
    game.clocksStopped = 1;
    Pass();
    EXPECT_EQ(ReplayBuffer[8], ActionRight);
    EXPECT_EQ(Scene, SceneId::Play);
    EXPECT_EQ(game.areaFrames, 1u);
    EXPECT_EQ(game.stageFrames, 1u);
    EXPECT_EQ(game.replayFrame, 9u);
    EXPECT_EQ(game.frameCounter, 102u);

    // Past the buffer the play goes on unrecorded.
    game.replayFrame = ReplayCapacity;
    Pass();
    EXPECT_EQ(game.replayFrame, ReplayCapacity + 1);
}

// Newly pressed, in a Play frame, means not held in the previous Play frame as the replay
// records it: the menus between Play frames count for nothing (a playback never sees them).
// Only the live Pause key compares with the last reading of any scene.
TEST_F(Scenes, NewlyPressedComparesWithThePreviousPlayFrame) {
    struct Case {
        const char* what;
        int32_t beforePause, inMenu, onResume;
        bool attackPressed;
    };
    for (const Case& c : {Case{"held all through", 0x10, 0x10, 0x10, false},
                          Case{"pressed in the menu, held on resuming", 0, 0x10, 0x10, true},
                          Case{"let go in the menu, down again on resuming", 0x10, 0, 0x10, false},
                          Case{"pressed on resuming", 0, 0, 0x10, true}}) {
        SCOPED_TRACE(c.what);
        QuietArea();
        Scene = SceneId::Play;
        game.replayFrame = 5;
        // Pause pressed again in the menu chooses CONTINUE, delivered 31 passes later; the
        // menu's keys go down after that choice, and the Pause key stays down until play has
        // resumed.
        std::vector<int32_t> pad = {c.beforePause, c.beforePause | 0x80, c.beforePause,
                                    c.beforePause | 0x80};
        pad.insert(pad.end(), 31, c.inMenu | 0x80);
        pad.push_back(c.onResume | 0x80);
        UsePad(pad);
        for (size_t pass = 0; pass < pad.size(); ++pass) {
            RunLoopPass();
            if (pass + 2 < pad.size()) continue;
            EXPECT_EQ(Scene, SceneId::Play) << pass;
        }
        EXPECT_EQ(game.replayFrame, 8u);
        EXPECT_EQ(ReplayBuffer[7], c.onResume);
        EXPECT_EQ((input.pressed & ActionAttack) != 0, c.attackPressed);
        EXPECT_EQ(input.pressed & ActionPause, 0) << "held over the continue";
    }
    // The first frame of a play takes no action as newly pressed, the next ones do.
    QuietArea();
    StartPlay(1);
    Scene = SceneId::Play;
    UsePad({0x10, 0x10, 0, 0x10 | 0x20});
    std::vector<int32_t> pressed;
    for (int f = 0; f < 4; ++f) {
        ProcessWindowMessages();
        UpdatePlay();
        pressed.push_back(input.pressed);
    }
    EXPECT_EQ(pressed, (std::vector<int32_t>{0, 0, 0, ActionAttack | ActionJump}));
}

// The live Pause key is taken on the first Play frame of a play too, recording or playback,
// unless that frame leaves the play; the actions held with it still count for nothing.
TEST_F(Scenes, APausePressedOnTheFirstPlayFrameIsTaken) {
    struct Case {
        const char* what;
        uint8_t playback;
        bool atExit;
        SceneId after;
    };
    for (const Case& c :
         {Case{"recording", 0, false, SceneId::Pause}, Case{"playback", 1, false, SceneId::Pause},
          Case{"recording, on an area's exit", 0, true, SceneId::AreaExit}}) {
        SCOPED_TRACE(c.what);
        QuietArea();
        game.replayFrame = 0; // the first Play frame of a play
        game.replayPlayback = c.playback;
        game.replayLength = 100;
        ReplayBuffer.fill(0);
        ReplayBuffer[0] = 0x10;
        if (c.atExit) player.x = 40 * 16 - 18; // two pixels from the exit
        Scene = SceneId::Play;
        input.previous = 0; // the menu before had nothing down
        UsePad({0x10 | 0x80 | (c.atExit ? PadRight : 0)});
        Pass();
        EXPECT_EQ(game.replayFrame, 1u);
        EXPECT_EQ(input.pressed, ActionPause);
        EXPECT_EQ(Scene, c.after);
    }
}

TEST_F(Scenes, TimeRunningOutKillsTheHeroUnlessTheClocksHaveStopped) {
    game.timeLimit = 2;
    game.areaFrames = 118;
    UpdatePlay();
    EXPECT_EQ(Scene, SceneId::Title) << "1 s left";
    EXPECT_GT(player.life, 0);
    game.clocksStopped = 1;
    game.areaFrames = 119;
    for (int i = 0; i < 5; ++i) UpdatePlay();
    EXPECT_GT(player.life, 0);
    game.clocksStopped = 0;
    UpdatePlay();
    EXPECT_EQ(player.life, 0);
    EXPECT_EQ(Scene, SceneId::Miss);
}

TEST_F(Scenes, AreaExitFadesFor51FramesThenStartsTheNextArea) {
    LoadStandInMusic();
    player.x = 40 * 16 - 16;
    UpdatePlay();
    EXPECT_EQ(game.exitKind, ExitKind::AreaExit);
    EXPECT_EQ(Scene, SceneId::AreaExit);
    EXPECT_EQ(fadeLevel, 255);

    camera.camX = 200;
    lastSpawnColumn = 30;
    game.effectActive = 1;
    game.effectStep = 9;
    game.areaFrames = 500;
    game.clocksStopped = 1;
    int frames = 0;
    while (Scene == SceneId::AreaExit && frames < 100) {
        UpdateAreaExit();
        ++frames;
    }
    EXPECT_EQ(frames, 51);
    EXPECT_EQ(Scene, SceneId::Play);
    EXPECT_EQ(game.area, 2);
    EXPECT_EQ(camera.camX, 0);
    EXPECT_EQ(lastSpawnColumn, 0);
    EXPECT_EQ(game.effectActive, 0);
    EXPECT_EQ(game.effectStep, 0);
    EXPECT_EQ(game.areaFrames, 0u);
    EXPECT_EQ(game.clocksStopped, 1) << "an area change leaves the clocks alone";
    EXPECT_EQ(Playing(), std::vector<int>{1});
}

TEST_F(Scenes, LostLifeRestartsTheAreaOrEndsTheGame) {
    struct Case {
        int32_t mode, lives;
        int32_t livesAfter;
        SceneId next;
        int32_t scoreAfter;
    };
    for (const Case& c :
         {Case{0, 3, 2, SceneId::StageIntro, 500}, Case{0, 1, 0, SceneId::GameOver, 500},
          Case{2, 99, 99, SceneId::StageIntro, 0}, Case{7, 1, 0, SceneId::GameOver, 500}}) {
        SCOPED_TRACE(c.mode);
        game.mode = c.mode;
        game.lives = c.lives;
        game.misses = 1;
        game.specialShots = 0;
        game.areaFrames = 900;
        game.bossGaugeKind = 1;
        game.stageCleared = 1;
        game.sceneTimer = 0;
        game.menuPhase = 3;
        score = 500;
        player.life = 0;
        player.swordLevel = 1;
        Scene = SceneId::Miss;
        int frames = 0;
        while (Scene == SceneId::Miss && frames < 200) {
            UpdateMiss();
            ++frames;
        }
        EXPECT_EQ(frames, 71);
        EXPECT_EQ(game.stageCleared, 0);
        EXPECT_EQ(Scene, c.next);
        EXPECT_EQ(game.lives, c.livesAfter);
        EXPECT_EQ(game.misses, 2);
        EXPECT_EQ(player.swordLevel, 0);
        EXPECT_EQ(game.areaFrames, 0u);
        EXPECT_EQ(game.bossGaugeKind, 0);
        EXPECT_EQ(game.sceneTimer, 0u);
        EXPECT_EQ(score, c.scoreAfter);
        if (c.next == SceneId::StageIntro) {
            EXPECT_EQ(game.specialShots, 2);
            EXPECT_EQ(player.life, 16);
        } else {
            EXPECT_EQ(game.menuPhase, 0);
        }
    }
}

TEST_F(Scenes, MissTintsTheWorldRedAndStopsTheMusic) {
    LoadStandInMusic();
    PlayMusic(1, 1);
    game.sceneTimer = 0;
    UpdateMiss();
    EXPECT_EQ(Playing(), std::vector<int>{1});
    // The world's pictures are absent here: a white screen under the tint turns pure red.
    DrawFilledBox(0, 0, ScreenWidth, ScreenHeight, MakeColor(255, 255, 255), 1);
    UpdateMiss();
    EXPECT_TRUE(Playing().empty());
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        ASSERT_EQ(FramePixels()[i] & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Scenes, StageClearWaitsTwoSecondsThenCountsTheBonuses) {
    struct Case {
        uint32_t stageFrames;
        int32_t damage, misses;
        int32_t speed, avoid, live;
    };
    for (const Case& c : {Case{6000, 4, 1, 5000, 6000, 35000}, Case{6059, 0, 0, 5000, 8000, 40000},
                          Case{200 * 60, 16, 8, 0, 0, 0}, Case{250 * 60, 40, 12, 0, 0, 0}}) {
        SCOPED_TRACE(c.stageFrames);
        QuietArea();
        Scene = SceneId::Play;
        game.mode = 0;
        game.stageCleared = 1;
        game.clocksStopped = 1;
        game.sceneTimer = 0;
        game.stageFrames = c.stageFrames;
        game.stageDamage = c.damage;
        game.misses = c.misses;
        game.bossGaugeKind = 1;
        int frames = 0;
        while (Scene == SceneId::Play && frames < 300) {
            UpdatePlay();
            ++frames;
        }
        EXPECT_EQ(frames, 121);
        EXPECT_EQ(Scene, SceneId::StageResult);
        EXPECT_EQ(game.speedBonus, c.speed);
        EXPECT_EQ(game.avoidBonus, c.avoid);
        EXPECT_EQ(game.liveBonus, c.live);
        EXPECT_EQ(game.stageCleared, 0);
        EXPECT_EQ(game.clearWait, 0u);
        EXPECT_EQ(game.bossGaugeKind, 0);
        EXPECT_EQ(game.sceneTimer, 0u);
        EXPECT_EQ(game.menuPhase, 0);
    }
}

// A frame that ends the area or brings the stage result does not pause as well: a pause
// would swallow the change (the clear wait is over, the exit is behind), and the Play frame
// after it would be one the recording plays elsewhere.
TEST_F(Scenes, APauseOnTheFrameThatLeavesThePlayIsNotTaken) {
    LoadStandInMusic();
    Scene = SceneId::Play;
    game.stageCleared = 1;
    game.clocksStopped = 1;
    std::vector<int32_t> pad(120, 0);
    pad.push_back(0x80); // on the last frame of the clear wait
    UsePad(pad);
    int frames = 0;
    while (Scene == SceneId::Play && frames < 200) {
        Pass();
        ++frames;
    }
    EXPECT_EQ(frames, 121);
    EXPECT_EQ(Scene, SceneId::StageResult);
    EXPECT_EQ(game.speedBonus, 10000);

    QuietArea();
    Scene = SceneId::Play;
    player.x = 40 * 16 - 18; // two pixels from the exit
    UsePad({PadRight | 0x80});
    Pass();
    EXPECT_EQ(Scene, SceneId::AreaExit);
}

// A pause changes nothing a Play frame owns: enemies' hit protection does not run down, a chain
// explosion on a burst frame places nothing, a fixed object out of view is not taken off.
TEST_F(Scenes, APauseFreezesTheStage) {
    enemyTypes[2].hitClass = 3;
    enemyTypes[2].width = enemyTypes[2].height = 16;
    Body& guard = enemies[1];
    guard.kind = 2;
    guard.life = 9;
    guard.inUse = 1;
    guard.x = 160;
    guard.y = 176;
    guard.blink = 25;
    Body& fallen = enemies[2];
    fallen.kind = 25;
    fallen.inUse = 1;
    explosionPatterns[0].count = 20;
    SpawnExplosion(8, 200, 100, &fallen);
    explosions[0].life = 30;
    explosions[0].burst = 8;
    fixedObjects[0].kind = 33;
    fixedObjects[0].life = 1;
    fixedObjects[0].inUse = 1;
    fixedObjects[0].x = 900; // far right of the view
    game.stageCleared = 1;
    game.shownLife = player.life;
    Scene = SceneId::Pause;
    DrawWorld(player, game.frameCounter, 0.0f); // the camera as the last Play frame left it
    const uint64_t before = StateHash();
    for (int f = 0; f < 40; ++f) Pass();
    EXPECT_EQ(StateHash(), before);
    EXPECT_EQ(guard.blink, 25);
    EXPECT_EQ(explosions[0].burst, 8);
    EXPECT_EQ(fixedObjects[0].inUse, 1);
    EXPECT_EQ(Scene, SceneId::Pause);
}

// Paused anywhere in the two seconds after the boss's last explosion, even on their last frame,
// the stage result comes on the same Play frame as without the pause.
TEST_F(Scenes, PausingInTheClearWaitKeepsItsCount) {
    LoadStandInMusic();
    for (int pausedOn : {-1, 0, 1, 60, 119, 120}) {
        SCOPED_TRACE(pausedOn);
        QuietArea();
        Scene = SceneId::Play;
        game.stageCleared = 1;
        game.clearWait = 0;
        game.clocksStopped = 1;
        game.sceneTimer = 0;
        game.menuPhase = 0;
        game.menuCursor = 0;
        std::vector<int32_t> pad;
        if (pausedOn >= 0) {
            pad.assign(static_cast<size_t>(pausedOn), 0);
            pad.insert(pad.end(), {0x80, 0, 0x80});
        }
        UsePad(pad);
        int playFrames = 0;
        for (int pass = 0; pass < 400 && Scene != SceneId::StageResult; ++pass) {
            if (Scene == SceneId::Play) ++playFrames;
            RunLoopPass();
        }
        EXPECT_EQ(Scene, SceneId::StageResult);
        EXPECT_EQ(playFrames, 121);
    }
}

TEST_F(Scenes, BossRushGoesStraightToTheNextBossWithTheHerosLifeKept) {
    game.mode = 7;
    game.stage = 2;
    game.area = 3;
    game.stageCleared = 1;
    game.clearWait = 120;
    game.bossGaugeKind = 1;
    player.life = 7;
    player.facing = 1;
    player.hurtTimer = 5;
    player.safeTimer = 9;
    player.vy = 3;
    player.state = 2;
    UpdatePlay();
    EXPECT_EQ(Scene, SceneId::StageIntro);
    EXPECT_EQ(game.stage, 3);
    EXPECT_EQ(game.area, 3);
    EXPECT_EQ(game.stageCleared, 0);
    EXPECT_EQ(game.bossGaugeKind, 0);
    EXPECT_EQ(player.life, 7);
    EXPECT_EQ(player.facing, 2);
    EXPECT_EQ(player.hurtTimer, 0);
    EXPECT_EQ(player.safeTimer, 0);
    EXPECT_EQ(player.vy, 0.0f);
    EXPECT_EQ(player.state, 0);

    // After the sixth boss: the final result, the gauge left as it was.
    Scene = SceneId::Play;
    game.stage = 6;
    game.stageCleared = 1;
    game.clearWait = 120;
    game.bossGaugeKind = 3;
    UpdatePlay();
    EXPECT_EQ(Scene, SceneId::FinalResult);
    EXPECT_EQ(game.stage, 6);
    EXPECT_EQ(game.bossGaugeKind, 3);
}

TEST_F(Scenes, FinalBossSecondFormTakesOverSlotZero) {
    enemyTypes[31].life = 75;
    Body& boss = enemies[0];
    boss = Body{};
    boss.kind = 30;
    boss.inUse = 0; // its chain explosion freed the slot ten frames ago
    boss.x = 120;
    boss.y = 64;
    boss.phase = boss.guard = boss.noHarm = boss.blink = boss.frame = 3;
    boss.age = boss.delay = boss.aux = 3;
    boss.dir = 2;
    explosions[0] = Explosion{};
    explosions[0].kind = 8;
    explosions[0].life = 1;
    explosions[0].owner = RefTo(&boss);
    explosions[0].ownerKind = 30;
    tileMap.objects[0][0] = 0;
    LoadStandInMusic();
    PlayMusic(2, 1);

    UpdatePlay();
    EXPECT_EQ(boss.kind, 31);
    EXPECT_EQ(boss.life, 75);
    EXPECT_EQ(boss.inUse, 1);
    EXPECT_EQ(boss.dir, 1);
    EXPECT_EQ(boss.x, 120.0f);
    for (int32_t v : {boss.phase, boss.guard, boss.noHarm, boss.blink, boss.frame, boss.age,
                      boss.delay, boss.aux})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(game.bossGaugeKind, 3);
    EXPECT_EQ(tileMap.objects[0][0], EmptyCell);
    EXPECT_EQ(Playing(), std::vector<int>{3});
}

TEST_F(Scenes, PlaybackEndsOneFrameAfterTheRecording) {
    game.replayPlayback = 1;
    game.replayLength = 3;
    int frames = 0;
    while (Scene != SceneId::Quit && frames < 20) {
        Scene = SceneId::Play;
        UpdatePlay();
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(game.replayFrame, 4u);
}

TEST_F(Scenes, PauseContinueResumesTheAreaMusic) {
    LoadStandInMusic();
    struct Case {
        int32_t stage, area, gauge, slot;
    };
    for (const Case& c : {Case{1, 1, 0, 1}, Case{2, 3, 1, 2}, Case{6, 3, 3, 3}, Case{2, 9, 0, 3}}) {
        StopAllMusic();
        game.stage = c.stage;
        game.area = c.area;
        game.bossGaugeKind = c.gauge;
        game.menuPhase = 1;
        game.sceneTimer = 30;
        Scene = SceneId::Pause;
        UpdatePause();
        EXPECT_EQ(Scene, SceneId::Play);
        EXPECT_EQ(Playing(), std::vector<int>{c.slot}) << c.stage << "-" << c.area;
        EXPECT_EQ(game.menuPhase, 0);
    }
}

// Puts a menu one frame before it delivers `row` (phase: its blinking phase).
void ChooseRow(int row, uint32_t frames = 60, int32_t phase = 1) {
    game.menuPhase = phase;
    game.menuCursor = row - 1;
    game.sceneTimer = frames;
}

TEST_F(Scenes, PauseGiveUpSavesAndOffersTheReplayOnlyWithoutContinues) {
    struct Case {
        uint32_t continues, frames;
        uint8_t playback;
        SceneId next;
        bool saved;
    };
    for (const Case& c :
         {Case{0, 500, 0, SceneId::SaveReplay, true}, Case{2, 500, 0, SceneId::Title, true},
          Case{0, ReplayCapacity, 0, SceneId::Title, true},
          Case{0, ReplayCapacity - 1, 0, SceneId::SaveReplay, true},
          Case{0, 500, 1, SceneId::Quit, false}}) {
        fs::remove("save/save.dat");
        game.stage = 3;
        game.progress = 1;
        game.continues = c.continues;
        game.replayFrame = c.frames;
        game.replayPlayback = c.playback;
        hiScore = 4200;
        player.life = 9;
        ChooseRow(2, 30);
        UpdatePause();
        EXPECT_EQ(Scene, c.next);
        EXPECT_EQ(game.progress, 3);
        EXPECT_EQ(fs::exists("save/save.dat"), c.saved);
        if (c.saved) {
            EXPECT_EQ(ReadText("save/save.dat"), "4200\r\n3\r\n");
        }
        if (c.next == SceneId::Title) {
            EXPECT_EQ(player.life, 0);
        }
    }
}

TEST_F(Scenes, PauseRestartBeginsThePlayAgain) {
    game.mode = 5;
    game.stage = 5;
    game.area = 2;
    game.replayFrame = 900;
    player.life = 3;
    ChooseRow(3, 30);
    UpdatePause();
    EXPECT_EQ(Scene, SceneId::StageIntro);
    EXPECT_EQ(game.stage, 5);
    EXPECT_EQ(game.area, 1);
    EXPECT_EQ(game.replayFrame, 0u);
    EXPECT_EQ(player.life, 16);
}

TEST_F(Scenes, ContinueAndGiveUpAtTheGameOverScreen) {
    // Normal game: the same stage from its first area, a continue counted.
    game.mode = 0;
    game.stage = 4;
    game.area = 2;
    game.lives = 0;
    game.continues = 10000;
    score = 300;
    ChooseRow(1, 60, 2);
    UpdateGameOver();
    EXPECT_EQ(Scene, SceneId::StageIntro);
    EXPECT_EQ(game.stage, 4);
    EXPECT_EQ(game.area, 1);
    EXPECT_EQ(game.lives, 3);
    EXPECT_EQ(game.specialShots, 2);
    EXPECT_EQ(game.continues, 10000u);
    EXPECT_EQ(score, 0);

    // Boss rush: back to the first boss, no continue counted.
    game = GameState{};
    game.mode = 7;
    game.stage = 5;
    game.area = 3;
    ChooseRow(1, 60, 2);
    UpdateGameOver();
    EXPECT_EQ(game.stage, 1);
    EXPECT_EQ(game.area, 3);
    EXPECT_EQ(game.lives, 1);
    EXPECT_EQ(game.specialShots, 5);
    EXPECT_EQ(game.continues, 0u);

    struct Case {
        uint32_t continues;
        uint8_t playback;
        SceneId next;
    };
    for (const Case& c :
         {Case{0, 0, SceneId::SaveReplay}, Case{1, 0, SceneId::Quit}, Case{0, 1, SceneId::Quit}}) {
        fs::remove("save/save.dat");
        game = GameState{};
        game.stage = 3;
        game.continues = c.continues;
        game.replayPlayback = c.playback;
        hiScore = 77;
        ChooseRow(2, 60, 2);
        UpdateGameOver();
        EXPECT_EQ(Scene, c.next);
        EXPECT_EQ(ReadText("save/save.dat"), "77\r\n3\r\n") << "written even during playback";
    }
}

// Runs the stage result scene until it leaves, Attack held.
void FinishStageResult() {
    UsePad(std::vector<int32_t>(400, 0x10));
    Scene = SceneId::StageResult;
    for (int i = 0; i < 400 && Scene == SceneId::StageResult; ++i) RunLoopPass();
}

TEST_F(Scenes, StageResultLeadsToTheNextStageTheFinalResultOrTheEndOfAPractice) {
    game.mode = 0;
    game.stage = 2;
    game.area = 3;
    game.stageDamage = 5;
    game.totalDamage = 3;
    game.stageFrames = 999;
    player.life = 4;
    player.swordLevel = 1;
    player.facing = 1;
    FinishStageResult();
    EXPECT_EQ(Scene, SceneId::StageIntro);
    EXPECT_EQ(game.stage, 3);
    EXPECT_EQ(game.area, 1);
    EXPECT_EQ(game.totalDamage, 8);
    EXPECT_EQ(game.stageDamage, 0);
    EXPECT_EQ(game.stageFrames, 0u);
    EXPECT_EQ(player.life, 16);
    EXPECT_EQ(player.swordLevel, 1);
    EXPECT_EQ(player.facing, 2);

    game.stage = 6;
    FinishStageResult();
    EXPECT_EQ(Scene, SceneId::FinalResult);

    struct Case {
        uint32_t continues;
        uint8_t playback;
        SceneId next;
    };
    for (const Case& c :
         {Case{0, 0, SceneId::SaveReplay}, Case{3, 0, SceneId::Title}, Case{0, 1, SceneId::Quit}}) {
        game = GameState{};
        game.mode = 2;
        game.stage = 2;
        game.continues = c.continues;
        game.replayPlayback = c.playback;
        FinishStageResult();
        EXPECT_EQ(Scene, c.next);
        EXPECT_EQ(game.stage, 2);
    }
    EXPECT_FALSE(fs::exists("save/save.dat"));
}

TEST_F(Scenes, EndingRaisesProgressToSevenAndSaves) {
    game.progress = 6;
    hiScore = 123456;
    Scene = SceneId::Ending;
    int frames = 0;
    while (Scene == SceneId::Ending && frames < 300) {
        UpdateEnding();
        ++frames;
    }
    EXPECT_EQ(frames, 121);
    EXPECT_EQ(Scene, SceneId::SaveReplay);
    EXPECT_EQ(game.progress, 7);
    EXPECT_EQ(ReadText("save/save.dat"), "123456\r\n7\r\n");

    fs::remove("save/save.dat");
    game.replayPlayback = 1;
    Scene = SceneId::Ending;
    while (Scene == SceneId::Ending) UpdateEnding();
    EXPECT_EQ(Scene, SceneId::Quit);
    EXPECT_FALSE(fs::exists("save/save.dat"));
}

TEST_F(Scenes, TitleTurnsRowsIntoChoicesByProgress) {
    struct Case {
        int32_t progress;
        int row;
        SceneId next;
        int32_t mode;
    };
    for (const Case& c : {Case{0, 1, SceneId::StageIntro, 0}, Case{0, 2, SceneId::KeyConfig, -1},
                          Case{3, 2, SceneId::PracticeSelect, -1},
                          Case{3, 3, SceneId::KeyConfig, -1}, Case{7, 3, SceneId::StageIntro, 7},
                          Case{7, 4, SceneId::KeyConfig, -1}, Case{7, 1, SceneId::StageIntro, 0}}) {
        SCOPED_TRACE(c.progress * 10 + c.row);
        game = GameState{};
        game.mode = -1;
        game.progress = c.progress;
        Scene = SceneId::Title;
        ChooseRow(c.row);
        UpdateTitle();
        EXPECT_EQ(Scene, c.next);
        EXPECT_EQ(game.mode, c.mode);
        EXPECT_EQ(game.menuPhase, 0);
        if (c.next == SceneId::StageIntro) {
            EXPECT_EQ(game.lives, c.mode == 7 ? 1 : 3);
        }
    }
}

TEST_F(Scenes, PracticeChoiceStartsThatStageAndCancelReturnsToTheTitle) {
    game.progress = 4;
    ChooseRow(3);
    UpdatePracticeSelect();
    EXPECT_EQ(Scene, SceneId::StageIntro);
    EXPECT_EQ(game.mode, 3);
    EXPECT_EQ(game.stage, 3);
    EXPECT_EQ(game.lives, 99);

    Scene = SceneId::PracticeSelect;
    game.menuPhase = 0;
    game.menuCursor = 2;
    UsePad({0x20});
    Pass();
    EXPECT_EQ(Scene, SceneId::Title);
    EXPECT_EQ(game.menuCursor, 0);
}

TEST_F(Scenes, StageCardShowsFor61FramesThenTheAreaStarts) {
    LoadStandInMusic();
    game.stage = 2;
    game.area = 3;
    camera.camX = 99;
    lastSpawnColumn = 40;
    game.effectActive = 1;
    game.effectStep = 12;
    game.bossGaugeKind = 2;
    game.areaFrames = 77;
    game.clocksStopped = 1;
    enemies[0].life = 5;
    Scene = SceneId::StageIntro;
    UpdateStageIntro();
    EXPECT_EQ(camera.camX, 0);
    EXPECT_EQ(lastSpawnColumn, 0);
    EXPECT_EQ(game.effectActive, 0);
    EXPECT_EQ(game.effectStep, 0);
    EXPECT_EQ(game.bossGaugeKind, 0);
    EXPECT_EQ(game.areaFrames, 0u);
    EXPECT_EQ(enemies[0].life, 0);
    int frames = 1;
    while (Scene == SceneId::StageIntro && frames < 200) {
        UpdateStageIntro();
        ++frames;
    }
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(Scene, SceneId::Play);
    EXPECT_EQ(game.clocksStopped, 0);
    EXPECT_EQ(game.sceneTimer, 0u);
    EXPECT_EQ(Playing(), std::vector<int>{2});
}

TEST_F(Scenes, SaveReplayWritesOnlyWhenAsked) {
    game.replayFrame = 3;
    ChooseRow(2, 60, 2);
    player.life = 5;
    UpdateSaveReplay();
    EXPECT_EQ(Scene, SceneId::Title);
    EXPECT_EQ(player.life, 0);
    EXPECT_FALSE(fs::exists("0.rep"));

    Scene = SceneId::SaveReplay;
    ChooseRow(1, 60, 2);
    UpdateSaveReplay();
    EXPECT_EQ(Scene, SceneId::Title);
    EXPECT_TRUE(fs::exists("0.rep"));
}

} // namespace

// ---- Whole scenes through the built program, in a copy of a small game folder ----

namespace {

struct Segment {
    int32_t bits;
    int count;
};

// A pad script from segments of raw pad bits held for `count` passes.
std::string PadScript(const std::vector<Segment>& segments) {
    std::string text;
    char line[32];
    for (const Segment& s : segments) {
        std::snprintf(line, sizeof line, "%x*%d\n", static_cast<unsigned>(s.bits), s.count);
        text += line;
    }
    return text;
}

// The integer after "key": in a JSON line, or INT64_MIN when absent.
int64_t Field(const std::string& json, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const size_t at = json.find(tag);
    if (at == std::string::npos) return INT64_MIN;
    return std::strtoll(json.c_str() + at + tag.size(), nullptr, 10);
}

// The fixture game: a 40-column first area, a 20-column second one, and boss areas where the
// boss stands still and falls to one blow. Stage 2 has a first area and a boss area.
class SceneRuns : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy(fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/scenes/game", folder.Path(),
                 fs::copy_options::recursive);
        fs::create_directories("save");
    }

    // Runs the program headless in the folder; returns its summary line.
    std::string Run(const std::string& pad, const std::string& arguments) {
        WriteText("pad.txt", pad);
        status = testsupport::RunProgram(folder.Path(),
                                         "--headless --no-raster --pad pad.txt " + arguments)
                     .status;
        const std::vector<std::string> out = ReadLines("out.txt");
        return out.empty() ? std::string() : out.back();
    }
    void Progress(int32_t progress) {
        WriteText("save/save.dat", "0\r\n" + std::to_string(progress) + "\r\n");
    }

    int status = 0;
    TempFolder folder;
};

// Title to the start of Play: idle, GAME START, 61 frames of blinking, 61 of stage card.
const std::vector<Segment> GameStart = {{0, 1}, {0x10, 1}, {0, 122}};
// From the first Play frame: walk right through areas 1 and 2 into the boss area, then wait
// and strike once.
const std::vector<Segment> ToTheBossAndStrike = {{0x04, 429}, {0, 20}, {0x10, 1}};

std::vector<Segment> Join(std::initializer_list<std::vector<Segment>> parts) {
    std::vector<Segment> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(SceneRuns, TitleRowsFollowProgress) {
    struct Case {
        int32_t progress;
        int downs;
        int64_t scene, mode;
    };
    // After KEY CONFIG: OPTIONS (the title stays, scene 0) and QUIT (13); then round again.
    for (const Case& c : {Case{0, 1, 11, 0}, Case{0, 2, 0, 0}, Case{0, 3, 13, 0}, Case{0, 4, 1, 0},
                          Case{3, 1, 10, 0}, Case{3, 2, 11, 0}, Case{6, 5, 1, 0}, Case{7, 2, 1, 7},
                          Case{7, 3, 11, 0}, Case{7, 5, 13, 0}, Case{7, 6, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.progress) + " downs " + std::to_string(c.downs));
        Progress(c.progress);
        std::vector<Segment> pad = {{0, 1}};
        for (int i = 0; i < c.downs; ++i) pad.insert(pad.end(), {{PadDown, 1}, {0, 1}});
        pad.push_back({0x10, 1});
        const int confirmPass = 2 + 2 * c.downs;
        const std::string summary =
            Run(PadScript(pad), "--frames " + std::to_string(confirmPass + 61));
        EXPECT_EQ(Field(summary, "scene"), c.scene) << summary;
        EXPECT_EQ(Field(summary, "mode"), c.mode);
        // One pass earlier the choice has not arrived yet.
        const std::string before =
            Run(PadScript(pad), "--frames " + std::to_string(confirmPass + 60));
        EXPECT_EQ(Field(before, "scene"), 0) << before;
    }
}

TEST_F(SceneRuns, KeyConfigurationTakesEightNewKeysAndTheyWorkAtOnce) {
    const std::vector<int32_t> keys = {0x100, 0x200, 0x400, 0x800, 0x2000, 0x4000, 0x8000, 0x10000};
    std::vector<Segment> pad = {{0, 1}, {PadDown, 1}, {0, 1}, {0x10, 1}, {0, 70}};
    for (int32_t k : keys) pad.insert(pad.end(), {{k, 1}, {0, 1}});
    // Back on the title: the old Attack key does nothing, the new one starts a game.
    pad.insert(pad.end(), {{0, 5}, {0x10, 1}, {0, 70}, {0x2000, 1}});
    const int oldAttackPass = 4 + 70 + 16 + 5 + 1;
    const int newAttackPass = oldAttackPass + 71;

    std::string summary = Run(PadScript(pad), "--frames " + std::to_string(oldAttackPass + 65));
    EXPECT_EQ(Field(summary, "scene"), 0) << summary;
    EXPECT_EQ(ReadText("save/keycon.dat"),
              "256\r\n512\r\n1024\r\n2048\r\n8192\r\n16384\r\n32768\r\n65536\r\n");
    fs::remove("save/keycon.dat"); // the second run starts from the default keys again
    summary = Run(PadScript(pad), "--frames " + std::to_string(newAttackPass + 61));
    EXPECT_EQ(Field(summary, "scene"), 1) << summary;
}

TEST_F(SceneRuns, PracticeSelectCancelsAndStartsTheChosenStage) {
    Progress(3);
    const std::vector<Segment> pad = {
        {0, 1},        {PadDown, 1}, {0, 1},        {0x10, 1}, {0, 70},   // PRACTICE
        {PadRight, 1}, {0, 1},       {PadRight, 1}, {0, 1},    {0x20, 1}, // stage 3, cancel
        {0, 1},        {PadDown, 1}, {0, 1},        {0x10, 1}, {0, 70},   // PRACTICE again
        {PadRight, 1}, {0, 1},       {0x10, 1},     {0, 200}};            // stage 2
    std::string summary = Run(PadScript(pad), "--frames 80");
    EXPECT_EQ(Field(summary, "scene"), 0) << summary;
    summary = Run(PadScript(pad), "--frames 300");
    EXPECT_EQ(Field(summary, "scene"), 2) << summary;
    EXPECT_EQ(Field(summary, "mode"), 2);
    EXPECT_EQ(Field(summary, "stage"), 2);
    EXPECT_EQ(Field(summary, "lives"), 99);
}

TEST_F(SceneRuns, LostLivesGameOverContinueAndGiveUp) {
    // Standing still, the 12-second clock of area 1 runs out: 61 + 720 + 71 passes a life.
    const std::vector<Segment> pad = {{0, 1},    {0x10, 1},    {0, 2700}, {0x10, 1},  // continue
                                      {0, 2700}, {PadDown, 1}, {0, 1},    {0x10, 1}}; // give up
    const std::string summary = Run(PadScript(pad), "--trace trace.jsonl");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Field(summary, "scene"), 13) << summary;
    EXPECT_EQ(Field(summary, "continues"), 1);
    EXPECT_EQ(Field(summary, "lives"), 0);
    EXPECT_EQ(Field(summary, "progress"), 1);
    EXPECT_EQ(ReadText("save/save.dat"), "0\r\n1\r\n");
    EXPECT_FALSE(fs::exists("0.rep")) << "a game with a continue is not offered for saving";

    // Each life ends by time-out in area 1 and the area starts over with a fresh clock.
    std::vector<int64_t> livesAtDeath;
    int64_t lastAreaFrames = 0;
    for (const std::string& line : ReadLines("trace.jsonl")) {
        if (Field(line, "scene") == 3) {
            livesAtDeath.push_back(Field(line, "lives"));
            EXPECT_EQ(Field(line, "areaFrames"), 720);
            EXPECT_EQ(Field(line, "life"), 0);
        }
        if (Field(line, "areaFrames") < lastAreaFrames) {
            EXPECT_EQ(Field(line, "areaFrames"), 1);
        }
        lastAreaFrames = Field(line, "areaFrames");
    }
    EXPECT_EQ(livesAtDeath, (std::vector<int64_t>{3, 2, 1, 3, 2, 1}));
}

TEST_F(SceneRuns, GameOverGiveUpWithoutContinueOffersTheReplay) {
    const std::vector<Segment> pad = {{0, 1},       {0x10, 1}, {0, 2700}, {PadDown, 1},
                                      {0, 1},       {0x10, 1}, {0, 80},             // give up
                                      {PadDown, 1}, {0, 1},    {0x10, 1}, {0, 80}}; // end
    const std::string summary = Run(PadScript(pad), "--frames 2950");
    EXPECT_EQ(Field(summary, "scene"), 0) << summary;
    EXPECT_EQ(ReadText("save/save.dat"), "0\r\n1\r\n");
    EXPECT_FALSE(fs::exists("0.rep")) << "END chosen";
}

TEST_F(SceneRuns, StageClearCountsTheBonusesFasterWithAttackHeld) {
    // Attack held from the blow on, or released at once.
    const std::string held = PadScript(Join({GameStart, ToTheBossAndStrike, {{0x10, 600}}}));
    const std::string released = PadScript(Join({GameStart, ToTheBossAndStrike, {{0, 2000}}}));

    std::string fast = Run(held, "--frames 900 --trace trace.jsonl");
    std::string slow = Run(released, "--frames 900");
    EXPECT_EQ(Field(fast, "stage"), 2) << fast;
    EXPECT_EQ(Field(slow, "stage"), 1) << slow;
    EXPECT_EQ(Field(slow, "scene"), 6) << slow;

    // The boss fell to the blow, the clocks stopped, and 120 frames after its last explosion
    // the result screen came.
    int64_t defeatFrame = -1, resultFrame = -1, stoppedAt = -1;
    for (const std::string& line : ReadLines("trace.jsonl")) {
        if (defeatFrame < 0 && Field(line, "area") == 3 && Field(line, "bossLife") <= 0 &&
            Field(line, "score") > 0) {
            defeatFrame = Field(line, "frame");
            stoppedAt = Field(line, "areaFrames");
        }
        if (defeatFrame >= 0 && Field(line, "frame") > defeatFrame && Field(line, "stage") == 1) {
            EXPECT_EQ(Field(line, "areaFrames"), stoppedAt);
        }
        if (Field(line, "scene") == 6) resultFrame = Field(line, "frame");
    }
    ASSERT_GE(defeatFrame, 0);
    // A chain of four points lasts 4 x 10 / 4 + 10 = 20 frames, then the 120-frame wait.
    EXPECT_EQ(resultFrame - defeatFrame, 20 + 120);

    // Either way the same bonuses end up in the score.
    slow = Run(released, "--frames 2600");
    EXPECT_EQ(Field(slow, "stage"), 2) << slow;
    fast = Run(held, "--frames 1100");
    EXPECT_EQ(Field(fast, "score"), Field(slow, "score"));
    EXPECT_GT(Field(fast, "score"), 10000 + 16 * 500);
    EXPECT_EQ(Field(fast, "hiScore"), Field(fast, "score"));
}

TEST_F(SceneRuns, BossRushGoesFromBossToBossWithOneLife) {
    Progress(7);
    const std::vector<Segment> pad = {{0, 1},    {PadDown, 1}, {0, 1},  {PadDown, 1}, {0, 1},
                                      {0x10, 1}, {0, 122},     {0, 20}, {0x10, 1},    {0, 300}};
    const std::string summary = Run(PadScript(pad), "--frames 480 --trace trace.jsonl");
    EXPECT_EQ(Field(summary, "mode"), 7) << summary;
    EXPECT_EQ(Field(summary, "stage"), 2);
    EXPECT_EQ(Field(summary, "area"), 3);
    EXPECT_EQ(Field(summary, "lives"), 1);
    const std::vector<std::string> trace = ReadLines("trace.jsonl");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(Field(trace.front(), "area"), 3);
    EXPECT_EQ(Field(trace.front(), "bossLife"), 1);
    EXPECT_EQ(Field(trace.back(), "stage"), 2);
    EXPECT_EQ(Field(trace.back(), "bossLife"), 1) << "the second boss is in place";
}

TEST_F(SceneRuns, APlayThroughSavedAsAReplayPlaysBackFrameForFrame) {
    // Clear stage 1 with Attack held through the result, walk a little in stage 2, pause,
    // give up, save the replay, back to the title.
    const std::vector<Segment> pad = Join({GameStart,
                                           ToTheBossAndStrike,
                                           {{0x10, 600},
                                            {0, 10},
                                            {PadRight, 30},
                                            {0x80 | PadRight, 1},
                                            {0, 1},
                                            {PadDown, 1},
                                            {0, 1},
                                            {0x10, 1},
                                            {0, 45},
                                            {0x10, 1},
                                            {0, 80}}});
    const std::string summary = Run(PadScript(pad), "--frames 1500 --trace record.jsonl");
    EXPECT_EQ(Field(summary, "scene"), 0) << summary;
    EXPECT_EQ(ReadText("save/save.dat"), std::to_string(Field(summary, "hiScore")) + "\r\n2\r\n");
    const std::vector<std::string> recorded = ReadLines("record.jsonl");
    ASSERT_GT(recorded.size(), 600u);
    const uint32_t n = static_cast<uint32_t>(recorded.size());
    EXPECT_EQ(Field(recorded.back(), "scene"), 4) << "the last recorded frame opened the pause";

    // 0.rep: mode, seed and frame count on three lines, then one byte a frame.
    const std::string file = ReadText("0.rep");
    const size_t line1 = file.find('\n');
    const size_t line2 = file.find('\n', line1 + 1);
    const size_t line3 = file.find('\n', line2 + 1);
    ASSERT_NE(line3, std::string::npos);
    EXPECT_EQ(file.substr(0, line1), "0");
    const int64_t seed = std::strtoll(file.c_str() + line1 + 1, nullptr, 10);
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 10000);
    EXPECT_EQ(file.substr(line2 + 1, line3 - line2 - 1), std::to_string(n));
    EXPECT_EQ(file.size() - (line3 + 1), n);

    // Played back: the same frames, then one more, then the program ends by itself.
    const std::string played = Run("", "--trace playback.jsonl 0.rep");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Field(played, "scene"), 13) << played;
    EXPECT_EQ(Field(played, "playFrames"), n + 1);
    const std::vector<std::string> back = ReadLines("playback.jsonl");
    ASSERT_EQ(back.size(), n + 1);
    for (uint32_t i = 0; i + 1 < n; ++i) ASSERT_EQ(back[i], recorded[i]) << "frame " << i;
    // The recording paused on its last frame; the playback, with no live Pause, does not.
    std::string last = recorded[n - 1];
    last.replace(last.find("\"scene\":4"), 9, "\"scene\":2");
    EXPECT_EQ(back[n - 1], last);
    EXPECT_EQ(Field(back[n], "frame"), n);
    EXPECT_EQ(Field(back[n], "scene"), 13);

    // And again: the same summary, state hash included.
    const std::string again = Run("", "--trace playback2.jsonl 0.rep");
    EXPECT_EQ(again, played);
    EXPECT_EQ(ReadLines("playback2.jsonl"), back);
}

} // namespace

namespace {

// The Play frames of a trace with the scene after each frame left out: a frame that paused
// is the same Play frame as one that did not.
std::vector<std::string> PlayFrames(const std::vector<std::string>& trace) {
    std::vector<std::string> frames;
    for (std::string line : trace) {
        const size_t at = line.find("\"scene\":4,");
        if (at != std::string::npos) line.replace(at, 10, "\"scene\":2,");
        frames.push_back(line);
    }
    return frames;
}

int64_t Count(const std::vector<std::string>& trace, const std::string& text) {
    int64_t n = 0;
    for (const std::string& line : trace) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

// Pause on a Play frame holding `held`, let go, Pause again for CONTINUE, and hold `resume`
// through the 31 passes until play goes on.
std::vector<Segment> PauseAndResume(int32_t held, int32_t resume) {
    return {{held | 0x80, 1}, {0, 1}, {0x80, 1}, {resume, 31}};
}

// A play paused several times, resumed once with Jump and once with Attack pressed in the menu
// and held on, then given up and saved, plays back frame for frame; so does the replay watched
// with live pauses of its own.
TEST_F(SceneRuns, PausesNeverChangeAReplay) {
    const std::vector<Segment> pad =
        Join({GameStart,
              {{PadRight, 60}},
              PauseAndResume(PadRight, 0x20),
              {{0x20 | PadRight, 20}, {PadRight, 30}},
              PauseAndResume(0, 0x10),
              {{0x10, 10}, {PadRight, 40}},
              PauseAndResume(PadRight, 0),
              {{PadRight | 0x20, 15}, {0, 5}},
              {{0x80, 1}, {0, 1}, {PadDown, 1}, {0, 1}, {0x10, 1}, {0, 45}, {0x10, 1}, {0, 80}}});
    const std::string summary = Run(PadScript(pad), "--frames 800 --trace record.jsonl");
    EXPECT_EQ(Field(summary, "scene"), 0) << summary;
    const std::vector<std::string> recorded = ReadLines("record.jsonl");
    ASSERT_EQ(Count(recorded, "\"scene\":4,"), 4);
    // The first frame back from the first pause jumps, the one back from the second swings.
    std::vector<size_t> paused;
    for (size_t i = 0; i < recorded.size(); ++i)
        if (recorded[i].find("\"scene\":4,") != std::string::npos) paused.push_back(i);
    ASSERT_LT(paused[1] + 1, recorded.size());
    EXPECT_NE(recorded[paused[0] + 1].find("\"vy\":-4.75,"), std::string::npos)
        << recorded[paused[0] + 1];
    EXPECT_EQ(Field(recorded[paused[1] + 1], "attackTimer"), 27) << recorded[paused[1] + 1];
    ASSERT_TRUE(fs::exists("0.rep"));

    // Played back: the recorded Play frames, then the one that reads past the end.
    Run("", "--trace plain.jsonl 0.rep");
    const std::vector<std::string> plain = ReadLines("plain.jsonl");
    ASSERT_EQ(plain.size(), recorded.size() + 1);
    const std::vector<std::string> expected = PlayFrames(recorded);
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(plain[i], expected[i]) << "frame " << i;

    // Watched with two live pauses: the same Play frames.
    const std::vector<Segment> live =
        Join({{{0, 150}}, PauseAndResume(0, 0), {{0, 40}}, PauseAndResume(0, 0x20)});
    Run(PadScript(live), "--trace live.jsonl 0.rep");
    const std::vector<std::string> watched = ReadLines("live.jsonl");
    EXPECT_EQ(Count(watched, "\"scene\":4,"), 2);
    EXPECT_EQ(PlayFrames(watched), plain);
}

// A pad alone opens OPTIONS, lowers the music volume, goes BACK and QUITs: the volume is saved
// on a line of its own and lines 1 and 2 stay as the player wrote them.
TEST_F(SceneRuns, OptionsAndQuitWithAPadAlone) {
    WriteText("option.ini", "2 four times\r\n1\r\n");
    auto tap = [](int32_t bits) { return std::vector<Segment>{{bits, 1}, {0, 1}}; };
    std::vector<Segment> pad = {{0, 1}};
    auto add = [&pad](const std::vector<Segment>& more) {
        pad.insert(pad.end(), more.begin(), more.end());
    };
    add(tap(PadDown));
    add(tap(PadDown)); // OPTIONS (row 3 with progress 0)
    add({{0x10, 1}, {0, 62}});
    add(tap(PadDown));
    add(tap(PadDown)); // MUSIC
    add(tap(PadLeft));
    add(tap(PadLeft));
    add(tap(PadLeft));
    add(tap(PadDown));
    add(tap(PadDown));
    add(tap(PadDown)); // BACK
    add({{0x10, 1}, {0, 32}});
    const std::string back = PadScript(pad);
    std::string summary = Run(back, "--frames " + std::to_string(2 + 4 + 63 + 16 + 33));
    EXPECT_EQ(Field(summary, "scene"), 0) << "back on the title: " << summary;
    const std::vector<std::string> saved = ReadLines("option.ini");
    ASSERT_GE(saved.size(), 3u);
    EXPECT_EQ(saved[0], "2 four times\r");
    EXPECT_EQ(saved[1], "1\r");
    EXPECT_EQ(saved[2], "music=7\r");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), std::string("effects=10\r")), 1);

    // Then Up from GAME START to QUIT, which ends the program as Escape does.
    add(tap(PadUp));
    add({{0x10, 1}, {0, 100}});
    summary = Run(PadScript(pad), "--frames 2000");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Field(summary, "scene"), 13) << summary;
    EXPECT_LT(Field(summary, "passes"), 400);
}

// A high score made in a play that ends by Escape is in save.dat afterwards; a run that made
// none leaves the file as it was.
TEST_F(SceneRuns, EscapeKeepsARisenHighScore) {
    WriteText("save/save.dat", "0\n0\n");
    std::string summary = Run(PadScript(GameStart) + "esc\n", "--frames 500");
    EXPECT_EQ(ReadText("save/save.dat"), "0\n0\n") << "nothing rose: not written";

    const std::string pad =
        PadScript(Join({GameStart, ToTheBossAndStrike, {{0x10, 200}}})) + "esc\n";
    summary = Run(pad, "--frames 2000");
    EXPECT_EQ(status, 0);
    const int64_t high = Field(summary, "hiScore");
    ASSERT_GT(high, 0) << summary;
    EXPECT_EQ(Field(summary, "scene"), 6) << "ended on the stage result: " << summary;
    // The stage reached is kept as the last saved play left it: not raised by quitting.
    EXPECT_EQ(ReadText("save/save.dat"), std::to_string(high) + "\r\n0\r\n");
}

// Losing the window's focus in Play pauses as the pause key does, once per loss; with the
// setting off it does not.
TEST_F(SceneRuns, LosingFocusInPlayPauses) {
    const std::string pad =
        PadScript(Join({GameStart, {{PadRight, 30}}})) + "blur*40\n" + PadScript({{0, 10}});
    const int passes = 1 + 1 + 122 + 30 + 40 + 10;
    std::string summary = Run(pad, "--frames " + std::to_string(passes) + " --trace t.jsonl");
    EXPECT_EQ(Field(summary, "scene"), 4) << summary;
    const std::vector<std::string> trace = ReadLines("t.jsonl");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(Count(trace, "\"scene\":4,"), 1);

    WriteText("option.ini", "1\n0\nfocus-pause=0\n");
    summary = Run(pad, "--frames " + std::to_string(passes));
    EXPECT_EQ(Field(summary, "scene"), 2) << summary;
}

} // namespace
