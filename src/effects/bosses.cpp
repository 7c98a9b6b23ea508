/*
 * Seven boss entries with empty bodies; a call leaves the enemy as it was and fires nothing.
 */
#include "effects/bosses.h"

void HoppingBoss(const EnemyType&, Enemy&) {}
void CeilingRunnerBoss(const EnemyType&, Enemy&) {}
void BurrowingBoss(const EnemyType&, Enemy&) {}
void StompingBoss(const EnemyType&, Enemy&) {}
void TeleportingBoss(const EnemyType&, Enemy&) {}
void FinalBossFirstForm(const EnemyType&, Enemy&) {}
void FinalBossSecondForm(const EnemyType&, Enemy&) {}
