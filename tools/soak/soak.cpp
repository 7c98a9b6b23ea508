// soak: random play-throughs of the whole program, headless, each in a process of its own.
//
//   soak --game DIR [--runs N] [--frames F] [--seed S] [--jobs J] [--stuck P] [--out DIR]
//        [--replays DIR] [--expect SCENE,...] [--no-raster] [--keep]
//
// Random play from the title seldom gets far, so with --replays most runs start elsewhere:
// game.rep and rush.rep of DIR are first played back, and a snapshot of the whole game is kept
// at a few distances before every boss falls (in the normal game up to the last fight, in the
// boss rush) and before every area's end; two runs in three then start from one of those
// snapshots and play at random from there, the others from the title. --expect fails the soak
// unless every scene named was reached by some run.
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
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "game/actions.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/entry.h"
#include "shell/snapshot.h"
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
    fs::path replays;                // game.rep and rush.rep to take snapshots along
    std::vector<std::string> expect; // scenes the soak must reach
};

const char* const SceneNames[] = {
    "Title",    "StageIntro",  "Play",   "Miss",           "Pause",     "AreaExit",  "StageResult",
    "GameOver", "FinalResult", "Ending", "PracticeSelect", "KeyConfig", "SaveReplay"};
constexpr int SceneCount = 13;

// A snapshot is plain data (bodies refer to each other by slot), so it goes through a file,
// one table after another.
template <class Snapshot, class F> void EachTable(Snapshot& s, F&& visit) {
    std::apply([&](auto&... table) { (visit(table), ...); }, s.tables);
}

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
// A run from a snapshot: the game as it was there, played live from the next pass on.
std::unique_ptr<GameSnapshot> startFrom;

void ObservePass() {
    if (startFrom != nullptr) {
        RestoreGameSnapshot(*startFrom);
        // Taken from a playback: from here on the pad plays (and the frames are recorded).
        game.replayPlayback = 0;
        startFrom.reset();
    }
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

bool ReadSnapshot(const fs::path& path, GameSnapshot& out) {
    std::ifstream in(path, std::ios::binary);
    bool whole = true;
    EachTable(out, [&](auto& table) {
        static_assert(std::is_trivially_copyable_v<std::remove_reference_t<decltype(table)>>);
        in.read(reinterpret_cast<char*>(&table), sizeof table);
        whole = whole && in.gcount() == static_cast<std::streamsize>(sizeof table);
    });
    return whole;
}

// A folder for one headless run: the game's files linked, a save folder of its own.
void MakeRunFolder(const Options& o, const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder / "save", error);
    for (const char* name : {"data", "media", "sound", "music"})
        fs::create_directory_symlink(o.game / name, folder / name, error);
}

