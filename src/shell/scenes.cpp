// Start of a play-through, the title and practice choice, the stage card, and the world
// drawing shared by Play and the frozen scenes.
#include "shell/scenes.h"

#include "effects/bolts.h"
#include "effects/explosions.h"
#include "enemies/spawn.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/input.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/replay.h"
#include "world/camera.h"
#include "world/map.h"
#include "world/placed.h"

float shakeOffset;

namespace {
// The title shows the options screen instead of its menu.
bool optionsOpen = false;
} // namespace

bool TitleOptionsOpen() {
    return optionsOpen;
}

// Half the timer, turned negative on multiples of 4: 8 gives -4, 7 gives 3.5, 6 gives 3, 5 gives
// 2.5 and 4 gives -2, so the shake shrinks as the timer runs down.
float ComputeShakeOffset(int32_t timer) {
    if (timer <= 0) return 0.0f;
    const float offset = static_cast<float>(timer) * 0.5f;
    return timer % 4 == 0 ? -offset : offset;
}

int32_t AreaMusicSlot() {
    if (game.area == AreaBoss) return 2;
    // Tested before the side areas because the last stage loads another track into slot 3, the one
    // UpdatePause resumes for GaugeLastForm; a side area there stays on slot 1.
    if (game.stage == LastStage) return 1;
    if (IsSideArea(game.area)) return 3;
    return 1;
}

// Callers set shakeOffset first, since every layer but the bolts is drawn with it.
void DrawStageWorld(bool frozen, bool withAttacks) {
    DrawWorld(player, game.frameCounter, shakeOffset);
    DrawFixedObjects(shakeOffset, frozen);
    DrawMapObjects(shakeOffset);
    DrawEnemies(shakeOffset, frozen);
    DrawPlayer(player, shakeOffset, frozen);
    DrawBolts();
    if (withAttacks) DrawPlayerAttacks(player, shakeOffset);
}

// game.mode and game.replayPlayback must be set before the call: the mode picks the lives, shots
// and area, and the playback flag decides the seed. startStage counts only in practice; the other
// modes begin at FirstStage.
void StartPlay(int32_t startStage) {
    portraitTimer = 0;
    portraitNo = 0;
    game.shownLife = 0;
    PlayerReset(player);

    if (IsPractice(game.mode)) {
        game.lives = 99;
        game.stage = startStage;
        game.area = AreaFirst;
        game.specialShots = 2;
    } else {
        game.stage = FirstStage;
        if (game.mode == ModeBossRush) {
            game.lives = 1;
            game.specialShots = 5;
            game.area = AreaBoss;
        } else {
            game.lives = 3;
            game.specialShots = 2;
            game.area = AreaFirst;
        }
    }

    game.bossGaugeKind = GaugeNone;
    game.stageCleared = 0;
    game.clearWait = 0;
    game.areaFrames = 0;
    game.stageFrames = 0;
    game.sceneTimer = 0;
    game.stageDamage = 0;
    game.totalDamage = 0;
    game.misses = 0;
    game.continues = 0;
    game.replayFrame = 0;
    score = 0;
    shakeTimer = 0;

    // A replay being played was seeded from its file; a new play draws its own seed.
    if (game.replayPlayback != 1) {
        // The drawn number itself becomes the seed, so keeping it is enough to repeat the random
        // sequence from here.
        game.replaySeed = Random(10000);
        SeedRandom(static_cast<uint32_t>(game.replaySeed));
    }

    LoadStageMusic(game.stage);
    if (game.stage == LastStage) LoadMusicSlot(3, "music\\tw039.mp3");
}

