// Whole headless runs of the program (start-up, then loop passes of title, stage card and play
// driven by a replay): loop passes per second, with and without pixel work.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/entry.h"
#include "shell/state_hash.h"

namespace fs = std::filesystem;

namespace {

constexpr int ReplayFrames = 3000;
constexpr const char* PassLimit = "2000";

// A long area with no edge exit, ground with steps, and a walker every ten columns.
std::string BenchMap() {
    constexpr int Width = 200;
    std::string text = std::to_string(Width) + "\r\n";
    for (int row = 0; row < 15; ++row) {
        for (int col = 0; col < Width; ++col) {
            bool ground = row >= 11 || (row == 10 && col % 23 > 18);
            text += (col > 0 ? "," : "") + std::to_string(ground ? 100 : 0);
        }
        text += "\r\n";
    }
    text += "-\r\n";
    for (int row = 0; row < 15; ++row) {
        for (int col = 0; col < Width; ++col) {
            int cell = 255;
            if (row == 0 && col >= 1 && col <= 5) {
                const int parameters[] = {0, 0, 999, 2, 9}; // no edge exit, 999 s
                cell = parameters[col - 1];
            } else if (row == 9 && col >= 20 && col % 10 == 0) {
                cell = (col / 10) % 2;
            }
            text += (col > 0 ? "," : "") + std::to_string(cell);
        }
        text += "\r\n";
    }
    return text;
}

// The built game folder when it has its maps; otherwise the small test folder with the built
// pictures and a long bench area. Copied, so that the runs' save files stay out of the
// player's folder.
fs::path PrepareFolder() {
    static fs::path folder;
    if (!folder.empty()) return folder;
    const fs::path game = fs::path(GRANDULO_GAME_DIR);
    const bool realMaps = fs::exists(game / "data" / "map1-1.csv");
    const fs::path source =
        realMaps ? game : fs::path(GRANDULO_SOURCE_DIR) / "tests" / "fixtures" / "runner" / "game";
    folder = fs::temp_directory_path() / ("grandulo_bench_loop_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::copy(source, folder, fs::copy_options::recursive);
    for (const char* sub : {"media", "sound", "music", "save"}) {
        fs::create_directories(folder / sub);
        if (!realMaps && fs::exists(game / sub)) {
            fs::copy(game / sub, folder / sub,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }
    fs::remove(folder / "grandulo");
    if (!realMaps) std::ofstream(folder / "data" / "map1-1.csv", std::ios::binary) << BenchMap();

    // Run right, jump now and then, swing the sword often.
    std::string replay = "0\n1234\n" + std::to_string(ReplayFrames) + "\n";
    for (int i = 0; i < ReplayFrames; ++i) {
        uint8_t bits = 0x02;
        if (i % 40 < 12) bits |= 0x20;
        if (i % 15 == 0) bits |= 0x10;
        replay.push_back(static_cast<char>(bits));
    }
    std::ofstream(folder / "bench.rep", std::ios::binary) << replay;
    return folder;
}

void HeadlessLoop(benchmark::State& state, bool raster) {
    const fs::path folder = PrepareFolder();
    const fs::path home = fs::current_path();
    fs::current_path(folder);
    std::vector<std::string> words = {"grandulo", "--headless", "--frames", PassLimit};
    if (!raster) words.emplace_back("--no-raster");
    words.emplace_back("bench.rep");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int64_t passes = 0;
    int64_t playFrames = 0;
    // The runs' summaries would drown the report.
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    const int nullOut = open("/dev/null", O_WRONLY);
    dup2(nullOut, STDOUT_FILENO);
    for (auto _ : state) {
        ResetAllGameState();
        ResetKitForTests();
        int status = GameMain(static_cast<int>(words.size()), argv.data());
        if (status != 0) state.SkipWithError("the run failed");
        passes += KitPasses();
        playFrames += game.replayFrame;
    }
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    close(nullOut);
    fs::current_path(home);
    state.counters["passes/s"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate);
    state.counters["playFrames/run"] = benchmark::Counter(static_cast<double>(playFrames) /
                                                          static_cast<double>(state.iterations()));
}

void BM_HeadlessLoop(benchmark::State& state) {
    HeadlessLoop(state, true);
}
void BM_HeadlessLoopNoRaster(benchmark::State& state) {
    HeadlessLoop(state, false);
}

BENCHMARK(BM_HeadlessLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessLoopNoRaster)->Unit(benchmark::kMillisecond);

} // namespace