[[noreturn]] void RunChild(const Options& o, uint32_t seed, const fs::path& folder,
                           const fs::path& snapshot) {
    std::mt19937 rng(seed);
    MakeRunFolder(o, folder);
    if (!snapshot.empty()) {
        startFrom = std::make_unique<GameSnapshot>();
        if (!ReadSnapshot(snapshot, *startFrom)) {
            std::fprintf(stderr, "soak: cannot read the snapshot %s\n", snapshot.c_str());
            _exit(2);
        }
        WriteFile(folder / "start.txt", snapshot.string() + "\n");
    }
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

// ---- Snapshots along the committed replays ----

// Play frames before a boss's fall at which a run may start: on the blow, and earlier.
constexpr std::array<uint32_t, 4> Before = {1, 12, 60, 240};
constexpr uint32_t RingEvery = 1;
constexpr size_t RingSize = 241;

struct Taker {
    fs::path out;
    std::string name;
    std::vector<GameSnapshot> ring; // the snapshot of Play frame f at f % RingSize
    std::vector<uint32_t> ringFrame;
    uint8_t wasStopped = 0;
    SceneId lastScene = SceneId::Title;
    uint32_t lastPlayFrame = 0;
    int falls = 0, exits = 0;
    std::vector<std::string> written; // "<kind> <number> <before> <path>"
};
Taker* taker = nullptr;

void WriteSnapshot(const fs::path& path, const GameSnapshot& s) {
    std::ofstream file(path, std::ios::binary);
    EachTable(s, [&](const auto& table) {
        static_assert(std::is_trivially_copyable_v<std::remove_cvref_t<decltype(table)>>);
        file.write(reinterpret_cast<const char*>(&table), sizeof table);
    });
}

// Writes the kept snapshots of the Play frames `Before` frame `frame`.
void WriteBefore(Taker& t, const char* kind, int number, uint32_t frame) {
    for (uint32_t before : Before) {
        if (before > frame) continue;
        const size_t from = (frame - before) % RingSize;
        if (t.ringFrame[from] != frame - before) continue;
        const std::string stem = t.name + "-" + kind + std::to_string(number);
        const fs::path path = t.out / (stem + "-" + std::to_string(before) + ".snap");
        WriteSnapshot(path, t.ring[from]);
        t.written.push_back(std::string(kind) + " " + std::to_string(number) + " " +
                            std::to_string(before) + " " + path.string());
    }
}

// Every Play frame of the playback is kept for a while; the frame a boss falls (the area's
// clocks stop) and the end of an area (the exit scene) write out the ones before them.
void ObservePlayback() {
    Taker& t = *taker;
    const SceneId last = t.lastScene;
    t.lastScene = Scene;
    if (Scene == SceneId::AreaExit && last == SceneId::Play)
        WriteBefore(t, "exit", ++t.exits, t.lastPlayFrame + 1);
    if (Scene != SceneId::Play) {
        t.wasStopped = 0;
        return;
    }
    const uint32_t frame = game.replayFrame;
    t.lastPlayFrame = frame;
    const size_t at = frame % RingSize;
    if (game.clocksStopped != 0 && t.wasStopped == 0) WriteBefore(t, "boss", ++t.falls, frame);
    t.wasStopped = game.clocksStopped;
    if (game.clocksStopped == 0 && frame % RingEvery == 0) {
        SaveGameSnapshot(t.ring[at]);
        t.ringFrame[at] = frame;
    }
}

// Plays `replay` back headless in a child of its own and writes the snapshots before every
// boss's fall into `out`; the list of what was written goes to out/NAME.list.
bool TakeSnapshots(const Options& o, const fs::path& replay, const fs::path& out) {
    const std::string name = replay.stem().string();
    const fs::path folder = out / ("take-" + name);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        MakeRunFolder(o, folder);
        WriteFile(folder / "save/save.dat", "0\r\n0\r\n");
        // Attack held between Play frames passes the result screens, as the tests play them.
        WriteFile(folder / "pad.txt", "10*999999999\n");
        fs::copy_file(replay, folder / "play.rep", ignored);
        if (chdir(folder.c_str()) != 0) _exit(2);
        if (std::freopen("out.txt", "w", stdout) == nullptr) _exit(2);
        if (std::freopen("err.txt", "w", stderr) == nullptr) _exit(2);
        static Taker t;
        t.out = out;
        t.name = name;
        t.ring.resize(RingSize);
        t.ringFrame.assign(RingSize, UINT32_MAX);
        taker = &t;
        SetPassObserver(ObservePlayback);
        std::vector<std::string> args = {"grandulo", "--headless", "--no-raster",
                                         "--pad",    "pad.txt",    "play.rep"};
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int status = GameMain(static_cast<int>(args.size()), argv.data());
        std::string list;
        for (const std::string& line : t.written) list += line + "\n";
        WriteFile(out / (name + ".list"), list);
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("soak: the playback of %s failed (see %s)\n", replay.c_str(),
                    (folder / "err.txt").c_str());
        return false;
    }
    fs::remove_all(folder, ignored);
    return true;
}

struct StartPoint {
    std::string kind;
    int number = 0;
    uint32_t before = 0;
    fs::path path;
};

