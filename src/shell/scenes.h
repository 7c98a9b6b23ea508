// The scene machine and the rules of a play-through.
#pragma once

#include <cstdint>

#include "game/game_state.h"

// This frame's vertical draw offset of the world (screen shake).
extern float shakeOffset;

void StartPlay(int32_t startStage);
int32_t AreaMusicSlot();
float ComputeShakeOffset(int32_t timer);
// The stage as Play and the frozen scenes show it. Frozen (pause, lost life, area change):
// blinking bodies stay visible and the drawing changes nothing.
void DrawStageWorld(bool frozen, bool withAttacks);
// What every area starts from: the camera at the origin, the spawner's scan from column 0,
// no stage effect, no boss gauge and the area clock at 0.
void ResetAreaStart();
// The area an exit leads to.
int32_t NextArea(ExitKind exitKind, int32_t area);

void UpdateTitle();
// True while the title shows the options screen (its OPTIONS row was chosen).
bool TitleOptionsOpen();
void UpdateStageIntro();
void UpdatePlay();
void UpdateMiss();
void UpdatePause();
void UpdateAreaExit();
void UpdateStageResult();
void UpdateGameOver();
void UpdateFinalResult();
void UpdateEnding();
void UpdatePracticeSelect();
void UpdateSaveReplay();
