// Per-frame enemy update and the enemy behaviour table.
// Enemies and effects are one layer and call each other through their public headers: the
// table's boss entries live in effects/bosses.h, a defeat starts an explosion and drops an item
// bolt, and the bosses and bolts use the enemy steps and DefeatEnemy.
#pragma once

#include <array>

#include "game/body.h"

using EnemyBehaviour = void (*)(const EnemyType&, Enemy&);
constexpr int EnemyBehaviourCount = 33;
extern const std::array<EnemyBehaviour, EnemyBehaviourCount> enemyBehaviours;

void UpdateEnemies();
