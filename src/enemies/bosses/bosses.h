// The boss entries (26..32) of the enemy behaviour table.
#pragma once

#include "game/body.h"

// UpdateEnemies reaches these through the table once per frame for a living boss; the early bosses
// keep their progress in the Enemy itself.
void HoppingBoss(const EnemyType& row, Enemy& boss);
void CeilingRunnerBoss(const EnemyType& row, Enemy& boss);
void BurrowingBoss(const EnemyType& row, Enemy& boss);
void StompingBoss(const EnemyType& row, Enemy& boss);
void TeleportingBoss(const EnemyType& row, Enemy& boss);
void FinalBossFirstForm(const EnemyType& row, Enemy& boss);
void FinalBossSecondForm(const EnemyType& row, Enemy& boss);
