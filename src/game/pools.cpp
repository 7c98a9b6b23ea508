/*
 * Defines the pools and tables; static storage zeroes them, so no body starts with inUse set.
 */
#include "game/pools.h"

Body player;
TypeRow heroShape;
std::array<Body, 6> attackSlots;

std::array<TypeRow, EnemyTypeCapacity> enemyTypes;
std::array<TypeRow, BoltTypeCapacity> boltTypes;
std::array<Body, PoolSize> enemies;
std::array<Body, PoolSize> bolts;
std::array<Body, PoolSize> mapObjects;
std::array<Body, 5> fixedObjects;
