// The play-through record and the scene number shared by every subsystem.
#pragma once

#include <cstdint>

// The values are explicit so that inserting a scene does not renumber the others. Title has to
// stay 0, because the global Scene has no initialiser and starts there.
enum class SceneId : int32_t {
    Title = 0,
    StageIntro = 1,
    Play = 2,
    Miss = 3,
    Pause = 4,
    AreaExit = 5,
    StageResult = 6,
    GameOver = 7,
    FinalResult = 8,
    Ending = 9,
    PracticeSelect = 10,
    KeyConfig = 11,
    SaveReplay = 12,
    Quit = 13,
};

// Counts the terminating zero too, so a path can have at most 259 characters.
constexpr int ReplayPathSize = 260;

// Plain values without default initialisers: the global starts all zero, but a local one has
// undefined contents unless written as GameState{}. Assigning GameState{} to game clears it all,
// the replay path included.
struct GameState {
    int32_t lives;
    int32_t specialShots;
    int32_t stage;
    int32_t area;
    int32_t timeLimit;
    uint32_t areaFrames;
    uint32_t stageFrames;
    int32_t stageDamage;
    int32_t misses;
    int32_t areaDirection;
    int32_t startX;
    int32_t startY;
    int32_t speedBonus;
    int32_t avoidBonus;
    int32_t liveBonus;
    int32_t bossGaugeKind;
    uint8_t stageCleared;
    uint8_t effectActive;
    int32_t effectStep;
    int32_t menuPhase;
    int32_t menuCursor;
    uint32_t sceneTimer;
    int32_t exitKind;
    uint32_t frameCounter;
    uint32_t replayFrame;
    uint32_t replayLength;
    int32_t replaySeed;
    uint8_t replayPlayback;
    int32_t totalDamage;
    uint32_t continues;
    uint8_t clocksStopped;
    int32_t shownLife;
    int32_t mode;
    int32_t progress;
    char replayPath[ReplayPathSize];
    // Play frames of the two-second wait after the boss's last explosion.
    uint32_t clearWait;
};

extern GameState game;
extern SceneId Scene;
extern int32_t score;
extern int32_t hiScore;
extern int32_t shakeTimer;
extern int32_t fadeLevel;
