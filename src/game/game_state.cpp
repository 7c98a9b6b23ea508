/*
 * Defines the shared game globals; all start at zero, so Scene begins as Title.
 */
#include "game/game_state.h"

GameState game;
SceneId Scene;
int32_t score;
int32_t hiScore;
int32_t shakeTimer;
int32_t fadeLevel;
