// soak: random play-throughs of the whole program, headless, each in a process of its own.
//
//   soak --game DIR [--runs N] [--frames F] [--seed S] [--jobs J] [--stuck P] [--out DIR]
//        [--no-raster] [--keep]
//
// Run k (seed S + k) gets a folder of its own under --out: the game's data, pictures, sounds
// and music linked from DIR, a save folder whose save.dat offers practice and the boss rush
// at random, and a random pad script: buttons held for random lengths, with pauses, menu
// choices (give up, restart, continue) and now and then any button at all. The program then
// runs exactly as `grandulo --headless --frames F --pad pad.txt` would in that folder (that
// command replays a failed run), watched after every loop pass.
//
// Reported: runs that crash, that print a sanitizer report, and runs whose scene and state
// (all of it but the input and the counters that only count frames) stay the same for P
// passes with a button held (default 10,000). A failed run's folder is kept; with --keep
// every folder is. The last line counts the runs that passed and failed; the exit status is
// 1 when any failed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/actions.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/entry.h"
#include "shell/state_hash.h"

namespace fs = std::filesystem;

namespace {

constexpr int StuckStatus = 77;

struct Options {
    fs::path game;
    fs::path out;
    int runs = 50;
    int64_t frames = 20000;
    uint32_t seed = 1;
    int jobs = 1;
    int64_t stuck = 10000;
    bool raster = true;
    bool keep = false;
};

// ---- The child: one play-through, watched pass by pass ----

struct Watch {
    int64_t stuckLimit = 0;
    uint64_t lastKey = 0;
    int64_t unchanged = 0; // passes with a button held since the state last changed
    uint32_t scenes = 0;   // bit per scene seen
    uint32_t modes = 0;    // bit per mode played
    int32_t furthestStage = 0;
    int64_t playPasses = 0;
};
Watch watch;

// The state with the input and the frame counters left out: what a run that goes on has to
// change sooner or later.
uint64_t StateKey() {
    const GameState savedGame = game;
    const InputState savedInput = input;
    game.frameCounter = 0;
    game.sceneTimer = 0;
    game.areaFrames = 0;
    game.stageFrames = 0;
    game.replayFrame = 0;
    input.held = input.previous = input.pressed = 0;
    const uint64_t key = StateHash() ^ static_cast<uint64_t>(Scene);
    game = savedGame;
    input = savedInput;
    return key;
}

void WriteWatchReport(const char* verdict) {
    std::FILE* f = std::fopen("watch.txt", "w");
    if (f == nullptr) return;
    std::fprintf(f, "%s %u %u %d %lld %lld\n", verdict, watch.scenes, watch.modes,
                 watch.furthestStage, static_cast<long long>(watch.playPasses),
                 static_cast<long long>(KitPasses()));
    std::fclose(f);
}

// The scene the last observed pass ended in.
SceneId observedScene = SceneId::Title;

void ObservePass() {
    // QUIT on the title would end the run early: a soak plays its whole length, so the choice
    // is taken back and the title shown again.
    if (Scene == SceneId::Quit && observedScene == SceneId::Title) Scene = SceneId::Title;
    observedScene = Scene;
    const auto scene = static_cast<int32_t>(Scene);
    if (scene >= 0 && scene < 32) watch.scenes |= 1u << scene;
    if (Scene == SceneId::Play && game.mode >= 0 && game.mode < 32) {
        ++watch.playPasses;
        watch.modes |= 1u << game.mode;
        if (game.stage > watch.furthestStage) watch.furthestStage = game.stage;
    }
    const uint64_t key = StateKey();
    if (key != watch.lastKey) {
        watch.lastKey = key;
        watch.unchanged = 0;
        return;
    }
    if (ReadPad() == 0) return;
    if (++watch.unchanged < watch.stuckLimit) return;
    std::fprintf(stderr,
                 "soak: scene %d and the state have not changed for %lld passes with a "
                 "button held (pass %lld)\n",
                 scene, static_cast<long long>(watch.unchanged),
                 static_cast<long long>(KitPasses()));
    WriteWatchReport("stuck");
    std::fflush(nullptr);
    _exit(StuckStatus);
}

// Raw pad bits (0x01 down, 0x02 left, 0x04 right, 0x08 up, 0x10 Z, 0x20 X, 0x40 C, 0x80 A
// and the buttons above): what a player holds, and for how long.
std::string RandomPadScript(std::mt19937& rng, int64_t passes) {
    struct Hold {
        int weight;
        int32_t bits; // -1: any buttons but Escape
        int shortest, longest;
    };
    static constexpr std::array<Hold, 14> holds = {{
        {26, 0x04, 4, 90}, // right
        {14, 0x24, 4, 30}, // right and jump
        {8, 0x14, 1, 12},  // right and sword
        {8, 0x10, 1, 6},   // sword (also confirms a menu choice)
        {5, 0x20, 1, 20},  // jump
        {4, 0x40, 1, 4},   // a shot
        {6, 0x02, 4, 60},  // left
        {3, 0x22, 4, 30},  // left and jump
        {5, 0x08, 2, 40},  // up: ladders, doors, the menu cursor
        {3, 0x01, 2, 30},  // down: crouch, ladders, the menu cursor
        {2, 0x80, 1, 2},   // pause
        {9, 0x00, 1, 60},  // nothing
        {4, -1, 1, 10},    // anything at all
        {3, 0x05, 2, 20},  // down and right
    }};
    int total = 0;
    for (const Hold& h : holds) total += h.weight;
    std::string script = "# soak pad script\n";
    for (int64_t pass = 0; pass < passes;) {
        int pick = std::uniform_int_distribution<int>(0, total - 1)(rng);
        const Hold* hold = &holds[0];
        for (const Hold& h : holds) {
            if (pick < h.weight) {
                hold = &h;
                break;
            }
            pick -= h.weight;
        }
        int32_t bits = hold->bits;
        if (bits < 0) bits = std::uniform_int_distribution<int32_t>(1, 0x3fff)(rng) & ~0x1000;
        int length = std::uniform_int_distribution<int>(hold->shortest, hold->longest)(rng);
        // Now and then a long hold: walking a whole screen, waiting out a boss.
        if (std::uniform_int_distribution<int>(0, 49)(rng) == 0) length *= 8;
        char line[32];
        std::snprintf(line, sizeof line, "%x*%d\n", static_cast<unsigned>(bits), length);
        script += line;
        pass += length;
    }
    return script;
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

[[noreturn]] void RunChild(const Options& o, uint32_t seed, const fs::path& folder) {
    std::mt19937 rng(seed);
    std::error_code error;
    fs::create_directories(folder / "save", error);
    for (const char* name : {"data", "media", "sound", "music"})
        fs::create_directory_symlink(o.game / name, folder / name, error);
    // Progress 0 (only a new game), 1..6 (practice) or 7 (the boss rush too).
    const int progress = std::uniform_int_distribution<int>(0, 7)(rng);
    const int hiScore = std::uniform_int_distribution<int>(0, 50000)(rng);
    WriteFile(folder / "save/save.dat",
              std::to_string(hiScore) + "\r\n" + std::to_string(progress) + "\r\n");
    WriteFile(folder / "pad.txt", RandomPadScript(rng, o.frames));
    if (chdir(folder.c_str()) != 0) _exit(2);
    std::fflush(nullptr);
    if (std::freopen("out.txt", "w", stdout) == nullptr) _exit(2);
    if (std::freopen("err.txt", "w", stderr) == nullptr) _exit(2);

    watch.stuckLimit = o.stuck;
    SetPassObserver(ObservePass);
    const std::string frames = std::to_string(o.frames);
    std::vector<std::string> args = {"grandulo", "--headless", "--frames",
                                     frames,     "--pad",      "pad.txt"};
    if (!o.raster) args.push_back("--no-raster");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = GameMain(static_cast<int>(args.size()), argv.data());
    WriteWatchReport("ended");
    std::fflush(nullptr);
    _exit(status);
}

// ---- The parent: runs the children, sorts out what happened ----

struct Outcome {
    int index = 0;
    uint32_t seed = 0;
    fs::path folder;
    std::string verdict; // empty: passed
    uint32_t scenes = 0, modes = 0;
    int32_t furthestStage = 0;
    uint64_t playFrames = 0;
    int64_t passes = 0;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Judge(Outcome& r, int status) {
    const std::string err = ReadAll(r.folder / "err.txt");
    std::istringstream watchText(ReadAll(r.folder / "watch.txt"));
    std::string word;
    long long play = 0, passes = 0;
    watchText >> word >> r.scenes >> r.modes >> r.furthestStage >> play >> passes;
    r.playFrames = static_cast<uint64_t>(play);
    r.passes = passes;
    const bool sanitizer = err.find("runtime error") != std::string::npos ||
                           err.find("ERROR: AddressSanitizer") != std::string::npos ||
                           err.find("ERROR: LeakSanitizer") != std::string::npos;
    if (WIFSIGNALED(status)) {
        r.verdict = "crash (signal " + std::to_string(WTERMSIG(status)) + ")";
    } else if (WEXITSTATUS(status) == StuckStatus) {
        r.verdict = "stuck";
    } else if (sanitizer) {
        r.verdict = "sanitizer report";
    } else if (WEXITSTATUS(status) != 0) {
        r.verdict = "crash (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    } else if (ReadAll(r.folder / "out.txt").find("\"stateHash\"") == std::string::npos) {
        r.verdict = "no summary";
    }
    if (!r.verdict.empty() && sanitizer && r.verdict != "sanitizer report")
        r.verdict += " with a sanitizer report";
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "soak: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (arg == "--no-raster") {
            o.raster = false;
        } else if (arg == "--keep") {
            o.keep = true;
        } else if (arg == "--game" || arg == "--out" || arg == "--runs" || arg == "--frames" ||
                   arg == "--seed" || arg == "--jobs" || arg == "--stuck") {
            if ((v = value(arg.c_str())) == nullptr) return false;
            char* end = nullptr;
            errno = 0;
            const long long n = std::strtoll(v, &end, 10);
            const bool number = errno == 0 && end != v && *end == '\0' && n >= 0;
            if (arg == "--game") {
                o.game = fs::absolute(v);
            } else if (arg == "--out") {
                o.out = fs::absolute(v);
            } else if (!number) {
                std::fprintf(stderr, "soak: %s needs a number, not %s\n", arg.c_str(), v);
                return false;
            } else if (arg == "--runs") {
                o.runs = static_cast<int>(n);
            } else if (arg == "--frames") {
                o.frames = n;
            } else if (arg == "--seed") {
                o.seed = static_cast<uint32_t>(n);
            } else if (arg == "--jobs") {
                o.jobs = n < 1 ? 1 : static_cast<int>(n);
            } else {
                o.stuck = n;
            }
        } else {
            std::fprintf(stderr, "soak: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    if (o.game.empty() || !fs::exists(o.game / "data")) {
        std::fprintf(stderr, "soak: --game must name a built game folder (with data/)\n");
        return false;
    }
    return true;
}

const char* const SceneNames[] = {
    "Title",    "StageIntro",  "Play",   "Miss",           "Pause",     "AreaExit",  "StageResult",
    "GameOver", "FinalResult", "Ending", "PracticeSelect", "KeyConfig", "SaveReplay"};

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) return 2;
    if (o.out.empty())
        o.out = fs::temp_directory_path() / ("grandulo-soak-" + std::to_string(getpid()));
    fs::create_directories(o.out);
    std::printf("soak: %d runs of %lld passes from seed %u, %d at a time, in %s\n", o.runs,
                static_cast<long long>(o.frames), o.seed, o.jobs, o.out.c_str());
    std::fflush(stdout);

