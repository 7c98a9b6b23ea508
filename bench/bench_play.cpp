// One Play frame with full pools: 50 enemies, 50 bolts and 50 explosions, with and without
// the pixel work of drawing. The pools are put back between frames (outside the timing) so
// every measured frame is equally busy.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/bolts.h"
#include "effects/explosions.h"
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/actions.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/scenes.h"
#include "shell/state_hash.h"
#include "world/camera.h"
#include "world/map.h"

namespace {

namespace fs = std::filesystem;

struct Snapshot {
    std::array<Body, 50> enemies;
    std::array<Body, 50> bolts;
    std::array<Explosion, 50> explosions;
    std::array<Body, 6> attacks;
    Body hero;
    GameState game;
};

// A table row with its sizes, hit box and tile span (columns 10..15) as large as a 32-bit
// number says: the loader holds them in their ranges, so such a table costs what an ordinary
// one does.
std::string Huge(const std::string& row) {
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
    for (size_t column = 10; column <= 15 && column < fields.size(); ++column)
        fields[column] = "2147483647";
    std::string out = fields.empty() ? "" : fields[0];
    for (size_t f = 1; f < fields.size(); ++f) out += "," + fields[f];
    return out;
}

// A stage with a floor, the pictures and tables in a throw-away folder, and full pools.
// `hugeSpans` gives every row the largest sizes and tile spans a file can hold.
bool BuildBusyStage(Snapshot& snap, bool hugeSpans = false) {
    ResetKitForTests();
    ResetAllGameState();
    char pattern[] = "/tmp/grandulo_bench_play_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return false;
    const fs::path dir = pattern;
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    fs::create_directories("data");
    // The game's own pictures: every one the loaders ask for is there, and the stage draws
    // what the game draws.
    std::error_code linked;
    fs::create_directory_symlink(fs::path(GRANDULO_GAME_DIR) / "media", "media", linked);
    HeadlessConfig config;
    UseHeadless(config);
    SetTransparentColor(255, 0, 255);
    auto row = [hugeSpans](const std::string& r) { return (hugeSpans ? Huge(r) : r) + "\r\n"; };
    std::ofstream("data/tekidata.csv", std::ios::binary)
        << "1\r\nh\r\n"
        << row("walker,1,0,0,3,2,1000,0,0,1,16,16,14,14,1,1,0,0");
    // Rows with behaviours that keep working frame after frame: a lift, a curving shot, a
    // straight shot, a dropped item and a rolling bomb.
    std::ofstream("data/boltdata.csv", std::ios::binary)
        << "5\r\nh\r\n"
        << row("lift,18,0,0,0,0,1,0,0,0,16,16,16,16,1,1,0,0")
        << row("curve,11,0,1,1,1,1,0,0,1,16,16,8,8,1,1,0,0")
        << row("straight,2,0,2,1,1,1,0,0,1,16,16,8,8,1,1,0,0")
        << row("item,1,0,3,5,0,1,1,0,0,16,16,12,12,1,1,0,0")
        << row("bomb,22,0,4,1,2,1,0,0,4,16,16,12,12,1,1,0,0");
    std::ofstream("data/baku.dat", std::ios::binary) << "1\r\n4\r\n0,0\r\n8,0\r\n0,8\r\n8,8\r\n";
    const bool loaded = LoadHeroPictures() == 1 && LoadTypeTables() && LoadEffects();
    LoadWorldPictures();
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (!loaded) return false;

    tileMap.width = 60;
    for (auto& row : tileMap.tiles)
        for (auto& t : row) t = EmptyCell;
    for (auto& row : tileMap.objects)
        for (auto& t : row) t = EmptyCell;
    for (int r = 11; r < 15; ++r)
        for (int c = 0; c < 60; ++c) tileMap.tiles[r][c] = 100;
    PlayerReset(player);
    player.x = 300;
    player.y = 144;
    player.safeTimer = 1000000; // touched by everything, hurt by nothing
    game.timeLimit = 9999;
    game.specialShots = 5;
    Scene = SceneId::Play;
    for (int i = 0; i < 50; ++i) {
        Body& e = enemies[static_cast<size_t>(i)];
        e = Body{};
        e.kind = 0;
        e.life = 1000;
        e.inUse = 1;
        e.x = static_cast<float>(150 + (i * 7) % 300);
        e.y = 160;
        e.dir = i % 2 == 0 ? DirLeft : DirRight;
        SpawnBolt(i % 5, 150 + (i * 11) % 300, 40 + (i * 13) % 120, i % 2 == 0 ? DirLeft : DirRight,
                  i % 5 == 3 ? 0.25f : 1.5f, nullptr);
        SpawnExplosion(i % 6 + 1, static_cast<float>(150 + (i * 17) % 300),
                       static_cast<float>(30 + (i * 19) % 150), nullptr);
    }
    // A volley in flight.
    for (size_t k = 1; k < attackSlots.size(); ++k) {
        attackSlots[k].active = 1;
        attackSlots[k].shape = 2;
        attackSlots[k].x = 320;
        attackSlots[k].y = 150;
        attackSlots[k].angle = -1.0f + 0.5f * static_cast<float>(k - 1);
    }
    snap = {enemies, bolts, explosions, attackSlots, player, game};
    return true;
}

void Restore(const Snapshot& s) {
    enemies = s.enemies;
    bolts = s.bolts;
    explosions = s.explosions;
    attackSlots = s.attacks;
    player = s.hero;
    game = s.game;
    Scene = SceneId::Play;
}

void RunPlayFrames(benchmark::State& state, bool raster) {
    Snapshot snap{};
    if (!BuildBusyStage(snap)) {
        state.SkipWithError("stage did not load");
        return;
    }
    HeadlessConfig config;
    config.noRaster = !raster;
    UseHeadless(config);
    for (auto _ : state) {
        state.PauseTiming();
        Restore(snap);
        state.ResumeTiming();
        ClearScreen();
        UpdatePlay();
        benchmark::DoNotOptimize(FramePixels()[0]);
        benchmark::DoNotOptimize(bolts[0].x);
    }
    // What a measured frame left behind, to show it was as busy as intended.
    int liveEnemies = 0, liveBolts = 0, liveBlasts = 0;
    for (const Body& e : enemies) liveEnemies += e.life > 0;
    for (const Body& b : bolts) liveBolts += b.life > 0;
    for (const Explosion& e : explosions) liveBlasts += e.life > 0;
    state.counters["enemies"] = liveEnemies;
    state.counters["bolts"] = liveBolts;
    state.counters["explosions"] = liveBlasts;
    state.counters["scene"] = static_cast<double>(Scene);
    ResetAllGameState();
    ResetKitForTests();
}

// 3,000 Play frames from full pools, every row of both tables at its largest sizes and
// tile spans: one iteration is the time such a table costs a 3,000-frame run.
void BM_ThreeThousandFramesWithHugeRows(benchmark::State& state) {
    Snapshot snap{};
    if (!BuildBusyStage(snap, true)) {
        state.SkipWithError("stage did not load");
        return;
    }
    HeadlessConfig config;
    config.noRaster = true;
    UseHeadless(config);
    for (auto _ : state) {
        state.PauseTiming();
        Restore(snap);
        state.ResumeTiming();
        for (int frame = 0; frame < 3000 && Scene == SceneId::Play; ++frame) {
            ClearScreen();
            UpdatePlay();
        }
        benchmark::DoNotOptimize(enemies[0].x);
    }
    state.counters["tilesWide"] = enemyTypes[0].tilesWide;
    state.counters["playFrames"] = static_cast<double>(game.replayFrame - snap.game.replayFrame);
    ResetAllGameState();
    ResetKitForTests();
}
BENCHMARK(BM_ThreeThousandFramesWithHugeRows)->Unit(benchmark::kMillisecond);

void BM_PlayFrameLogic(benchmark::State& state) {
    RunPlayFrames(state, false);
}
BENCHMARK(BM_PlayFrameLogic);

void BM_PlayFrameWithDrawing(benchmark::State& state) {
    RunPlayFrames(state, true);
}
BENCHMARK(BM_PlayFrameWithDrawing);

} // namespace
