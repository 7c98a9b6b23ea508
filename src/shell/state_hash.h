// The reset and the hash of every mutable game table (they cover exactly the same tables).
#pragma once

#include <cstdint>

// Sets every record of the game (the play-through, the pools, the map, input, HUD state...)
// back to its start-of-program zero state. For tests and tools.
void ResetAllGameState();

// FNV-1a 64 over every mutable game-state table, field by field (never padding; references
// to bodies hashed as pool and slot). Not the replay file's name nor the key masks: two
// playbacks of one replay hash the same wherever the file lies and whatever keys are set.
uint64_t StateHash();
