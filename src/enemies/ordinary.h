// The ordinary enemy behaviours (entries 1..25 of enemyBehaviours), by family.
#pragma once

#include "game/body.h"

// Walkers and jumpers (walkers.cpp).
void WalkHopAtWalls(const EnemyType& row, Enemy& e);
void PatrolLedges(const EnemyType& row, Enemy& e);
void RunAndLeap(const EnemyType& row, Enemy& e);
void WakeAndCharge(const EnemyType& row, Enemy& e);
void BounceForward(const EnemyType& row, Enemy& e);
void HopTowardHero(const EnemyType& row, Enemy& e);
void LeapAndThrow(const EnemyType& row, Enemy& e);
void SpringFromBelow(const EnemyType& row, Enemy& e);
void HomingJumper(const EnemyType& row, Enemy& e);
void ShieldPatrol(const EnemyType& row, Enemy& e);

// Gunners and fixed shooters (shooters.cpp).
void FireWhenLevel(const EnemyType& row, Enemy& e);
void GroundGunner(const EnemyType& row, Enemy& e);
// Shares its firing cycle with GroundGunner but makes no GravityStep or MoveStep, so it stays at
// the height where it was placed.
void FloatingGunner(const EnemyType& row, Enemy& e);
void AimedShooter(const EnemyType& row, Enemy& e);
void Dash(const EnemyType& row, Enemy& e);
void CreepAndThrow(const EnemyType& row, Enemy& e);
// The turrets and emitters fire by game.areaFrames instead of their own age, so two of the same
// kind in view shoot on the same frame.
void TurretSteady(const EnemyType& row, Enemy& e);
void TurretBurstShort(const EnemyType& row, Enemy& e);
void TurretBurstLong(const EnemyType& row, Enemy& e);
void EmitterLeft(const EnemyType& row, Enemy& e);
void EmitterRight(const EnemyType& row, Enemy& e);

// Fliers and crawlers (fliers.cpp).
void WaveFlyer(const EnemyType& row, Enemy& e);
void VolleyFlyer(const EnemyType& row, Enemy& e);
// Uses e.param as the distance since the last corner test: from 0, at 2 pixels a step, the eighth
// unblocked step reaches 16 and probes the tile.
void EdgeCrawler(const EnemyType& row, Enemy& e);
void EdgeCrawlerCoarse(const EnemyType& row, Enemy& e);
