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

// game.stage runs from the first to the last stage.
constexpr int32_t FirstStage = 1, LastStage = 6;
// game.mode: a normal game, the practice of stage 1..6 (the mode is the stage), or the boss
// rush.
constexpr int32_t ModeNormal = 0, ModeBossRush = 7;
// game.lives from this many on never run down (practice); the panel shows the unlimited mark.
constexpr int32_t UnlimitedLives = 99;
constexpr bool IsPractice(int32_t mode) {
    return mode >= FirstStage && mode <= LastStage;
}
// game.progress: the furthest stage reached, or this once the game has been finished.
constexpr int32_t ProgressFinished = 7;
// game.area: the two areas of a stage, its boss area, and the two side areas (entered by a side
// door from area 1 or 2).
constexpr int32_t AreaFirst = 1, AreaSecond = 2, AreaBoss = 3, AreaSideFirst = 9,
                  AreaSideSecond = 10;
constexpr bool IsSideArea(int32_t area) {
    return area == AreaSideFirst || area == AreaSideSecond;
}
// game.areaDirection: which edge of the area is its exit (also the hero's first facing).
constexpr int32_t CrossedNeither = 0, CrossedLeftwards = 1, CrossedRightwards = 2;
// game.bossGaugeKind: no boss gauge (the panel shows the scores), three or two life points a
// unit, or the final boss's second form (1.25 units a life point, 60 units).
constexpr int32_t GaugeNone = 0, GaugeThirds = 1, GaugeHalves = 2, GaugeLastForm = 3;
// game.exitKind: what CheckAreaExit found on the last Play frame.
enum class ExitKind : int32_t { None = 0, AreaExit = 1, SideDoor = 2 };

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
    ExitKind exitKind;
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
