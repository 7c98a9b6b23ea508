// A copy of every mutable game table, for tools that search by trying inputs and going back.
#pragma once

#include <array>
#include <cstdint>

#include "effects/explosions.h"
#include "game/actions.h"
#include "game/body.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "world/camera.h"
#include "world/map.h"

// The tables the state hash covers, except the replay buffer (a search writes its bytes).
struct GameSnapshot {
    GameState game;
    SceneId scene;
    int32_t score, hiScore, shakeTimer, fadeLevel;
    InputState input;
    Body player;
    std::array<Body, 6> attackSlots;
    std::array<Body, 50> enemies, bolts, mapObjects;
    std::array<Body, 5> fixedObjects;
    std::array<Explosion, 50> explosions;
    TileMap tileMap;
    Camera camera;
    int32_t lastSpawnColumn, conveyorDrift, portraitNo, portraitTimer;
    int32_t lifeGaugeDelay, shownBossGauge, bossGaugeDelay;
    float shakeOffset;
    RandomSnapshot random;
};

void SaveGameSnapshot(GameSnapshot& s);
// Bodies point at other bodies (a bolt's owner, the hero's platform): the pools are restored
// in place, so those pointers stay valid.
void RestoreGameSnapshot(const GameSnapshot& s);
