// The Play frame and the three scenes that freeze the stage: Miss, Pause and AreaExit.
#include <algorithm>

#include "effects/bolts.h"
#include "effects/explosions.h"
#include "enemies/behaviours.h"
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
#include "shell/scenes.h"
#include "world/camera.h"
#include "world/map.h"

namespace {

// Serves both as the body's kind and as its index in enemyTypes.
constexpr int32_t FinalBossSecondForm = 31;

// The final boss's second form takes over slot 0 where the first form fell.
void BringInSecondForm() {
    StartBattleMusic();
    Body& boss = enemies[0];
    boss.kind = FinalBossSecondForm;
    boss.life = enemyTypes[FinalBossSecondForm].life;
    boss.inUse = 1;
    boss.dir = DirLeft;
    ClearEnemyRunState(boss);
    game.bossGaugeKind = GaugeLastForm;
    tileMap.objects[0][0] = EmptyCell;
}

// Tells UpdatePlay how to go on: after Waiting and SceneSet it finishes the frame, while FrameEnds
// makes it return at once. With SceneSet the pause check still runs but finds that Scene is no
// longer Play.
enum class ClearOutcome { Waiting, SceneSet, FrameEnds };

// Stage clear: a two-second wait after the boss's last explosion, then the result screen,
// or in boss rush straight on to the next boss. The wait counts Play frames on a counter of
// its own, which the menus' sceneTimer cannot disturb: a pause in it changes nothing.
ClearOutcome AdvanceStageClear() {
    if (game.clearWait < 120) {
        ++game.clearWait;
        return ClearOutcome::Waiting;
    }
    game.clearWait = 0;
    if (game.mode == ModeBossRush) {
        if (game.stage != LastStage) game.bossGaugeKind = GaugeNone;
        game.stageCleared = 0;
        game.menuPhase = 0;
        game.sceneTimer = 0;
        if (game.stage >= LastStage) {
            LoadMusicSlot(4, "music\\ST009.mp3");
            StartJingle();
            Scene = SceneId::FinalResult;
            return ClearOutcome::FrameEnds;
        }
        ++game.stage;
        game.area = AreaBoss;
        if (game.stage == LastStage) LoadMusicSlot(3, "music\\tw039.mp3");
        ResetHeroMotion(player);
        Scene = SceneId::StageIntro;
        return ClearOutcome::FrameEnds;
    }
    StartJingle();
    game.speedBonus =
        std::max<int32_t>(0, (200 - static_cast<int32_t>(game.stageFrames / 60)) * 50);
    game.avoidBonus = std::max<int32_t>(0, (16 - game.stageDamage) * 500);
    game.liveBonus = std::max<int32_t>(0, (8 - game.misses) * 5000);
    game.bossGaugeKind = GaugeNone;
    game.stageCleared = 0;
    game.menuPhase = 0;
    game.sceneTimer = 0;
    Scene = SceneId::StageResult;
    return ClearOutcome::SceneSet;
}

// Losing the window's focus pauses the play once, as the pause key does; it pauses again only
// after the focus has come back and gone again. A pause never changes a replay, so a playback
// pauses the same way; watched through the replay viewer, the viewer's own pause takes it.
bool focusPauseArmed = true;

bool FocusPauseDue() {
    if (WindowHasFocus() != 0) {
        focusPauseArmed = true;
        return false;
    }
    if (!playerOptions.pauseOnFocusLoss || !focusPauseArmed) return false;
    focusPauseArmed = false;
    return true;
}

// 1. Every pool moves, seeing the camera of the previous frame.
void MovePools() {
    UpdateMapObjects();
    UpdateEnemies();
    UpdateBolts();
}

// 2. The pad (or the replay's byte) becomes this frame's input; a recording keeps its byte.
void TakeInput() {
    CaptureInput(game.replayPlayback, game.replayFrame);
    if (game.replayPlayback != 1 && game.replayFrame < ReplayCapacity) {
        ReplayBuffer[game.replayFrame] = static_cast<uint8_t>(input.held & 0x7F);
    }
}

// 3. The hero, his shots and his sword.
void MoveHero() {
    UpdatePlayer(player, input);
    UpdateShots(player, input, game);
    UpdateSword(player, input);
}

// 4. The shaken stage, the portrait and the explosions; true when the final boss's first
// form has just gone.
bool DrawStage() {
    if (shakeTimer > 0) --shakeTimer;
    shakeOffset = ComputeShakeOffset(shakeTimer);
    DrawStageWorld(false, true);
    DrawPortrait();
    return UpdateExplosions(game, false, shakeOffset);
}

// 5. The score cap and the high score (a normal game's own), then the panel.
void DrawScores() {
    if (game.replayPlayback != 1 && game.mode == ModeNormal) {
        if (score > 999999) score = 999999;
        if (score > hiScore) hiScore = score;
    }
    DrawHud(player, enemies[0]);
}

// 6. What the map brings in, every contact of the frame, the crumbling rows.
void ResolveContacts() {
    SpawnFromMap(game, player);
    ResolveHits(player, game);
    RunCrumblingRow(game);
}

// 7. The clocks run unless a boss has fallen; the time limit ends the hero.
void AdvanceClocks() {
    if (game.clocksStopped == 0) {
        ++game.areaFrames;
        ++game.stageFrames;
    }
    ++game.replayFrame;
    ++game.frameCounter;
    if (static_cast<int64_t>(game.timeLimit) - game.areaFrames / 60 <= 0) player.life = 0;
}

// 8. Where the frame leads: a lost life, an area exit, the stage clear, the end of a
// playback, a pause.
void ChooseNextScene() {
    if (player.life <= 0) {
        Scene = SceneId::Miss;
        return;
    }

    game.exitKind = CheckAreaExit(game, player, input);
    if (game.exitKind != ExitKind::None) {
        Scene = SceneId::AreaExit;
        fadeLevel = 255;
    }

    if (game.stageCleared == 1) {
        if (AdvanceStageClear() == ClearOutcome::FrameEnds) return;
    } else if (game.replayPlayback == 1 && game.replayFrame > game.replayLength) {
        StopAllMusic();
        Scene = SceneId::Quit;
        return;
    }

    // A frame that has left the play (area change, stage result) does not pause as well: the
    // Play frame after the pause would be one that a playback without it never plays.
    if (Scene == SceneId::Play && ((input.pressed & ActionPause) != 0 || FocusPauseDue())) {
        PlaySound(SndBell03);
        StopAllMusic();
        Scene = SceneId::Pause;
    }
}

} // namespace

