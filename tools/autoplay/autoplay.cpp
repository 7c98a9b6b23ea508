// autoplay: plays one stage of a normal game through the game's own logic, in-process and
// headless, and writes the inputs it found as an ordinary replay file.
//
// The game runs in replay playback: every Play frame reads its input byte from the replay
// buffer, so the search simply writes the byte it wants before the frame runs. A beam search
// keeps the best few game states (every mutable table is a plain global, copied whole), tries
// each of a handful of inputs held for a few frames from each, and keeps the best results by
// progress: area, x, boss life, hero life. Deaths and time-outs are dropped. At the end the
// chosen inputs are played once more from the start to prove they reach the stage result.
//
//   autoplay [--game DIR] [--seed N] [--stage S] [--beam B] [--hold K] [--side] --out FILE
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "effects/bolts.h"
#include "effects/explosions.h"
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/entry.h"
#include "shell/input.h"
#include "shell/menus.h"
#include "shell/replay.h"
#include "shell/scenes.h"
#include "shell/snapshot.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/map.h"

namespace {

int64_t framesRun = 0;

// One loop pass of the game, as the frame loop runs it. A Play frame takes `pad` (action bits).
void Pass(uint8_t pad) {
    ProcessWindowMessages();
    ClearScreen();
    if (Scene == SceneId::Play && game.replayFrame < ReplayCapacity) {
        ReplayBuffer[game.replayFrame] = pad;
    }
    RunScene();
    PresentFrame();
    ++framesRun;
}

// Action bits of the game (input.h): Left 1, Right 2, Up 4, Down 8, Attack 16, Jump 32, Shoot 64.
constexpr std::array<uint8_t, 14> actions = {
    0x02, 0x22, 0x12, 0x10, 0x00, 0x01, 0x21, 0x11, 0x04, 0x06, 0x08, 0x20, 0x40, 0x32,
};

struct Options {
    std::string gameDir = ".";
    std::string out;
    uint32_t seed = 1;
    int stage = 1;
    int beam = 24;
    int hold = 8;
    bool side = false;
};

// Snapshots are big (the tile map alone is 120 KB): a fixed arena, reused through a free list.
struct Arena {
    std::vector<GameSnapshot> slots;
    std::vector<int> free;
    explicit Arena(size_t count) : slots(count) {
        for (size_t i = count; i > 0; --i) free.push_back(static_cast<int>(i - 1));
    }
    int Take() {
        if (free.empty()) return -1;
        int i = free.back();
        free.pop_back();
        return i;
    }
    void Give(int i) {
        if (i >= 0) free.push_back(i);
    }
};

struct Node {
    int state = -1;
    std::vector<uint8_t> inputs; // one byte per Play frame so far
    double score = 0;
    bool done = false;
};

int AreaRank(int area, bool side) {
    switch (area) {
    case 1: return 0;
    case 9: return side ? 1 : -1;
    case 2: return 2;
    case 10: return side ? 3 : -1;
    case 3: return 4;
    default: return -1;
    }
}

double Score(bool side, int stage) {
    if (Scene == SceneId::StageResult || game.stage != stage) return 1e12;
    double s = AreaRank(game.area, side) * 100000.0;
    s += player.life * 40.0;
    if (game.area == 3) {
        const Body& boss = enemies[0];
        int bossLife = boss.inUse ? boss.life : 0;
        s += (100 - bossLife) * 600.0;
        if (bossLife <= 0) s += 50000.0;
        // Close in on the boss, but not into it.
        s -= std::fabs(std::fabs(player.x - boss.x) - 28.0f) * 0.5;
    } else {
        s += player.x;
        s += (240.0 - player.y) * 0.3; // a tie-break that helps up ladders
    }
    s -= game.areaFrames * 0.05;
    return s;
}

// Runs `hold` Play frames of one action (and any frozen or intro frames between areas).
// False when the hero lost a life (or the run left the stage some other way).
bool Advance(uint8_t action, int hold, std::vector<uint8_t>& inputs) {
    int played = 0;
    for (int guard = 0; guard < 2000; ++guard) {
        if (Scene == SceneId::Miss || Scene == SceneId::GameOver || Scene == SceneId::Quit)
            return false;
        if (Scene == SceneId::StageResult) return true;
        if (Scene == SceneId::Play) {
            if (played == hold) return true;
            inputs.push_back(action);
            ++played;
        }
        Pass(action);
    }
    return Scene != SceneId::Miss;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--side") {
            o.side = true;
            continue;
        }
        if (a != "--game" && a != "--out" && a != "--seed" && a != "--stage" && a != "--beam" &&
            a != "--hold")
            return false;
        if ((v = next()) == nullptr) return false;
        if (a == "--game") o.gameDir = v;
        if (a == "--out") o.out = v;
        if (a == "--seed") o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        if (a == "--stage") o.stage = std::atoi(v);
        if (a == "--beam") o.beam = std::max(1, std::atoi(v));
        if (a == "--hold") o.hold = std::max(1, std::atoi(v));
    }
    return !o.out.empty() && o.stage >= 1 && o.stage <= 6 && o.seed <= 10000;
}

