// A small test world for the enemy tests: an empty map, hand-made type rows, and a way to
// run frames of UpdateEnemies while catching the bolts the enemies fire.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effects/bolts.h"
#include "enemies/behaviours.h"
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "player/player.h"
#include "shell/state_hash.h"
#include "support.h"
#include "world/camera.h"
#include "world/map.h"

namespace enemytest {

constexpr int32_t SolidTile = 100;
constexpr int32_t NotEmptyTile = 79;

struct Shot {
    int frame;
    int32_t kind;
    float x;
    float y;
    int32_t dir;
    float param;
};

// Saves the fixed tables a test overwrites and gives every test the same empty world.
class World {
  public:
    void Begin(int32_t width = 64) {
        ResetAllGameState();
        savedTypes = enemyTypes;
        savedHero = heroShape;
        enemyTypes.fill(TypeRow{});
        heroShape = TypeRow{};
        heroShape.width = 16;
        heroShape.height = 32;
        heroShape.tilesWide = 1;
        heroShape.tilesHigh = 2;
        testsupport::EmptyMap(width);
        player.x = 5000.0f;
        player.y = 0.0f;
    }
    void End() {
        enemyTypes = savedTypes;
        heroShape = savedHero;
        ResetAllGameState();
    }

  private:
    std::array<TypeRow, EnemyTypeCapacity> savedTypes{};
    TypeRow savedHero{};
};

inline void FillTiles(int row, int c0, int c1, int32_t id) {
    for (int c = c0; c <= c1; ++c) tileMap.tiles[row][c] = id;
}

inline TypeRow& MakeType(int32_t kind, int32_t behaviour, int32_t width = 16, int32_t height = 16) {
    TypeRow& r = enemyTypes[kind];
    r = TypeRow{};
    r.behaviour = behaviour;
    r.life = 3;
    r.width = width;
    r.height = height;
    r.tilesWide = width / 16 > 0 ? width / 16 : 1;
    r.tilesHigh = height / 16 > 0 ? height / 16 : 1;
    return r;
}

// An enemy of a new type row running `behaviour` (the row number is the behaviour number),
// placed at (x, y).
inline Enemy& Place(int32_t behaviour, float x, float y, int32_t dir, int32_t width = 16,
                    int32_t height = 16) {
    MakeType(behaviour, behaviour, width, height);
    int slot = 0;
    while (slot < PoolSize && enemies[slot].inUse != 0) ++slot;
    SpawnEnemy(behaviour, 0, 0, dir, 0);
    Enemy& e = enemies[slot];
    e.x = x;
    e.y = y;
    return e;
}

// Collects the bolts fired since the last call (and frees their slots).
inline void TakeShots(int frame, std::vector<Shot>& out) {
    for (Bolt& b : bolts) {
        if (b.inUse == 0) continue;
        out.push_back({frame, b.kind, b.x, b.y, b.dir, b.param});
        b = Bolt{};
    }
}

// Runs frames 1..n of UpdateEnemies; the area clock is left alone.
inline std::vector<Shot> RunFrames(int n, int firstFrame = 1) {
    std::vector<Shot> shots;
    for (int f = firstFrame; f < firstFrame + n; ++f) {
        UpdateEnemies();
        TakeShots(f, shots);
    }
    return shots;
}

inline std::vector<int> FramesOf(const std::vector<Shot>& shots) {
    std::vector<int> frames;
    for (const Shot& s : shots) frames.push_back(s.frame);
    return frames;
}

} // namespace enemytest
