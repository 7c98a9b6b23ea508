// The body pools and type tables that every subsystem reads: the hero and his attack slots,
// the enemies (slot 0 the boss), bolts, map objects and fixed objects, and the rows that
// describe them. Each subsystem fills and moves its own pool; the others only look.
#pragma once

#include <array>
#include <cstdint>

#include "game/body.h"

constexpr int PoolSize = 50;
// What a spawner answers when its pool is full.
constexpr int32_t NoSlot = 50;
constexpr int EnemyTypeCapacity = 70;
constexpr int BoltTypeCapacity = 35;

// The hero's `state`.
constexpr int32_t HeroStanding = 0, HeroWalking = 1, HeroAirborne = 2, HeroCrouching = 3,
                  HeroClimbing = 4;

extern Body player;
extern TypeRow heroShape;
// Slot 0 the blade, slots 1..5 the shots of one volley.
extern std::array<Body, 6> attackSlots;

// Rows of data\tekidata.csv and data\boltdata.csv.
extern std::array<TypeRow, EnemyTypeCapacity> enemyTypes;
extern std::array<TypeRow, BoltTypeCapacity> boltTypes;
// Slot 0 holds the stage boss.
extern std::array<Body, PoolSize> enemies;
extern std::array<Body, PoolSize> bolts;
// Slots 1..49 are used.
extern std::array<Body, PoolSize> mapObjects;
extern std::array<Body, 5> fixedObjects;

// The pool and slot of a body (NoBody for none; PoolId::Outside for one in no pool), and back
// (nullptr for NoBody, Outside or a slot past its pool).
BodyRef RefTo(const Body* body);
Body* BodyAt(BodyRef ref);
