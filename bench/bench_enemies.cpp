// UpdateEnemies with a full pool: 50 live enemies of every ordinary behaviour on a floor.
#include <benchmark/benchmark.h>

#include <array>

#include "effects/bolts.h"
#include "enemies/behaviours.h"
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "player/player.h"
#include "shell/state_hash.h"
#include "world/camera.h"
#include "world/map.h"

namespace {

// The pool after spawning, restored before every frame so the enemies keep acting on
// screen instead of walking away.
std::array<Body, 50> startPool;

void SetUpWorld() {
    ResetAllGameState();
    enemyTypes.fill(TypeRow{});
    tileMap.width = 40;
    for (auto& row : tileMap.tiles)
        for (auto& t : row) t = EmptyCell;
    for (auto& row : tileMap.objects)
        for (auto& t : row) t = EmptyCell;
    for (int r = 12; r < 15; ++r)
        for (int c = 0; c < 40; ++c) tileMap.tiles[r][c] = 100;
    for (int c = 4; c < 36; c += 7) tileMap.tiles[8][c] = 100;
    heroShape.width = 16;
    heroShape.tilesWide = 1;
    heroShape.tilesHigh = 2;
    player.x = 160.0f;
    player.y = 160.0f;
    camera.camX = 0;
    for (int k = 0; k < 25; ++k) {
        TypeRow& r = enemyTypes[static_cast<size_t>(k)];
        r.behaviour = k + 1;
        r.life = 3;
        r.width = 16;
        r.height = 32;
        r.tilesWide = 1;
        r.tilesHigh = 2;
    }
    for (int i = 0; i < 50; ++i) {
        const int type = i % 25;
        const int row = type >= 16 && type <= 19 ? 6 : 10; // fliers and crawlers higher up
        SpawnEnemy(type, row, 1 + (i * 7) % 18, i % 2 ? DirLeft : DirRight, 0);
    }
    startPool = enemies;
}

void BM_UpdateEnemies50(benchmark::State& state) {
    SetUpWorld();
    uint32_t frame = 0;
    for (auto _ : state) {
        enemies = startPool;
        bolts.fill(Body{});
        game.areaFrames = frame++;
        UpdateEnemies();
        benchmark::DoNotOptimize(enemies.data());
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_UpdateEnemies50);

// The same pool running on without being restored (enemies wander, some leave the view):
// a long stretch of play.
void BM_UpdateEnemies50Running(benchmark::State& state) {
    SetUpWorld();
    uint32_t frame = 0;
    for (auto _ : state) {
        if (frame % 600 == 0) enemies = startPool;
        bolts.fill(Body{});
        game.areaFrames = frame++;
        UpdateEnemies();
        benchmark::DoNotOptimize(enemies.data());
    }
}
BENCHMARK(BM_UpdateEnemies50Running);

// What the restoring costs by itself.
void BM_RestorePoolOnly(benchmark::State& state) {
    SetUpWorld();
    for (auto _ : state) {
        enemies = startPool;
        bolts.fill(Body{});
        benchmark::DoNotOptimize(enemies.data());
    }
}
BENCHMARK(BM_RestorePoolOnly);

} // namespace
