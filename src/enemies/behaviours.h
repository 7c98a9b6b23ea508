// Per-frame enemy update and the enemy behaviour table.
#pragma once

#include <array>

#include "world/body.h"

using EnemyBehaviour = void (*)(const EnemyType&, Enemy&);
constexpr int EnemyBehaviourCount = 33;
extern const std::array<EnemyBehaviour, EnemyBehaviourCount> enemyBehaviours;

void UpdateEnemies();
