// autoplay: plays the game through its own logic, in-process and headless, searching for the
// inputs of a run, and writes them as an ordinary replay file. Runs: one stage by its main
// route or through its side area, a whole normal game from stage 1 to the ending, or a boss
// rush.
//
// The game runs in replay playback: every Play frame reads its input byte from the replay
// buffer, so the search simply writes the byte it wants before the frame runs. A beam search
// keeps the best few game states (every mutable table is a plain global, copied whole), tries
// each of a handful of inputs held for a few frames from each, and keeps the best results by
// progress: area, x, boss life, hero life. Deaths, time-outs and leaving the route are
// dropped. A run of several stages searches them one after the other, each from where the
// last one ended. At the end the chosen inputs are played once more from the start to prove
// them, and every area's frames, hits and clock are printed from that proof.
//
//   autoplay [--game DIR] [--seed N] [--stage S] [--side | --whole | --rush] [--beam B]
//            [--hold K] --out FILE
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

#include "search.h"

namespace {

using search::Arena;
using search::framesRun;
using search::Node;
using search::Pass;
using search::WriteReplayFile;

// Action bits of the game (input.h): Left 1, Right 2, Up 4, Down 8, Attack 16, Jump 32, Shoot 64.
constexpr std::array<uint8_t, 14> actions = {
    0x02, 0x22, 0x12, 0x10, 0x00, 0x01, 0x21, 0x11, 0x04, 0x06, 0x08, 0x20, 0x40, 0x32,
};

enum class Route { Main, Side, Whole, Rush };

struct Options {
    std::string gameDir = ".";
    std::string out;
    uint32_t seed = 1;
    int stage = 1;
    int beam = 24;
    int hold = 8;
    Route route = Route::Main;
};

// The replay's mode: stage 1 as a normal game (it goes on to stage 2 when the recording ends),
// other stages as their practice.
int ModeOf(const Options& o) {
    switch (o.route) {
    case Route::Whole: return 0;
    case Route::Rush: return 7;
    default: return o.stage == 1 ? 0 : o.stage;
    }
}

// One leg of the run: the way to a stage's arena, or the fight there (searched until the
// stage's result or, in a boss rush, the next arena).
struct Segment {
    int stage;
    Route route;
    bool toArena = false;     // done on arriving in area 3
    double lifeWeight = 40.0; // the hero's life against the boss's (600 a point) in the arena
};

bool SegmentDone(const Segment& seg) {
    if (Scene == SceneId::StageResult || Scene == SceneId::FinalResult) return true;
    if (seg.toArena && Scene == SceneId::Play && game.area == 3) return true;
    return seg.route == Route::Rush && game.stage != seg.stage;
}

// False when an area change leaves the route: the main route never takes a side door, the
// side route leaves area 1 only through it, a boss rush never leaves the arenas.
bool OnRoute(const Segment& seg, int fromArea) {
    const int to = game.area;
    if (to == fromArea || SegmentDone(seg)) return true;
    switch (seg.route) {
    case Route::Side: return fromArea != 1 || to == 9;
    case Route::Rush: return to == 3;
    default: return to != 9 && to != 10;
    }
}

int AreaRank(int area) {
    switch (area) {
    case 1: return 0;
    case 9: return 1;
    case 2: return 2;
    case 10: return 3;
    case 3: return 4;
    default: return -1;
    }
}

// Life left in the enemies about, on the way to the boss: a foe that bars the way is beaten
// down blow by blow, and each blow must count as progress or the search never tries more than
// one. In the arena only the boss counts.
int EnemyLife() {
    if (game.area == 3) return 0;
    int total = 0;
    for (size_t i = 1; i < enemies.size(); ++i)
        if (enemies[i].inUse != 0 && enemies[i].life > 0) total += enemies[i].life;
    return total;
}

double Score(const Segment& seg) {
    if (SegmentDone(seg)) return 1e12;
    double s = AreaRank(game.area) * 100000.0;
    s += player.life * (game.area == 3 ? seg.lifeWeight : 40.0);
    s -= EnemyLife() * 4.0;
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
// False when the hero lost a life, the run left the stage some other way, or left its route.
bool Advance(const Segment& seg, uint8_t action, int hold, std::vector<uint8_t>& inputs) {
    int played = 0;
    for (int guard = 0; guard < 2000; ++guard) {
        if (Scene == SceneId::Miss || Scene == SceneId::GameOver || Scene == SceneId::Quit)
            return false;
        if (SegmentDone(seg)) return true;
        if (Scene == SceneId::Play) {
            if (played == hold) return true;
            inputs.push_back(action);
            ++played;
        }
        const int area = game.area;
        Pass(action);
        if (!OnRoute(seg, area)) return false;
    }
    return false;
}

// Would this leap land anywhere if the hero kept at it? Leaves the game in `saved`.
bool LeapLands(const Segment& seg, uint8_t action, const GameSnapshot& saved) {
    std::vector<uint8_t> scratch;
    bool lands = false;
    for (int k = 0; k < 10 && !lands; ++k) {
        if (!Advance(seg, action, 8, scratch)) break;
        lands = Scene != SceneId::Play || player.state != HeroAirborne;
    }
    RestoreGameSnapshot(saved);
    return lands;
}

// Every node of the beam tried with every action held for `hold` frames: the children that
// survive, each with its state saved in the arena.
std::vector<Node> Expand(const Segment& seg, const Options& o, Arena& arena,
                         const std::vector<Node>& beam) {
    std::vector<Node> next;
    for (const Node& node : beam) {
        for (uint8_t action : actions) {
            RestoreGameSnapshot(arena.slots[static_cast<size_t>(node.state)]);
            Node child;
            child.inputs = node.inputs;
            if (!Advance(seg, action, o.hold, child.inputs)) continue;
            child.score = Score(seg);
            child.done = SegmentDone(seg);
            child.state = arena.Take();
            GameSnapshot& saved = arena.slots[static_cast<size_t>(child.state)];
            SaveGameSnapshot(saved);
            // A leap that lands nowhere is doomed.
            if (!child.done && player.state == HeroAirborne && !LeapLands(seg, action, saved))
                child.score -= 1e6;
            next.push_back(std::move(child));
        }
    }
    return next;
}

// The best `o.beam` of the sorted children, one for each distinct situation; the others'
// states go back to the arena.
std::vector<Node> Prune(std::vector<Node>& next, const Options& o, Arena& arena) {
    std::map<std::tuple<int, int, int, int, int, int, int>, bool> seen;
    std::vector<Node> beam;
    for (Node& n : next) {
        if (static_cast<int>(beam.size()) >= o.beam) {
            arena.Give(n.state);
            continue;
        }
        RestoreGameSnapshot(arena.slots[static_cast<size_t>(n.state)]);
        auto key = std::make_tuple(game.area, static_cast<int>(player.x) / 3,
                                   static_cast<int>(player.y) / 4, enemies[0].life, player.life,
                                   player.state, EnemyLife());
        if (seen[key]) {
            arena.Give(n.state);
            continue;
        }
        seen[key] = true;
        beam.push_back(std::move(n));
    }
    return beam;
}

// Beam search from the present state to the end of the segment. On success the game is left
// in the state the chosen inputs reach, and they are appended to `all`.
bool SearchSegment(const Segment& seg, const Options& o, std::vector<uint8_t>& all) {
    const char* leg = seg.toArena ? "the way to the arena" : "the fight";
    Arena arena(static_cast<size_t>(o.beam) * (actions.size() + 1) + 1);
    std::vector<Node> beam(1);
    beam[0].state = arena.Take();
    SaveGameSnapshot(arena.slots[static_cast<size_t>(beam[0].state)]);
    beam[0].score = Score(seg);

    const bool verbose = std::getenv("AUTOPLAY_VERBOSE") != nullptr;
    int lastArea = game.area;
    for (int steps = 1; steps <= 20000; ++steps) {
        std::vector<Node> next = Expand(seg, o, arena, beam);
        for (Node& n : beam) arena.Give(n.state);
        if (next.empty()) break;
        std::sort(next.begin(), next.end(),
                  [](const Node& a, const Node& b) { return a.score > b.score; });
        if (next[0].done) {
            RestoreGameSnapshot(arena.slots[static_cast<size_t>(next[0].state)]);
            all.insert(all.end(), next[0].inputs.begin(), next[0].inputs.end());
            std::fprintf(stderr,
                         "stage %d, %s (life weight %g): %zu frames (%d steps), hero life %d\n",
                         seg.stage, leg, seg.lifeWeight, next[0].inputs.size(), steps, player.life);
            return true;
        }
        beam = Prune(next, o, arena);
        RestoreGameSnapshot(arena.slots[static_cast<size_t>(beam[0].state)]);
        if (game.area != lastArea || steps % 50 == 0 || verbose) {
            lastArea = game.area;
            std::fprintf(stderr,
                         "stage %d step %d: area %d x %.0f y %.0f st %d life %d boss %d frames "
                         "%zu\n",
                         seg.stage, steps, game.area, player.x, player.y, player.state, player.life,
                         enemies[0].life, beam[0].inputs.size());
        }
    }
    if (!beam.empty()) RestoreGameSnapshot(arena.slots[static_cast<size_t>(beam[0].state)]);
    std::fprintf(stderr,
                 "autoplay: stage %d, %s (life weight %g): no way through found; the best try "
                 "ended in area %d at x %.0f, y %.0f, boss life %d\n",
                 seg.stage, leg, seg.lifeWeight, game.area, player.x, player.y, enemies[0].life);
    return false;
}

// One fight as a weighting of the search played it.
struct Fight {
    double weight = 0;
    size_t frames = 0;
    int lost = 0; // the hero's life at the arrival less his life at the end
};

// The half of the hero's full life: no boss may cost more.
constexpr int HalfLife = 8;

// The fight to keep: the quickest of those that cost at most half the hero's life, or, when
// none does, the quickest.
size_t KeptFight(const std::vector<Fight>& fights) {
    size_t kept = 0;
    for (size_t i = 1; i < fights.size(); ++i) {
        const bool cheap = fights[i].lost <= HalfLife, keptCheap = fights[kept].lost <= HalfLife;
        if ((cheap && !keptCheap) || (cheap == keptCheap && fights[i].frames < fights[kept].frames))
            kept = i;
    }
    return kept;
}

// One stage of the run: the way to its arena, then the fight, searched with a few weightings
// of the hero's life against the boss's (a boss fight is where a beam search is most at the
// mercy of its ties); every fight is printed, and the one KeptFight chooses goes on. In a boss
// rush the hero's life carries over to the next arena, so there it weighs the most.
bool SearchStage(int stage, const Options& o, std::vector<uint8_t>& all) {
    Segment seg{stage, o.route};
    if (game.area != 3) {
        Segment way = seg;
        way.toArena = true;
        if (!SearchSegment(way, o, all)) return false;
    }
    const std::vector<double> weights =
        o.route == Route::Rush ? std::vector<double>{1000.0}
                               : std::vector<double>{40.0, 150.0, 300.0, 600.0, 1000.0};
    auto arrival = std::make_unique<GameSnapshot>();
    SaveGameSnapshot(*arrival);
    const int arrivalLife = player.life;
    std::vector<Fight> fights;
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<std::unique_ptr<GameSnapshot>> ends;
    for (double weight : weights) {
        RestoreGameSnapshot(*arrival);
        seg.lifeWeight = weight;
        std::vector<uint8_t> fight;
        if (!SearchSegment(seg, o, fight)) continue;
        fights.push_back({weight, fight.size(), arrivalLife - player.life});
        inputs.push_back(std::move(fight));
        ends.push_back(std::make_unique<GameSnapshot>());
        SaveGameSnapshot(*ends.back());
    }
    if (fights.empty()) return false;
    const size_t kept = KeptFight(fights);
    for (size_t i = 0; i < fights.size(); ++i)
        std::printf("fight %d weight %g frames %zu lost %d%s\n", stage, fights[i].weight,
                    fights[i].frames, fights[i].lost, i == kept ? " kept" : "");
    RestoreGameSnapshot(*ends[kept]);
    all.insert(all.end(), inputs[kept].begin(), inputs[kept].end());
    return true;
}

// Frames of the other scenes, up to the next Play frame or the end of the program.
void PassToPlay() {
    for (int guard = 0; guard < 100000; ++guard) {
        if (Scene == SceneId::Play || Scene == SceneId::Quit) return;
        Pass(0);
    }
}

// One area of the proof run: what a level designer tunes the area by.
struct AreaRow {
    int stage = 0, area = 0;
    int frames = 0;     // Play frames spent in it
    uint32_t clock = 0; // its clock at the end (it stops when the boss falls)
    int hits = 0;       // times the hero was hurt
    int damage = 0;     // every frame's fall in the hero's life, added up
    int32_t limit = 0;  // its time limit in seconds
};

// Plays `inputs` from the first Play frame with nothing restored in between, gathering one
// row per area. A trace line shows the stage and area after its frame, except on the frame
// that ends a boss rush arena (the next stage's card): that frame belongs to the arena before.
std::vector<AreaRow> Prove(const std::vector<uint8_t>& inputs) {
    std::vector<AreaRow> rows;
    int32_t lastHurt = 0, lastLife = player.life;
    for (size_t i = 0; i < inputs.size();) {
        PassToPlay();
        if (Scene != SceneId::Play) break;
        Pass(inputs[i++]);
        const bool sameRow =
            !rows.empty() && ((rows.back().stage == game.stage && rows.back().area == game.area) ||
                              Scene == SceneId::StageIntro);
        if (!sameRow) {
            rows.push_back(AreaRow{game.stage, game.area});
        }
        AreaRow& row = rows.back();
        row.frames += 1;
        row.clock = game.areaFrames;
        if (Scene != SceneId::StageIntro) row.limit = game.timeLimit;
        if (player.hurtTimer > lastHurt) row.hits += 1;
        row.damage += std::max(0, lastLife - player.life);
        lastHurt = player.hurtTimer;
        lastLife = player.life;
    }
    return rows;
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--side" || a == "--whole" || a == "--rush") {
            if (o.route != Route::Main) return false;
            o.route = a == "--side" ? Route::Side : a == "--whole" ? Route::Whole : Route::Rush;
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

// The game started in its folder, Attack held on every screen between Play frames, as a
// viewer of the replay holds it to pass the result screens (the final result waits for it):
// the tests play the replays back the same way. The file names are this process's own:
// several searches may share one game folder.
bool StartInFolder(const Options& o, std::string& stem) {
    if (chdir(o.gameDir.c_str()) != 0) {
        std::fprintf(stderr, "autoplay: no game folder %s\n", o.gameDir.c_str());
        return false;
    }
    stem = "autoplay-" + std::to_string(getpid());
    const std::string padFile = stem + ".pad";
    search::WriteText(padFile, "10*999999999999\n");
    const bool started = search::StartGame(padFile.c_str());
    std::remove(padFile.c_str());
    if (!started)
        std::fprintf(stderr, "autoplay: the game did not start in %s\n", o.gameDir.c_str());
    return started;
}

// The stages of the run, each searched from where the one before ended.
bool SearchRun(const Options& o, std::vector<uint8_t>& inputs) {
    const bool allStages = o.route == Route::Whole || o.route == Route::Rush;
    const int first = allStages ? 1 : o.stage, last = allStages ? 6 : o.stage;
    for (int stage = first; stage <= last; ++stage) {
        if (Scene != SceneId::Play || game.stage != stage) {
            std::fprintf(stderr, "autoplay: stage %d did not start (scene %d, stage %d)\n", stage,
                         static_cast<int>(Scene), game.stage);
            return false;
        }
        if (!SearchStage(stage, o, inputs)) return false;
        if (stage != last) PassToPlay();
    }
    return true;
}

// Prove it: the chosen inputs from the first Play frame, with nothing restored in between;
// then on to where the run ends by itself (a stage's result; the ending). Written as the
// replay when proven, else kept beside it as .unproven.
bool ProveAndWrite(const Options& o, int mode, const std::vector<uint8_t>& inputs,
                   const std::string& out, std::vector<AreaRow>& rows) {
    rows = Prove(inputs);
    const bool toTheEnd = o.route == Route::Whole || o.route == Route::Rush;
    if (toTheEnd) PassToPlay();
    const bool proven =
        game.replayFrame == inputs.size() &&
        (toTheEnd ? Scene == SceneId::Quit && game.progress >= 7 : Scene == SceneId::StageResult);
    if (!proven) {
        std::fprintf(stderr,
                     "autoplay: the inputs found do not replay to the end of the run (scene %d, "
                     "stage %d, area %d, x %.1f, frame %u of %zu); kept as %s.unproven\n",
                     static_cast<int>(Scene), game.stage, game.area, player.x, game.replayFrame,
                     inputs.size(), out.c_str());
        WriteReplayFile(out + ".unproven", mode, o.seed, inputs);
        return false;
    }
    if (!WriteReplayFile(out, mode, o.seed, inputs)) {
        std::fprintf(stderr, "autoplay: cannot write %s\n", out.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: autoplay [--game DIR] [--seed 0..10000] [--stage 1..6] "
                             "[--side | --whole | --rush] [--beam B] [--hold K] --out FILE.rep\n");
        return 2;
    }
    const std::string out = search::Absolute(o.out);
    std::string stem;
    if (!StartInFolder(o, stem)) return 1;
    auto searchStart = std::chrono::steady_clock::now();

    // Start the run through the title's replay path, with our mode and seed.
    const int mode = ModeOf(o);
    if (!search::StartRun(mode, o.seed, stem)) {
        std::fprintf(stderr, "autoplay: the run did not start in %s\n", o.gameDir.c_str());
        return 1;
    }
    PassToPlay();
    auto root = std::make_unique<GameSnapshot>();
    SaveGameSnapshot(*root);

    std::vector<uint8_t> inputs;
    if (!SearchRun(o, inputs)) return 1;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - searchStart).count();
    const int64_t searchFrames = framesRun;

    RestoreGameSnapshot(*root);
    std::vector<AreaRow> rows;
    if (!ProveAndWrite(o, mode, inputs, out, rows)) return 1;
    for (const AreaRow& r : rows) {
        std::printf("area %d-%s frames %d clock %u hits %d damage %d limit %d\n", r.stage,
                    r.area == 9 || r.area == 10 ? "s" : std::to_string(r.area).c_str(), r.frames,
                    r.clock, r.hits, r.damage, r.limit);
    }
    std::printf("{\"mode\":%d,\"seed\":%u,\"frames\":%zu,\"seconds\":%.1f,\"searchFrames\":%lld,"
                "\"life\":%d,\"score\":%d,\"out\":\"%s\"}\n",
                mode, o.seed, inputs.size(), seconds, static_cast<long long>(searchFrames),
                player.life, score, out.c_str());
    return 0;
}
