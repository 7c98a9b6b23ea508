// Small steps shared by the enemy and boss behaviours. Each works on one enemy slot and its
// type row; a behaviour calls the ones it needs, in its own order.
#pragma once

#include <cstdint>

#include "game/body.h"

// Falling speed: +0.25 per frame, never faster than 10.
constexpr float Gravity = 0.25f;
constexpr float MaxFallSpeed = 10.0f;

// The frame's vertical move: vy after gravity while airborne (phase 2), else 0.
float GravityStep(Enemy& e);
// Moves by (dx, dy) as far as the map allows; returns the CollideWithMap flags.
int MoveStep(const EnemyType& row, Enemy& e, float dx, float dy);
// Flag 1 or 2: a wall stopped the move.
bool WallHit(int flags);
// Airborne with speed -5.
void JumpStep(Enemy& e);
// The enemy's box lies within m pixels of the hero horizontally.
bool NearHero(const EnemyType& row, const Enemy& e, float m);
// -v facing left, +v facing right, 0 facing up or down.
float StepX(const Enemy& e, float v);
// -v facing left, +v any other way.
float StepAny(const Enemy& e, float v);
// frame = (counter / period) mod 2, then the counter advances.
void AnimateStep(Enemy& e, int32_t& counter, int32_t period);
// A bolt at the truncated position, owned by nobody.
void FireStep(int32_t kind, float bx, float by, int32_t dir, float param);
// While leaving: out of the contact tests, blinking, rising ever faster.
void LeaveStep(Enemy& e);
