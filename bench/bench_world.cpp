// One play frame of the world: the hero's movement and the drawing of background and tiles,
// on a 100-column map drawn with solid-colour test pictures.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "../tests/fixtures/world/png_writer.h"
#include "game/actions.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/state_hash.h"
#include "world/camera.h"
#include "world/map.h"

namespace fs = std::filesystem;

namespace {

// A 100-column area: ground with gaps' worth of variety (conveyors, crumbling and animated
// tiles) so every drawing branch is taken.
void BuildWorld() {
    ResetAllGameState();
    ResetKitForTests();
    char pattern[] = "/tmp/grandulo-bench-world-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    fs::path dir = pattern;
    fs::create_directories(dir / "media");
    auto colour = [](int c, int x, int y) {
        return (x + y) % 7 == 0 ? 0xFF00FFu : 0x203040u + static_cast<uint32_t>(c) * 0x010101u;
    };
    testpng::WriteStrip((dir / "media/mapchip.png").string(), 16, 9, 16, 16, colour);
    testpng::WriteStrip((dir / "media/obj.png").string(), 12, 3, 16, 16, colour);
    testpng::WriteStrip((dir / "media/kblo.png").string(), 3, 1, 16, 16, colour);
    // Every picture the two loaders ask for, so none is reported missing.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "media/haikei" + std::to_string(i) + ".png";
        testpng::WriteStrip((dir / name).string(), 1, 1, 320, 240, colour);
    }
    testpng::WriteStrip((dir / "media/Brenmor.png").string(), 9, 2, 16, 28, colour);
    testpng::WriteStrip((dir / "media/sword.png").string(), 1, 3, 56, 16, colour);
    testpng::WriteStrip((dir / "media/pctama.png").string(), 1, 1, 16, 16, colour);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    LoadWorldPictures();
    LoadHeroPictures();
    fs::current_path(old);
    fs::remove_all(dir);

    tileMap.width = 100;
    tileMap.backgroundIndex = 0;
    for (int r = 0; r < MapRows; ++r)
        for (int c = 0; c < MapColumns; ++c) tileMap.tiles[r][c] = r >= 11 ? 100 : EmptyCell;
    for (int c = 0; c < 100; c += 5) tileMap.tiles[3][c] = 128 + c % 9;  // animated
    for (int c = 2; c < 100; c += 7) tileMap.tiles[6][c] = 400 + c % 60; // collapsing floor
    for (int c = 0; c < 100; ++c) tileMap.tiles[0][c] = c % 128;
    PlayerReset(player);
    player.x = 32;
    player.y = 144;
}

void BM_WorldFrame(benchmark::State& state) {
    BuildWorld();
    InputState in{};
    uint32_t clock = 0;
    int32_t dir = ActionRight;
    for (auto _ : state) {
        // The hero runs back and forth between x = 32 and x = 1500, short of the map's end at
        // 1600, so the run can go on for any number of iterations.
        if (player.x >= 1500) dir = ActionLeft;
        if (player.x <= 32) dir = ActionRight;
        // Must come before held is overwritten. pressed then holds only new keys: ActionRight on
        // the first frame, nothing on the second, and the new direction for one frame after a
        // turn.
        in.previous = in.held;
        in.held = dir;
        in.pressed = in.held & ~in.previous;
        UpdatePlayer(player, in);
        DrawWorld(player, clock++, 0.0f);
        benchmark::DoNotOptimize(FramePixels()[0]);
    }
}
BENCHMARK(BM_WorldFrame);

// The same back-and-forth run without drawing. previous and pressed stay zero here, so the hero
// sees a held direction but no fresh key press.
void BM_UpdatePlayer(benchmark::State& state) {
    BuildWorld();
    InputState in{};
    int32_t dir = ActionRight;
    for (auto _ : state) {
        if (player.x >= 1500) dir = ActionLeft;
        if (player.x <= 32) dir = ActionRight;
        in.held = dir;
        UpdatePlayer(player, in);
        benchmark::DoNotOptimize(player.x);
    }
}
BENCHMARK(BM_UpdatePlayer);

} // namespace