    std::map<pid_t, Outcome> running;
    std::vector<Outcome> done;
    int next = 0;
    while (next < o.runs || !running.empty()) {
        while (next < o.runs && static_cast<int>(running.size()) < o.jobs) {
            Outcome r;
            r.index = next;
            r.seed = o.seed + static_cast<uint32_t>(next);
            r.folder = o.out / ("run-" + std::to_string(r.seed));
            std::error_code ignored;
            fs::remove_all(r.folder, ignored);
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("soak: fork");
                return 2;
            }
            if (pid == 0) RunChild(o, r.seed, r.folder);
            running[pid] = r;
            ++next;
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            std::perror("soak: waitpid");
            return 2;
        }
        auto it = running.find(pid);
        if (it == running.end()) continue;
        Outcome r = it->second;
        running.erase(it);
        Judge(r, status);
        if (!r.verdict.empty()) {
            std::printf("soak: run %u FAILED: %s; replay it with `grandulo --headless --frames "
                        "%lld --pad pad.txt%s` in %s (err.txt has what it said)\n",
                        r.seed, r.verdict.c_str(), static_cast<long long>(o.frames),
                        o.raster ? "" : " --no-raster", r.folder.c_str());
        } else if (!o.keep) {
            std::error_code ignored;
            fs::remove_all(r.folder, ignored);
        }
        std::fflush(stdout);
        done.push_back(r);
    }

    int failed = 0;
    uint32_t scenes = 0, modes = 0;
    int32_t furthest = 0;
    uint64_t playFrames = 0;
    int64_t passes = 0;
    for (const Outcome& r : done) {
        failed += r.verdict.empty() ? 0 : 1;
        scenes |= r.scenes;
        modes |= r.modes;
        furthest = std::max(furthest, r.furthestStage);
        playFrames += r.playFrames;
        passes += r.passes;
    }
    std::string sceneList, modeList;
    for (int s = 0; s < 13; ++s)
        if (scenes & (1u << s))
            sceneList += std::string(sceneList.empty() ? "" : " ") + SceneNames[s];
    for (int m = 0; m < 8; ++m)
        if (modes & (1u << m)) modeList += (modeList.empty() ? "" : " ") + std::to_string(m);
    std::printf("soak: %lld passes in all, %llu of them in Play; scenes seen: %s; modes "
                "played: %s; furthest stage %d\n",
                static_cast<long long>(passes), static_cast<unsigned long long>(playFrames),
                sceneList.c_str(), modeList.c_str(), furthest);
    if (failed == 0 && !o.keep) {
        std::error_code ignored;
        fs::remove(o.out, ignored); // only when empty
    }
    std::printf("soak: %d passed, %d failed\n", o.runs - failed, failed);
    return failed == 0 ? 0 : 1;
}
