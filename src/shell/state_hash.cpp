#include "shell/game_state.h"

void ResetAllGameState() {}
uint64_t StateHash() {
    return 0;
}
