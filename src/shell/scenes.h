// The scene machine and the rules of a play-through.
#pragma once

#include <cstdint>

// This frame's vertical draw offset of the world (screen shake).
extern float shakeOffset;

void StartPlay(int32_t startStage);
int32_t AreaMusicSlot();
float ComputeShakeOffset(int32_t timer);

void UpdateTitle();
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
