// Bolts (projectiles, items, held weapons): spawning, the bolt behaviour table, which also
// moves the map objects, and their drawing. The pools are in game/pools.h.
#pragma once

#include <array>
#include <cstdint>

#include "game/body.h"

using BoltBehaviour = void (*)(const BoltType&, Bolt&);
constexpr int BoltBehaviourCount = 31;
extern const std::array<BoltBehaviour, BoltBehaviourCount> boltBehaviours;

// The slot taken, or -1 when the pool is full.
int SpawnBolt(int32_t kind, int32_t x, int32_t y, int32_t dir, float param, Body* owner);
void UpdateBolts();
void UpdateMapObjects();
void DrawBolts();