// The snapshots in the order runs take them: nearest the event first; within a distance the
// bosses of the whole game, of the rush and the area exits in turn, the last fight of each
// replay first (the ending, the rush's end).
std::vector<StartPoint> StartPoints(const Options& o, const fs::path& out) {
    std::vector<std::vector<StartPoint>> perReplay; // per replay and kind
    for (const char* name : {"game", "rush"}) {
        const fs::path replay = o.replays / (std::string(name) + ".rep");
        if (!fs::exists(replay)) {
            std::printf("soak: no %s; no runs start from it\n", replay.c_str());
            continue;
        }
        if (!TakeSnapshots(o, replay, out)) continue;
        std::ifstream list(out / (std::string(name) + ".list"));
        std::vector<StartPoint> bosses, exits;
        for (StartPoint p; list >> p.kind >> p.number >> p.before >> p.path;)
            (p.kind == "boss" ? bosses : exits).push_back(p);
        std::printf("soak: %s.rep played back: %d bosses fell, %d areas ended\n", name,
                    bosses.empty() ? 0 : bosses.back().number,
                    exits.empty() ? 0 : exits.back().number);
        if (std::string(name) == "game" && bosses.size() < 6 * Before.size())
            std::printf("soak: game.rep no longer plays to the end as recorded: the committed "
                        "replays need making again (make replays)\n");
        perReplay.push_back(bosses);
        if (!exits.empty()) perReplay.push_back(exits);
    }
    std::vector<StartPoint> order;
    for (uint32_t before : Before) {
        std::vector<std::vector<StartPoint>> falls(perReplay.size());
        for (size_t r = 0; r < perReplay.size(); ++r) {
            for (const StartPoint& p : perReplay[r])
                if (p.before == before) falls[r].push_back(p);
            // The last fight first.
            if (!falls[r].empty() && falls[r].front().kind == "boss")
                std::rotate(falls[r].rbegin(), falls[r].rbegin() + 1, falls[r].rend());
        }
        for (size_t i = 0;; ++i) {
            bool any = false;
            for (const auto& f : falls) {
                if (i >= f.size()) continue;
                order.push_back(f[i]);
                any = true;
            }
            if (!any) break;
        }
    }
    return order;
}

// ---- The parent: runs the children, sorts out what happened ----

struct Outcome {
    int index = 0;
    uint32_t seed = 0;
    fs::path folder;
    std::string start;   // the snapshot's name, empty from the title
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
        } else if (arg == "--replays") {
            if ((v = value(arg.c_str())) == nullptr) return false;
            o.replays = fs::absolute(v);
        } else if (arg == "--expect") {
            if ((v = value(arg.c_str())) == nullptr) return false;
            std::stringstream names(v);
            for (std::string scene; std::getline(names, scene, ',');) {
                if (std::find(std::begin(SceneNames), std::end(SceneNames), scene) ==
                    std::end(SceneNames)) {
                    std::fprintf(stderr, "soak: no scene is called %s\n", scene.c_str());
                    return false;
                }
                o.expect.push_back(scene);
            }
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

std::string SceneList(uint32_t scenes) {
    std::string list;
    for (int s = 0; s < SceneCount; ++s)
        if (scenes & (1u << s)) list += std::string(list.empty() ? "" : " ") + SceneNames[s];
    return list;
}

// A new run: its seed, its folder (emptied) and, for two runs in three when there are
// snapshots, the one it starts from.
Outcome NewRun(const Options& o, int index, const std::vector<StartPoint>& points,
               fs::path& snapshot) {
    Outcome r;
    r.index = index;
    r.seed = o.seed + static_cast<uint32_t>(index);
    r.folder = o.out / ("run-" + std::to_string(r.seed));
    if (!points.empty() && index % 3 != 0) {
        const StartPoint& p = points[static_cast<size_t>(index - index / 3 - 1) % points.size()];
        snapshot = p.path;
        r.start = p.path.stem().string();
    }
    std::error_code ignored;
    fs::remove_all(r.folder, ignored);
    return r;
}

// A finished run judged and said when it failed; its folder kept only then (or with --keep).
void Report(const Options& o, Outcome& r, int status) {
    Judge(r, status);
    if (!r.verdict.empty()) {
        std::printf("soak: run %u FAILED: %s; replay it with `grandulo --headless --frames "
                    "%lld --pad pad.txt%s` in %s%s (err.txt has what it said)\n",
                    r.seed, r.verdict.c_str(), static_cast<long long>(o.frames),
                    o.raster ? "" : " --no-raster", r.folder.c_str(),
                    r.start.empty() ? ""
                                    : ", from the snapshot named in start.txt (the soak "
                                      "tool restores it on the first pass)");
    } else if (!o.keep) {
        std::error_code ignored;
        fs::remove_all(r.folder, ignored);
    }
    std::fflush(stdout);
}

// Every run, o.jobs at a time, each a child process; false when one cannot be started.
bool RunAll(const Options& o, const std::vector<StartPoint>& points, std::vector<Outcome>& done) {
    std::map<pid_t, Outcome> running;
    int next = 0;
    while (next < o.runs || !running.empty()) {
        while (next < o.runs && static_cast<int>(running.size()) < o.jobs) {
            fs::path snapshot;
            Outcome r = NewRun(o, next, points, snapshot);
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("soak: fork");
                return false;
            }
            if (pid == 0) RunChild(o, r.seed, r.folder, snapshot);
            running[pid] = r;
            ++next;
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            std::perror("soak: waitpid");
            return false;
        }
        auto it = running.find(pid);
        if (it == running.end()) continue;
        Outcome r = it->second;
        running.erase(it);
        Report(o, r, status);
        done.push_back(r);
    }
    return true;
}

