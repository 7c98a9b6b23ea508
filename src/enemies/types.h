// Type tables (tekidata.csv, boltdata.csv), their picture sets and the enemy pool.
#pragma once

#include <array>
#include <cstdint>

#include "world/body.h"

constexpr int EnemyTypeCapacity = 70;
constexpr int BoltTypeCapacity = 35;
constexpr int PoolSize = 50;

extern std::array<TypeRow, EnemyTypeCapacity> enemyTypes;
extern std::array<TypeRow, BoltTypeCapacity> boltTypes;
// Slot 0 holds the stage boss.
extern std::array<Body, PoolSize> enemies;

bool LoadTypeTables();

// The cell handles of enemy picture set 0..9 / bolt picture set 0..4 (nullptr outside).
const int* EnemyPictureSet(int set);
const int* BoltPictureSet(int set);
// Cells in the enemy or bolt picture set whose handles start at `pictures`; 0 for none or
// unknown.
int PictureSetCells(const int* pictures);
