#include "enemies/spawn.h"

std::array<Body, 50> mapObjects;
std::array<Body, 5> fixedObjects;
int32_t lastSpawnColumn;

void ClearAllPools() {}
void SpawnFromMap(GameState&, const Body&) {}
void SpawnEnemy(int32_t, int32_t, int32_t, int32_t, uint8_t) {}
int32_t SpawnMapObject(int32_t, int32_t, int32_t) {
    return NoSlot;
}
void SpawnFixedObject(int32_t, int32_t, int32_t) {}
void SpawnMapObjectsAhead(int32_t) {}
void SpawnAmbush() {}
void PlaceStageBoss(Body&, int32_t, GameState&) {}