namespace {

enum class TitleChoice { GameStart, Practice, BossRush, KeyConfig };

// The rows up to KEY CONFIG, as far as progress offers them.
TitleChoice TitleRow(int row) {
    using enum TitleChoice;
    // Rows count from 1, so row 1 gives index 0 and row 4 index 3; the mask keeps any other number
    // inside the table.
    if (game.progress >= ProgressFinished) {
        constexpr TitleChoice rows[] = {GameStart, Practice, BossRush, KeyConfig};
        return rows[(row - 1) & 3];
    }
    // Without the boss rush row, KEY CONFIG moves up to row 3, and without practice as well to row
    // 2.
    if (game.progress >= FirstStage) return row == 1 ? GameStart : row == 2 ? Practice : KeyConfig;
    return row == 1 ? GameStart : KeyConfig;
}

// Where a play starts here, mode and replayPlayback are set before StartPlay, which reads both.
// Practice leaves the mode to UpdatePracticeSelect.
void TakeTitleChoice(TitleChoice choice) {
    switch (choice) {
    case TitleChoice::GameStart:
        game.mode = ModeNormal;
        game.replayPlayback = 0;
        ReadKeyConfig();
        game.menuPhase = 0;
        StartPlay(FirstStage);
        Scene = SceneId::StageIntro;
        break;
    case TitleChoice::Practice:
        game.replayPlayback = 0;
        game.menuPhase = 0;
        Scene = SceneId::PracticeSelect;
        break;
    case TitleChoice::BossRush:
        game.mode = ModeBossRush;
        game.replayPlayback = 0;
        game.menuPhase = 0;
        StartPlay(FirstStage);
        Scene = SceneId::StageIntro;
        break;
    case TitleChoice::KeyConfig:
        game.menuPhase = 0;
        Scene = SceneId::KeyConfig;
        break;
    }
}

// A replay named on the command line plays at once; true when it does.
bool StartNamedReplay() {
    if (game.replayPlayback != 1) return false;
    game.menuPhase = 0;
    if (ReadReplay()) {
        StartPlay(game.mode);
        Scene = SceneId::StageIntro;
        return true;
    }
    // Cleared so that a replay that fails to read is tried only once; the title then carries on in
    // the same frame.
    game.replayPlayback = 0;
    return false;
}

} // namespace

void UpdateTitle() {
    if (StartNamedReplay()) return;

    MapInput();
    if (optionsOpen) {
        if (OptionsMenu() == 0) return;
        optionsOpen = false;
        WriteOptionsFile();
        return;
    }
    const int row = TitleMenu();
    if (row == 0) return;

    // OPTIONS and QUIT come after KEY CONFIG, whatever the rows before it.
    const int keyConfigRows = TitleRowsToKeyConfig();
    // With 4 rows up to KEY CONFIG, row 5 opens the options and row 6 quits.
    if (row == keyConfigRows + 1) {
        optionsOpen = true;
        return;
    }
    if (row == keyConfigRows + 2) {
        Scene = SceneId::Quit;
        return;
    }
    TakeTitleChoice(TitleRow(row));
}

void UpdatePracticeSelect() {
    MapInput();
    const int choice = PracticeMenu();
    if (choice == 0) return;
    if (choice == 7) {
        game.menuPhase = 0;
        game.menuCursor = 0;
        Scene = SceneId::Title;
        return;
    }
    game.menuPhase = 0;
    // The choice serves as both mode and first stage; the mode goes in first because StartPlay
    // asks IsPractice about it.
    game.mode = choice;
    StartPlay(choice);
    Scene = SceneId::StageIntro;
}

void ResetAreaStart() {
    camera.camX = 0;
    camera.camY = 0;
    lastSpawnColumn = 0;
    game.effectActive = 0;
    game.effectStep = 0;
    game.bossGaugeKind = GaugeNone;
    game.areaFrames = 0;
}

void UpdateStageIntro() {
    if (game.sceneTimer == 0) {
        ResetAreaStart();
        // DrawHud is handed this slot while the card shows, so a boss left from before must not
        // keep its life.
        enemies[0].life = 0;
    }
    DrawHud(player, enemies[0]);
    DrawStageCard();

    // The card shows for 60 frames as the timer goes from 0 to 60; the next frame draws it once
    // more and sets up the area.
    if (game.sceneTimer < 60) {
        ++game.sceneTimer;
        return;
    }
    game.sceneTimer = 0;
    PlayMusic(AreaMusicSlot(), 1);
    ClearAllPools();
    LoadStageMap(game);
    PlacePlayerAtStart(game);
    Scene = SceneId::Play;
    // Comes after ClearAllPools, which would otherwise clear the boss out of slot 0.
    PlaceStageBoss(enemies[0], game.stage, game);
    game.clocksStopped = 0;
}
