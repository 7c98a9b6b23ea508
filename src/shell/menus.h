// Menus, result screens, stage card, boss portrait overlay and the status panel.
#pragma once

#include <cstdint>

struct Body;

extern int32_t lifeGaugeDelay;
extern int32_t shownBossGauge;
extern int32_t bossGaugeDelay;

void DrawDigits(int32_t value, int32_t digits, int32_t rightX, int32_t y);
// The glyph shown for a lives count: its digit, or the unlimited mark from 99 up.
int LivesGlyph(int32_t lives);
// Rows of the title menu up to KEY CONFIG (2, 3 or 4 by `progress`); OPTIONS and QUIT follow.
int TitleRowsToKeyConfig();
int TitleMenu();
// The options screen: 0 while open, 1 once BACK (or Jump) has been chosen. Every change is
// applied at once and kept in playerOptions; the caller saves them.
int OptionsMenu();
int PracticeMenu();
int PauseMenu();
int ContinueMenu();
int SaveReplayMenu();
int StageResultScreen();
int FinalResultScreen();
void DrawStageCard();
void DrawPortrait();
// While a replay plays back, its mark blinks in the top right corner (drawing only).
void DrawReplayMark();
void DrawHud(const Body& hero, const Body& boss);
