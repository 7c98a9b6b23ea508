#include "shell/scenes.h"

float shakeOffset;

void StartPlay(int32_t) {}
int32_t AreaMusicSlot() {
    return 1;
}
float ComputeShakeOffset(int32_t) {
    return 0.0f;
}
void UpdateTitle() {}
void UpdateStageIntro() {}
void UpdatePlay() {}
void UpdateMiss() {}
void UpdatePause() {}
void UpdateAreaExit() {}
void UpdateStageResult() {}
void UpdateGameOver() {}
void UpdateFinalResult() {}
void UpdateEnding() {}
void UpdatePracticeSelect() {}
void UpdateSaveReplay() {}