// The replay file exactly as the game writes it: mode, seed, frame count, then one byte a frame.
bool WriteReplayFile(const std::string& path, int mode, uint32_t seed,
                     const std::vector<uint8_t>& inputs) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "%d\n%d\n%lu\n", mode, static_cast<int>(seed),
                 static_cast<unsigned long>(inputs.size()));
    bool ok = inputs.empty() || std::fwrite(inputs.data(), 1, inputs.size(), f) == inputs.size();
    return std::fclose(f) == 0 && ok;
}

bool StartGame() {
    HeadlessConfig config;
    config.noRaster = true;
    config.frames = 1LL << 40;
    if (!UseHeadless(config)) return false;
    SetWindowTitle("Grandulo");
    SetKitLogging(0);
    if (StartKit() == -1) return false;
    SetTransparentColor(255, 0, 255);
    LoadHeroPictures();
    PlayerReset(player);
    LoadShellPictures();
    ReadKeyConfig();
    if (!LoadTypeTables() || LoadWorldPictures() == 0 || !LoadEffects() || LoadSoundEffects() == 0)
        return false;
    LoadMusicSlot(2, "music\\tw067.mp3");
    LoadMusicSlot(4, "music\\st013.mp3");
    LoadMusicSlot(3, "music\\tw044.mp3");
    SetDrawTarget(BackBuffer);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: autoplay [--game DIR] [--seed 0..10000] [--stage 1..6] "
                             "[--beam B] [--hold K] [--side] --out FILE.rep\n");
        return 2;
    }
    std::string out = o.out;
    if (out[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) out = std::string(cwd) + "/" + out;
    }
    if (chdir(o.gameDir.c_str()) != 0) {
        std::fprintf(stderr, "autoplay: no game folder %s\n", o.gameDir.c_str());
        return 1;
    }
    if (!StartGame()) {
        std::fprintf(stderr, "autoplay: the game did not start in %s\n", o.gameDir.c_str());
        return 1;
    }
    auto started = std::chrono::steady_clock::now();

    // Start a normal game through the title's replay path: mode 0 and our seed.
    const std::string seedFile = "autoplay-start.rep";
    if (!WriteReplayFile(seedFile, 0, o.seed, std::vector<uint8_t>(ReplayCapacity - 1, 0))) {
        std::fprintf(stderr, "autoplay: cannot write %s\n", seedFile.c_str());
        return 1;
    }
    std::snprintf(game.replayPath, sizeof game.replayPath, "%s", seedFile.c_str());
    game.replayPlayback = 1;
    Scene = SceneId::Title;
    Pass(0);
    std::remove(seedFile.c_str());
    // A practice run when the stage is not the first: the same areas and boss.
    if (o.stage != 1) {
        game.mode = o.stage;
        StartPlay(o.stage);
        Scene = SceneId::StageIntro;
    }
    const int mode = game.mode;
    while (Scene != SceneId::Play) Pass(0);

    auto root = std::make_unique<GameSnapshot>();
    SaveGameSnapshot(*root);
    Arena arena(static_cast<size_t>(o.beam) * (actions.size() + 1) + 1);
    std::vector<Node> beam(1);
    beam[0].state = arena.Take();
    SaveGameSnapshot(arena.slots[static_cast<size_t>(beam[0].state)]);
    beam[0].score = Score(o.side, o.stage);

    Node best;
    const bool verbose = std::getenv("AUTOPLAY_VERBOSE") != nullptr;
    int steps = 0;
    int lastArea = game.area;
    while (!beam.empty() && steps < 20000) {
        ++steps;
        std::vector<Node> next;
        for (const Node& node : beam) {
            for (uint8_t action : actions) {
                RestoreGameSnapshot(arena.slots[static_cast<size_t>(node.state)]);
                Node child;
                child.inputs = node.inputs;
                if (!Advance(action, o.hold, child.inputs)) continue;
                child.score = Score(o.side, o.stage);
                child.done = Scene == SceneId::StageResult;
                child.state = arena.Take();
                GameSnapshot& saved = arena.slots[static_cast<size_t>(child.state)];
                SaveGameSnapshot(saved);
                // In the air: will this leap land anywhere if the hero keeps at it?
                if (!child.done && player.state == HeroAirborne) {
                    std::vector<uint8_t> scratch;
                    bool lands = false;
                    for (int k = 0; k < 10 && !lands; ++k) {
                        if (!Advance(action, 8, scratch)) break;
                        lands = Scene != SceneId::Play || player.state != HeroAirborne;
                    }
                    if (!lands) child.score -= 1e6;
                    RestoreGameSnapshot(saved);
                }
                next.push_back(std::move(child));
            }
        }
        for (Node& n : beam) arena.Give(n.state);
        if (next.empty()) break;
        std::sort(next.begin(), next.end(),
                  [](const Node& a, const Node& b) { return a.score > b.score; });
        if (next[0].done) {
            best = next[0];
            break;
        }
        // Keep the best node of each distinct situation.
        std::map<std::tuple<int, int, int, int, int, int>, bool> seen;
        beam.clear();
        for (Node& n : next) {
            if (static_cast<int>(beam.size()) >= o.beam) {
                arena.Give(n.state);
                continue;
            }
            RestoreGameSnapshot(arena.slots[static_cast<size_t>(n.state)]);
            auto key = std::make_tuple(game.area, static_cast<int>(player.x) / 3,
                                       static_cast<int>(player.y) / 4, enemies[0].life, player.life,
                                       player.state);
            if (seen[key]) {
                arena.Give(n.state);
                continue;
            }
            seen[key] = true;
            beam.push_back(std::move(n));
        }
        RestoreGameSnapshot(arena.slots[static_cast<size_t>(beam[0].state)]);
        if (game.area != lastArea || steps % 50 == 0 || verbose) {
            lastArea = game.area;
            std::fprintf(stderr,
                         "step %d: area %d x %.0f y %.0f st %d life %d boss %d frames %zu\n", steps,
                         game.area, player.x, player.y, player.state, player.life, enemies[0].life,
                         beam[0].inputs.size());
        }
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!best.done) {
        std::fprintf(stderr, "autoplay: no way through found (%d steps, %.1f s)\n", steps, seconds);
        return 1;
    }

    // Prove it: the chosen inputs from the first Play frame, with nothing restored in between.
    RestoreGameSnapshot(*root);
    for (uint8_t pad : best.inputs) {
        while (Scene != SceneId::Play && Scene != SceneId::StageResult) Pass(0);
        if (Scene != SceneId::Play) break;
        Pass(pad);
    }
    while (Scene != SceneId::Play && Scene != SceneId::StageResult && Scene != SceneId::Miss &&
           Scene != SceneId::Quit)
        Pass(0);
    if (Scene != SceneId::StageResult) {
        std::fprintf(stderr,
                     "autoplay: the inputs found do not replay to the stage result (scene %d, "
                     "area %d, x %.1f, frame %u of %zu); kept as %s.unproven\n",
                     static_cast<int>(Scene), game.area, player.x, game.replayFrame,
                     best.inputs.size(), out.c_str());
        WriteReplayFile(out + ".unproven", mode, o.seed, best.inputs);
        return 1;
    }
    if (!WriteReplayFile(out, mode, o.seed, best.inputs)) {
        std::fprintf(stderr, "autoplay: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("{\"stage\":%d,\"seed\":%u,\"frames\":%zu,\"seconds\":%.1f,\"searchFrames\":%lld,"
                "\"steps\":%d,\"life\":%d,\"score\":%d,\"out\":\"%s\"}\n",
                o.stage, o.seed, best.inputs.size(), seconds, static_cast<long long>(framesRun),
                steps, player.life, score, out.c_str());
    return 0;
}
