// A whole hour of play verified headless, with and without the pixel work: the longest replay
// the game can record (216,000 play frames), made here from the committed stage 1 recording.
// It is a practice of stage 1 (lives never run out) whose input is the recording's first 3000
// frames over and over: the hero crosses the stage's areas and fights its boss again and
// again, and never ends the stage. Every run must play the whole hour and end in the same
// state, drawn or not.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/entry.h"
#include "shell/replay.h"
#include "shell/state_hash.h"
#include "shell/timeline.h"

namespace fs = std::filesystem;

namespace {

// The recording ends with the boss's defeat; the frames before it never end the stage.
constexpr size_t RepeatedFrames = 3000;
constexpr uint32_t HourFrames = ReplayCapacity - 1; // playback reads one byte past the length

// Removed when the benchmarks end.
struct ScratchFolder {
    fs::path path;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// The built game in a throw-away folder (with its own save folder, so it keeps its files to
// itself) and the hour's replay; an empty path when the game has not been built.
fs::path PrepareHour() {
    static ScratchFolder scratch;
    fs::path& folder = scratch.path;
    if (!folder.empty()) return folder;
    const fs::path game = fs::path(GRANDULO_GAME_DIR);
    std::ifstream in(fs::path(GRANDULO_SOURCE_DIR) / "tests" / "replays" / "stage1.rep",
                     std::ios::binary);
    const std::string recording((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    // Header: mode, seed, frame count, one line each.
    size_t first = recording.find('\n');
    size_t second = first == std::string::npos ? first : recording.find('\n', first + 1);
    size_t third = second == std::string::npos ? second : recording.find('\n', second + 1);
    if (!fs::exists(game / "data" / "map1-1.csv") || third == std::string::npos ||
        recording.size() < third + 1 + RepeatedFrames) {
        return {};
    }
    const std::string seed = recording.substr(first + 1, second - first - 1);
    const std::string inputs = recording.substr(third + 1, RepeatedFrames);

    folder = fs::temp_directory_path() / ("grandulo_bench_hour_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "save");
    for (const char* sub : {"data", "media", "sound", "music"}) {
        fs::copy(game / sub, folder / sub, fs::copy_options::recursive);
    }
    std::string frames;
    while (frames.size() < HourFrames) frames += inputs;
    frames.resize(HourFrames);
    std::ofstream(folder / "hour.rep", std::ios::binary) << "1\n"
                                                         << seed << "\n"
                                                         << HourFrames << "\n"
                                                         << frames;
    return folder;
}

// The game run from a fresh state with the command line `words`, its summary line sent
// nowhere; the program's exit status.
int GameMainQuietly(std::vector<std::string> words) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    const int nullOut = open("/dev/null", O_WRONLY);
    dup2(nullOut, STDOUT_FILENO);
    ResetAllGameState();
    ResetKitForTests();
    const int status = GameMain(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    close(nullOut);
    return status;
}

void ReplayHour(benchmark::State& state, bool raster) {
    static uint64_t firstHash = 0;
    const fs::path folder = PrepareHour();
    if (folder.empty()) {
        state.SkipWithError("the game and its maps are not built");
        return;
    }
    const fs::path home = fs::current_path();
    fs::current_path(folder);
    std::vector<std::string> words = {"grandulo", "--headless"};
    if (!raster) words.emplace_back("--no-raster");
    words.emplace_back("hour.rep");
    int64_t passes = 0;
    for (auto _ : state) {
        const int status = GameMainQuietly(words);
        passes = KitPasses();
        const uint64_t hash = StateHash();
        if (status != 0 || game.replayFrame != HourFrames + 1) {
            state.SkipWithError("the hour did not play to its end");
        } else if (firstHash != 0 && hash != firstHash) {
            state.SkipWithError("the hour ended in another state than the previous run");
        }
        if (firstHash == 0) firstHash = hash;
    }
    fs::current_path(home);
    state.counters["playFrames"] = static_cast<double>(game.replayFrame);
    state.counters["passes"] = static_cast<double>(passes);
}

void BM_ReplayHourDrawn(benchmark::State& state) {
    ReplayHour(state, true);
}
void BM_ReplayHourNoRaster(benchmark::State& state) {
    ReplayHour(state, false);
}

// Starts a headless playback of the hour through the viewer, held on its first pass: the
// timeline begun, its keyframes not yet made. False when the hour cannot be played.
bool BeginWatchingHour(const fs::path& folder, bool raster) {
    const fs::path home = fs::current_path();
    fs::current_path(folder);
    std::ofstream("hold.pad") << "hold\n";
    std::vector<std::string> words = {"grandulo", "--headless", "--frames", "1",
                                      "--pad",    "hold.pad",   "hour.rep"};
    if (!raster) words.insert(words.begin() + 2, "--no-raster");
    const int status = GameMainQuietly(words);
    fs::current_path(home);
    return status == 0 && timeline::Begun();
}

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The viewer's keyframes for the whole hour, made by its look-ahead (no drawing), and the
// memory they take.
void BM_HourKeyframes(benchmark::State& state) {
    const fs::path folder = PrepareHour();
    if (folder.empty() || !BeginWatchingHour(folder, false)) {
        state.SkipWithError("the game and its maps are not built");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        timeline::Extend(INT64_MAX, INT64_MAX);
        cpu = CpuSeconds() - start;
    }
    const timeline::Figures f = timeline::Measure();
    if (!timeline::Ended() || timeline::LastPlayFrame() != static_cast<int32_t>(HourFrames))
        state.SkipWithError("the look-ahead did not reach the hour's end");
    state.counters["cpuSeconds"] = cpu;
    state.counters["keyframes"] = static_cast<double>(f.keyframes);
    state.counters["keyframeMB"] = static_cast<double>(f.keyframeBytes) / (1 << 20);
    state.counters["tablesMB"] = static_cast<double>(f.tableBytes) / (1 << 20);
    state.counters["stateKB"] = static_cast<double>(f.stateBytes) / 1024;
}

// Seeks to Play frames all over the hour once its keyframes exist: restoring the keyframe
// before the frame, playing up to it undrawn and drawing it. The slowest seek is the figure.
void BM_HourSeek(benchmark::State& state) {
    const fs::path folder = PrepareHour();
    if (folder.empty() || !BeginWatchingHour(folder, true)) {
        state.SkipWithError("the game and its maps are not built");
        return;
    }
    timeline::Extend(INT64_MAX, INT64_MAX);
    std::mt19937 random(1);
    std::uniform_int_distribution<int32_t> frame(0, static_cast<int32_t>(HourFrames));
    double slowest = 0, total = 0;
    int64_t seeks = 0;
    const fs::path home = fs::current_path();
    fs::current_path(folder);
    for (auto _ : state) {
        const int32_t target = frame(random);
        const double start = CpuSeconds();
        timeline::Goto(timeline::PassOfPlayFrame(target), true, false);
        const double cpu = CpuSeconds() - start;
        slowest = std::max(slowest, cpu);
        total += cpu;
        ++seeks;
        if (game.replayFrame != static_cast<uint32_t>(target) + 1)
            state.SkipWithError("a seek landed on another frame");
    }
    fs::current_path(home);
    state.counters["slowestMs"] = slowest * 1000;
    state.counters["meanMs"] = seeks > 0 ? total / static_cast<double>(seeks) * 1000 : 0;
}

BENCHMARK(BM_HourKeyframes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HourSeek)->Unit(benchmark::kMillisecond)->Iterations(200);

// One run is the whole hour: no repeats needed to time it.
BENCHMARK(BM_ReplayHourNoRaster)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ReplayHourDrawn)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
