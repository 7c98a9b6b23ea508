#include "shell/menus.h"

int32_t lifeGaugeDelay;
int32_t shownBossGauge;
int32_t bossGaugeDelay;

void DrawDigits(int32_t, int32_t, int32_t, int32_t) {}
int TitleMenu() {
    return 0;
}
int PracticeMenu() {
    return 0;
}
int PauseMenu() {
    return 0;
}
int ContinueMenu() {
    return 0;
}
int SaveReplayMenu() {
    return 0;
}
int StageResultScreen() {
    return 0;
}
int FinalResultScreen() {
    return 0;
}
void DrawStageCard() {}
void DrawPortrait() {}
void DrawHud(const Body&, const Body&) {}
