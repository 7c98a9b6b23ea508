// The scenes after the stage: results, game over, the ending and the offer to save a replay.
#include <algorithm>

#include "game/actions.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/input.h"
#include "shell/menus.h"
#include "shell/replay.h"
#include "shell/scenes.h"

namespace {

// A finished play offers its replay only when it can be played back faithfully: no
// continue of a normal game, and short enough to fit the buffer.
SceneId AfterPlayEnds() {
    if (game.continues > 0 || game.replayFrame >= ReplayCapacity) return SceneId::Title;
    return SceneId::SaveReplay;
}

} // namespace

void UpdateStageResult() {
    MapInput();
    DrawHud(player, enemies[0]);
    // Zero means the result screen is still up; everything below runs once, on the frame it
    // finishes.
    if (StageResultScreen() == 0) return;

    StopAllMusic();
    // The stage's damage joins the total before it is cleared; the other way round it would be
    // lost.
    game.totalDamage += game.stageDamage;
    game.stageFrames = 0;
    game.stageDamage = 0;
    // UpdateStageIntro does its area reset only when it finds this timer at 0.
    game.sceneTimer = 0;

    if (IsPractice(game.mode)) {
        Scene = game.replayPlayback == 1 ? SceneId::Quit : AfterPlayEnds();
        return;
    }
    if (game.stage >= LastStage) {
        LoadMusicSlot(4, "music\\ST009.mp3");
        StartJingle();
        Scene = SceneId::FinalResult;
        return;
    }
    ++game.stage;
    game.area = AreaFirst;
    LoadStageMusic(game.stage);
    // UpdatePause resumes slot 3 in the boss area while the gauge is GaugeLastForm.
    if (game.stage == LastStage) LoadMusicSlot(3, "music\\tw039.mp3");
    player.life = 16;
    ResetHeroMotion(player);
    Scene = SceneId::StageIntro;
}

void UpdateGameOver() {
    MapInput();
    DrawHud(player, enemies[0]);
    const int choice = ContinueMenu();

    if (choice == 1) {
        game.menuPhase = 0;
        // Clamped before the increment below: 10000 becomes 9999 and then 10000 again, so the
        // count stops there.
        if (game.continues >= 10000) game.continues = 9999;
        // Boss rush starts over from the first stage's boss and leaves continues alone, so its
        // replay can still be offered; the other modes keep their stage and count the continue,
        // which rules the offer out.
        if (game.mode == ModeBossRush) {
            game.lives = 1;
            game.specialShots = 5;
            game.stage = FirstStage;
            game.area = AreaBoss;
        } else {
            ++game.continues;
            game.lives = 3;
            game.specialShots = 2;
            game.area = AreaFirst;
        }
        game.bossGaugeKind = GaugeNone;
        game.areaFrames = 0;
        score = 0;
        PlayerReset(player);
        Scene = SceneId::StageIntro;
    } else if (choice == 2) {
        game.menuPhase = 0;
        game.progress = std::max(game.progress, game.stage);
        WriteSaveData();
        // The test of AfterPlayEnds, except that a playback is ruled out too and a refusal quits
        // instead of going to the title.
        if (game.replayPlayback != 1 && game.continues == 0 && game.replayFrame < ReplayCapacity) {
            Scene = SceneId::SaveReplay;
        } else {
            Scene = SceneId::Quit;
        }
    }
}

void UpdateFinalResult() {
    MapInput();
    DrawHud(player, enemies[0]);
    if (FinalResultScreen() == 0) return;
    game.menuPhase = 0;
    game.sceneTimer = 0;
    Scene = SceneId::Ending;
}

void UpdateEnding() {
    DrawImage(128, 88, endingPic, 1);
    DrawHud(player, enemies[0]);
    // The timer counts from 0 to 120 over 120 frames; the frame after that moves on.
    if (game.sceneTimer < 120) {
        ++game.sceneTimer;
        return;
    }
    game.progress = std::max(game.progress, 7);
    game.sceneTimer = 0;
    LoadMusicSlot(4, "music\\st013.mp3");
    LoadMusicSlot(3, "music\\tw044.mp3");

    // A playback leaves before WriteSaveData and is not offered as a new replay.
    if (game.replayPlayback == 1) {
        Scene = SceneId::Quit;
        return;
    }
    WriteSaveData();
    Scene = AfterPlayEnds();
}

void UpdateSaveReplay() {
    DrawHud(player, enemies[0]);
    MapInput();
    const int choice = SaveReplayMenu();
    if (choice == 0) return;
    // Any other non-zero choice goes to the title with nothing written.
    if (choice == 1) {
        game.menuPhase = 0;
        WriteReplay();
    }
    Scene = SceneId::Title;
    player.life = 0;
    player.swordLevel = 0;
}
