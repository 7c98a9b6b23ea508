// Per-frame enemy update and the enemy behaviour table; the table's boss entries live in
// enemies/bosses/bosses.h.
#pragma once

#include <array>

#include "game/body.h"

using EnemyBehaviour = void (*)(const EnemyType&, Enemy&);
constexpr int EnemyBehaviourCount = 33;
extern const std::array<EnemyBehaviour, EnemyBehaviourCount> enemyBehaviours;

void UpdateEnemies();
