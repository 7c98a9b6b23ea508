// Map-driven spawning of enemies, map objects and fixed objects, the stage boss, and the
// emptying of every pool at an area start.
#pragma once

#include <cstdint>

#include "game/body.h"

struct GameState;

extern int32_t lastSpawnColumn;

void ClearAllPools();
void SpawnFromMap(GameState& g, const Body& hero);
void SpawnEnemy(int32_t type, int32_t row, int32_t col, int32_t facing, uint8_t fromMap);
// A freshly placed enemy or boss: no fall speed, behaviour phase, guard, harm immunity, blink,
// frame, age, delay or aux.
void ClearEnemyRunState(Body& e);
void SpawnFixedObject(int32_t row, int32_t col, int32_t code);
void SpawnMapObjectsAhead(int32_t direction);
void SpawnAmbush();
void PlaceStageBoss(Body& slot, int32_t stage, GameState& g);