// The order of the steps is the game's behaviour.
void UpdatePlay() {
    MovePools();
    TakeInput();
    MoveHero();
    const bool firstFormGone = DrawStage();
    DrawScores();
    ResolveContacts();
    AdvanceClocks();
    if (firstFormGone) BringInSecondForm();
    ChooseNextScene();
}

void UpdateMiss() {
    game.stageCleared = 0;
    game.clearWait = 0;
    shakeOffset = ComputeShakeOffset(shakeTimer);
    DrawStageWorld(true, false);
    DrawHud(player, enemies[0]);
    SetBlend(BlendMultiply, 255);
    DrawFilledBox(0, 0, ScreenWidth, ScreenHeight, MakeColor(255, 0, 0), 1);
    SetBlend(BlendNone, 0);

    if (game.sceneTimer == 1) {
        StopAllMusic();
        PlaySound(SndByoro09);
    }
    if (game.sceneTimer < 70) {
        ++game.sceneTimer;
        return;
    }

    if (game.lives < UnlimitedLives) --game.lives;
    ++game.misses;
    player.swordLevel = 0;
    game.areaFrames = 0;
    game.sceneTimer = 0;
    game.bossGaugeKind = GaugeNone;
    if (IsPractice(game.mode)) score = 0;

    if (game.lives > 0) {
        game.specialShots = 2;
        PlayerReset(player);
        Scene = SceneId::StageIntro;
    } else {
        game.menuPhase = 0;
        game.sceneTimer = 0;
        Scene = SceneId::GameOver;
    }
}

void UpdatePause() {
    MapInput();
    shakeOffset = ComputeShakeOffset(shakeTimer);
    DrawStageWorld(true, true);
    UpdateExplosions(game, true, shakeOffset);
    DrawHud(player, enemies[0]);
    const int choice = PauseMenu();

    if (choice == 1) {
        game.menuPhase = 0;
        game.sceneTimer = 0;
        int32_t slot = AreaMusicSlot();
        if (game.area == AreaBoss && game.bossGaugeKind == GaugeLastForm) slot = 3;
        PlayMusic(slot, 0);
        Scene = SceneId::Play;
    } else if (choice == 2) {
        game.menuPhase = 0;
        game.progress = std::max(game.progress, game.stage);
        if (game.replayPlayback == 1) {
            Scene = SceneId::Quit;
            return;
        }
        WriteSaveData();
        if (game.continues > 0 || game.replayFrame >= ReplayCapacity) {
            player.life = 0;
            player.swordLevel = 0;
            Scene = SceneId::Title;
        } else {
            Scene = SceneId::SaveReplay;
        }
    } else if (choice == 3) {
        game.menuPhase = 0;
        StartPlay(game.mode);
        PlayerReset(player);
        Scene = SceneId::StageIntro;
    }
}

int32_t NextArea(ExitKind exitKind, int32_t area) {
    if (exitKind == ExitKind::SideDoor) return area == AreaFirst ? AreaSideFirst : AreaSideSecond;
    switch (area) {
    case AreaFirst: return AreaSecond;
    case AreaSecond: return AreaBoss;
    case AreaBoss: return AreaBoss;
    case AreaSideFirst: return AreaSecond;
    case AreaSideSecond: return AreaBoss;
    default: return area;
    }
}

void UpdateAreaExit() {
    shakeOffset = ComputeShakeOffset(shakeTimer);
    DrawStageWorld(true, true);
    DrawHud(player, enemies[0]);

    // 255 in steps of 5 gives 51 frames of darkening; the last one draws black and goes on to
    // change the area behind it.
    fadeLevel -= 5;
    const int grey = std::clamp(fadeLevel, 0, 255);
    SetBlend(BlendMultiply, 255);
    DrawFilledBox(0, 0, ScreenWidth, ScreenHeight, MakeColor(grey, grey, grey), 1);
    SetBlend(BlendNone, 0);
    if (fadeLevel > 0) return;

    ResetAreaStart();
    // Must come before the music and map calls, which depend on the new area. stageFrames is left
    // running, since the speed bonus covers the whole stage.
    game.area = NextArea(game.exitKind, game.area);

    PlayMusic(AreaMusicSlot(), 1);
    LoadStageMap(game);
    PlacePlayerAtStart(game);
    ClearAllPools();
    // After ClearAllPools, or the boss would be cleared with the other bodies.
    PlaceStageBoss(enemies[0], game.stage, game);
    Scene = SceneId::Play;
    game.areaFrames = 0;
}
