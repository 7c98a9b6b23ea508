// Explosions, boss portraits and the scripted changes of the tile grid.
#pragma once

#include <array>
#include <cstdint>

#include "game/body.h"

struct GameState;

struct Explosion {
    float x;
    float y;
    int32_t kind;
    int32_t life;
    int32_t burst;
    BodyRef owner;
    // Chain explosions: the owner's kind when the chain began (its slot is freed before the
    // end, and may be taken by then).
    int32_t ownerKind;
};

constexpr int MaxPatternPoints = 30;
// A point's offset from the blast is held within this many pixels either way.
constexpr int32_t MaxPatternOffset = 1024;
struct ExplosionPattern {
    int32_t count;
    int32_t dx[MaxPatternPoints];
    int32_t dy[MaxPatternPoints];
};

extern std::array<Explosion, 50> explosions;
extern std::array<ExplosionPattern, 4> explosionPatterns;
extern std::array<int, 3> explosionPictures;
// Index 1..25; 0 unused.
extern std::array<int, 26> portraitPictures;
extern int32_t portraitNo;
extern int32_t portraitTimer;

bool LoadEffects();
void SpawnExplosion(int32_t kind, float x, float y, Body* owner);
// True on the frame the final boss's first form has finished exploding. Frozen (a pause) only
// draws: nothing bursts, counts down or sounds.
bool UpdateExplosions(GameState& g, bool frozen, float yOffset);
void RunCrumblingRow(GameState& g);
void BreachFloor();
