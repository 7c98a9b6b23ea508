// Small steps shared by the boss entries: portraits, shots and keeping a boss in its arena.
#pragma once

#include <cstdint>

#include "game/body.h"

// The arena is the first screen of the boss area.
constexpr float ArenaWidth = 320.0f;

// Shows boss portrait p for 100 frames.
void ShowPortrait(int32_t p);
// A fight's opening: the portrait on its first frame, then `wait` frames. True once it is
// over (the mode's counter is then back at 0).
bool Opening(Enemy& boss, int32_t portrait, int32_t wait);
// A bolt at the truncated position; owner may be null.
void FireBolt(int32_t kind, float x, float y, int32_t dir, float param, Body* owner);
// Limits x to 0 .. 320 - width; returns -1 when it was below, +1 when above, else 0.
int KeepInArena(const EnemyType& row, Enemy& boss);
