#include "enemies/types.h"

std::array<TypeRow, EnemyTypeCapacity> enemyTypes;
std::array<TypeRow, BoltTypeCapacity> boltTypes;
std::array<Body, PoolSize> enemies;

bool LoadTypeTables() {
    return true;
}