// What all the runs saw together: passes, scenes (from the title and from snapshots), modes
// and the furthest stage. Returns the scenes reached.
uint32_t Summarise(const Options& o, const std::vector<Outcome>& done) {
    uint32_t scenes = 0, modes = 0, fromTitle = 0, fromSnapshots = 0;
    int32_t furthest = 0;
    uint64_t playFrames = 0;
    int64_t passes = 0;
    int snapshotRuns = 0;
    for (const Outcome& r : done) {
        scenes |= r.scenes;
        modes |= r.modes;
        furthest = std::max(furthest, r.furthestStage);
        playFrames += r.playFrames;
        passes += r.passes;
        (r.start.empty() ? fromTitle : fromSnapshots) |= r.scenes;
        snapshotRuns += r.start.empty() ? 0 : 1;
    }
    std::string modeList;
    for (int m = 0; m < 8; ++m)
        if (modes & (1u << m)) modeList += (modeList.empty() ? "" : " ") + std::to_string(m);
    std::printf("soak: %lld passes in all, %llu of them in Play; scenes seen: %s; modes "
                "played: %s; furthest stage %d\n",
                static_cast<long long>(passes), static_cast<unsigned long long>(playFrames),
                SceneList(scenes).c_str(), modeList.c_str(), furthest);
    std::printf("soak: %d runs from the title reached: %s\n", o.runs - snapshotRuns,
                SceneList(fromTitle).c_str());
    if (snapshotRuns > 0)
        std::printf("soak: %d runs from snapshots reached: %s\n", snapshotRuns,
                    SceneList(fromSnapshots).c_str());
    return scenes;
}

// The scenes --expect names that no run reached, each after a space.
std::string MissingScenes(const Options& o, uint32_t scenes) {
    std::string missing;
    for (const std::string& scene : o.expect) {
        const auto index =
            std::find(std::begin(SceneNames), std::end(SceneNames), scene) - std::begin(SceneNames);
        if ((scenes & (1u << index)) == 0) missing += " " + scene;
    }
    return missing;
}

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

    std::vector<StartPoint> points;
    if (!o.replays.empty()) {
        fs::create_directories(o.out / "snapshots");
        points = StartPoints(o, o.out / "snapshots");
        std::printf("soak: %zu snapshots before the bosses fall and the areas end; two runs in "
                    "three start from one\n",
                    points.size());
        std::fflush(stdout);
    }

    std::vector<Outcome> done;
    if (!RunAll(o, points, done)) return 2;
    int failed = 0;
    for (const Outcome& r : done) failed += r.verdict.empty() ? 0 : 1;
    const std::string missing = MissingScenes(o, Summarise(o, done));
    if (!missing.empty()) std::printf("soak: FAILED: no run reached%s\n", missing.c_str());
    if (failed == 0 && !o.keep) {
        std::error_code ignored;
        fs::remove_all(o.out / "snapshots", ignored);
        fs::remove(o.out, ignored); // only when empty
    }
    std::printf("soak: %d passed, %d failed\n", o.runs - failed, failed);
    return failed == 0 && missing.empty() ? 0 : 1;
}
