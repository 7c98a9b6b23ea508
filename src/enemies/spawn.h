// Map-driven spawning and the pools of map objects and fixed objects.
#pragma once

#include <array>
#include <cstdint>

#include "world/body.h"

struct GameState;

constexpr int32_t NoSlot = 50;

// Slots 1..49 are used.
extern std::array<Body, 50> mapObjects;
extern std::array<Body, 5> fixedObjects;
extern int32_t lastSpawnColumn;

void ClearAllPools();
void SpawnFromMap(GameState& g, const Body& hero);
void SpawnEnemy(int32_t type, int32_t row, int32_t col, int32_t facing, uint8_t fromMap);
// A freshly placed enemy or boss: no fall speed, behaviour phase, guard, harm immunity, blink,
// frame, age, delay or aux.
void ClearEnemyRunState(Body& e);
// Slot 1..49, or NoSlot when the pool is full.
int32_t SpawnMapObject(int32_t row, int32_t col, int32_t type);
void SpawnFixedObject(int32_t row, int32_t col, int32_t code);
void SpawnMapObjectsAhead(int32_t direction);
void SpawnAmbush();
void PlaceStageBoss(Body& slot, int32_t stage, GameState& g);
