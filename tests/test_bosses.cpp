// The six bosses frame by frame on small arenas, with the shipped type rows, and whole fights
// through the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "effects/bolts.h"
#include "effects/explosions.h"
#include "enemies/behaviours.h"
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/state_hash.h"
#include "world/camera.h"
#include "world/map.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t Solid = 100;

// One bolt as it came out of the boss on a given frame.
struct Fired {
    int frame;
    int32_t kind;
    float x;
    float y;
    int32_t dir;
    float param;
    const Body* owner;
};

// The boss slot after each frame, and what it fired.
struct Step {
    int frame;
    int32_t mode;
    int32_t delay;
    int32_t aux;
    int32_t guard;
    int32_t dir;
    int32_t phase;
    int32_t noHarm;
    int32_t frameNo;
    float x;
    float y;
    float xBefore;
    float yBefore;
    int32_t delayBefore;
    int32_t shake;
    int32_t portrait;
};

class BossArena : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        old = fs::current_path();
        // The shipped type rows: the fights below run with the sizes the game uses.
        fs::current_path(GRANDULO_SOURCE_DIR);
        ASSERT_TRUE(LoadTypeTables());
        fs::current_path(old);
        heroShape.width = 16;
        heroShape.height = 32;
        heroShape.tilesWide = 1;
        heroShape.tilesHigh = 2;
        tileMap.width = 20;
        for (auto& row : tileMap.tiles)
            for (auto& t : row) t = EmptyCell;
        for (auto& row : tileMap.objects)
            for (auto& t : row) t = EmptyCell;
        for (int r = 11; r < MapRows; ++r)
            for (int c = 0; c < 20; ++c) tileMap.tiles[r][c] = Solid;
        player.x = 150.0f;
        player.y = 144.0f;
    }
    void TearDown() override {
        fs::current_path(old);
        enemyTypes.fill(TypeRow{});
        boltTypes.fill(TypeRow{});
        ResetKitForTests();
        ResetAllGameState();
    }
    void Ceiling() {
        for (int c = 0; c < 20; ++c) tileMap.tiles[0][c] = Solid;
    }
    Enemy& Place(int32_t stage) {
        tileMap.objects[0][0] = 0;
        PlaceStageBoss(enemies[0], stage, game);
        return enemies[0];
    }
    // Runs n frames of the enemy pass; bolts are taken out of the pool as they appear.
    void Run(int n) {
        Enemy& b = enemies[0];
        for (int i = 0; i < n; ++i) {
            ++frame;
            Step s{};
            s.xBefore = b.x;
            s.yBefore = b.y;
            s.delayBefore = b.delay;
            shakeTimer = 0;
            portraitNo = 0;
            UpdateEnemies();
            for (Bolt& bolt : bolts) {
                if (bolt.inUse == 0) continue;
                fired.push_back(
                    {frame, bolt.kind, bolt.x, bolt.y, bolt.dir, bolt.param, BodyAt(bolt.owner)});
                bolt = Bolt{};
            }
            s.frame = frame;
            s.mode = b.age;
            s.delay = b.delay;
            s.aux = b.aux;
            s.guard = b.guard;
            s.dir = b.dir;
            s.phase = b.phase;
            s.noHarm = b.noHarm;
            s.frameNo = b.frame;
            s.x = b.x;
            s.y = b.y;
            s.shake = shakeTimer;
            s.portrait = portraitNo;
            steps.push_back(s);
        }
    }
    // Frames on which the mode changed, with the new mode.
    std::vector<std::pair<int, int32_t>> ModeChanges() const {
        std::vector<std::pair<int, int32_t>> out;
        int32_t last = 0;
        for (const Step& s : steps) {
            if (s.mode != last) out.push_back({s.frame, s.mode});
            last = s.mode;
        }
        return out;
    }
    // First frame at or after `from` that entered `mode`, or -1.
    int Entered(int32_t mode, int from = 0) const {
        for (const auto& [f, m] : ModeChanges())
            if (m == mode && f >= from) return f;
        return -1;
    }
    const Step& At(int f) const { return steps[static_cast<std::size_t>(f - 1)]; }
    std::vector<Fired> FiredBetween(int from, int to) const {
        std::vector<Fired> out;
        for (const Fired& f : fired)
            if (f.frame >= from && f.frame <= to) out.push_back(f);
        return out;
    }
    std::vector<int> Portraits() const {
        std::vector<int> out;
        for (const Step& s : steps)
            if (s.portrait != 0) out.push_back(s.portrait);
        return out;
    }

    fs::path old;
    int frame = 0;
    std::vector<Step> steps;
    std::vector<Fired> fired;
};

// ---- Stage 1 ----

TEST_F(BossArena, HoppingBossHopsThreeTimesThenDropsFiveRocks) {
    Enemy& b = Place(1);
    ASSERT_EQ(b.kind, 25);
    Run(1200);
    // Opening: 61 frames, then the first hop at once.
    EXPECT_EQ(Entered(1), 61);
    EXPECT_EQ(At(62).phase, 2);
    EXPECT_FLOAT_EQ(At(62).x, 288.0f); // the sideways move starts once it is airborne
    EXPECT_FLOAT_EQ(At(63).x, 286.0f);

    // Landings: shake 8, 8, then 20 on the big third hop, in every series.
    std::vector<int32_t> shakes;
    for (const Step& s : steps)
        if (s.shake != 0) shakes.push_back(s.shake);
    ASSERT_GE(shakes.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(shakes[i], i % 3 == 2 ? 20 : 8) << i;

    // Rockfall after each series; the boss has turned round, so the rocks start at the far side.
    for (int series = 0; series < 2; ++series) {
        const int f = Entered(2, series == 0 ? 0 : Entered(1, Entered(2) + 1));
        ASSERT_GT(f, 0);
        EXPECT_EQ(At(f).portrait, 15);
        const int32_t dir = At(f).dir;
        EXPECT_EQ(dir, series == 0 ? DirRight : DirLeft);
        EXPECT_EQ(At(f + 2).frameNo, 1); // roar from delay 1
        std::vector<Fired> rocks = FiredBetween(f, f + 200);
        ASSERT_EQ(rocks.size(), 5u);
        const std::array<float, 5> right = {0, 32, 64, 96, 128};
        const std::array<float, 5> left = {288, 256, 224, 192, 160};
        for (std::size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rocks[i].frame, f + 32 + 10 * static_cast<int>(i));
            EXPECT_EQ(rocks[i].kind, i == 0 ? 10 : 9);
            EXPECT_FLOAT_EQ(rocks[i].x, dir == DirRight ? right[i] : left[i]);
            EXPECT_FLOAT_EQ(rocks[i].y, -32.0f);
            EXPECT_EQ(rocks[i].dir, dir);
            EXPECT_EQ(rocks[i].owner, nullptr);
        }
        EXPECT_EQ(At(f + 101).frameNo, 0);
        EXPECT_EQ(Entered(1, f), f + 162); // 161 frames of rockfall, then hops again
    }
    // It never leaves the arena.
    for (const Step& s : steps) {
        EXPECT_GE(s.x, 0.0f);
        EXPECT_LE(s.x, 288.0f);
    }
    EXPECT_EQ(Portraits().front(), 9);
}

// ---- Stage 2 ----

TEST_F(BossArena, CeilingRunnerVariantsWaitsAndPods) {
    Ceiling();
    Enemy& b = Place(2);
    ASSERT_EQ(b.kind, 26);
    Run(2600);
    const auto changes = ModeChanges();
    ASSERT_GE(changes.size(), 20u);
    // The opening goes straight into the first charge.
    EXPECT_EQ(changes[0], (std::pair<int, int32_t>{61, 2}));
    EXPECT_EQ(At(1).portrait, 10);
    EXPECT_EQ(At(62).x, 269.0f);

    std::vector<int32_t> variants;
    std::vector<int> climbWaits;
    std::vector<int> rests;
    int lastVariant = -1;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto [f, m] = changes[i];
        if (m == 4) {
            lastVariant = At(f).aux;
            variants.push_back(lastVariant);
            // Pods of this run, each at (x + 24, y) of the frame it was left (x, y for the
            // first pod of variant 1), owned by the boss.
            const int end = Entered(5, f);
            std::vector<Fired> pods = FiredBetween(f + 1, end);
            ASSERT_FALSE(pods.empty());
            for (const Fired& p : pods) {
                const Step& s = At(p.frame);
                const int32_t d = s.delayBefore;
                EXPECT_EQ(p.owner, &enemies[0]);
                EXPECT_FLOAT_EQ(p.y, static_cast<float>(static_cast<int32_t>(s.yBefore)));
                EXPECT_EQ(p.dir, DirLeft);
                const bool first = lastVariant == 1 && d == 0 && p.x == s.xBefore;
                if (!first) {
                    EXPECT_FLOAT_EQ(p.x, static_cast<float>(static_cast<int32_t>(s.xBefore + 24)));
                }
                if (lastVariant == 0) {
                    EXPECT_EQ(p.kind, 20);
                    EXPECT_EQ(d % 14, 0);
                } else if (lastVariant == 1) {
                    EXPECT_EQ(d % 8, 0);
                    if (!first) {
                        EXPECT_EQ(p.kind, (d / 8) % 2 == 0 ? 21 : 27) << d;
                    }
                    if (first) {
                        EXPECT_EQ(p.kind, 27);
                    }
                } else {
                    EXPECT_EQ(p.kind, 28);
                }
            }
            if (lastVariant == 2) {
                std::vector<int32_t> ds;
                for (const Fired& p : pods) ds.push_back(At(p.frame).delayBefore);
                EXPECT_EQ(ds, (std::vector<int32_t>{32, 40, 48, 56}));
            }
        }
        if (m == 3) {
            // It waits on the wall, then climbs at 4 pixels a frame.
            int g = f + 1;
            while (At(g).y == At(f).y) ++g;
            climbWaits.push_back(g - f - 1);
            EXPECT_FLOAT_EQ(At(g).y, At(f).y - 4.0f);
        }
        if (m == 1 && lastVariant >= 0) {
            const int charge = Entered(2, f);
            if (charge > 0) rests.push_back(charge - f - 1);
        }
    }
    ASSERT_GE(variants.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(variants.begin(), variants.begin() + 4),
              (std::vector<int32_t>{0, 1, 2, 0}));
    ASSERT_GE(climbWaits.size(), 4u);
    EXPECT_EQ(std::vector<int>(climbWaits.begin(), climbWaits.begin() + 4),
              (std::vector<int>{30, 30, 90, 30}));
    ASSERT_GE(rests.size(), 3u);
    EXPECT_EQ(std::vector<int>(rests.begin(), rests.begin() + 3), (std::vector<int>{75, 165, 165}));
    // Mode order of one cycle.
    std::vector<int32_t> order;
    for (std::size_t i = 0; i < 6; ++i) order.push_back(changes[i].second);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 4, 5, 1, 2}));
    for (const Step& s : steps) {
        EXPECT_GE(s.x, 0.0f);
        EXPECT_LE(s.x, 272.0f);
    }
}

// ---- Stage 3 ----

TEST_F(BossArena, BurrowerCycleInvulnerablePhasesAndEruption) {
    Enemy& b = Place(3);
    ASSERT_EQ(b.kind, 27);
    player.x = 300.0f; // at the far right: the eruption must still come out inside the arena
    Run(3000);
    std::vector<int32_t> order;
    for (const auto& [f, m] : ModeChanges()) order.push_back(m);
    ASSERT_GE(order.size(), 13u);
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 13),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}));
    EXPECT_EQ(At(1).portrait, 11);

    // Slide: from delay 60 it moves 3 to the left and cannot hurt the hero.
    const int slide = Entered(1);
    for (int f = slide + 1; f < Entered(2); ++f) {
        const Step& s = At(f);
        if (s.delayBefore >= 60 && s.delayBefore < 300) {
            EXPECT_GT(s.noHarm, 0) << f;
            EXPECT_EQ(s.dir, DirRight);
        }
        if (s.delayBefore < 60) {
            EXPECT_EQ(s.noHarm, 0) << f;
        }
    }
    EXPECT_EQ(At(Entered(2)).noHarm, 0);
    EXPECT_FLOAT_EQ(At(Entered(2)).x, 0.0f);

    // Flicker phases on the ground (modes 4, 6 and 8): noHarm counts while delay < 90.
    for (int32_t mode : {4, 6, 8}) {
        SCOPED_TRACE(mode);
        const int from = Entered(mode);
        int counted = 0;
        for (int f = from + 1; At(f).mode == mode; ++f) {
            const Step& s = At(f);
            if (At(f - 1).phase != 0 && mode != 8) continue;
            if (s.delayBefore < 90) {
                EXPECT_GT(s.noHarm, 0) << f;
                ++counted;
            } else {
                EXPECT_EQ(s.noHarm, 0) << f;
            }
        }
        EXPECT_EQ(counted, 90);
    }

    // Shots: jaws (kind 11) owned at its position in modes 2, 4 and 6.
    for (int32_t mode : {2, 4, 6}) {
        const int from = Entered(mode);
        const int to = Entered(mode + 1);
        int jaws = 0;
        for (const Fired& f : FiredBetween(from, to)) {
            if (f.kind != 11) continue;
            ++jaws;
            EXPECT_EQ(f.owner, &enemies[0]);
            EXPECT_EQ(f.dir, DirRight);
            EXPECT_EQ(At(f.frame).delayBefore, mode == 2 ? 60 : mode == 4 ? 120 : 150);
        }
        EXPECT_EQ(jaws, 1) << mode;
    }
    // Bombs in the flights: kind 12 at (x - 8, y - 16), dir 2, 0.5, when (delay + 3) mod 20 is 0.
    int bombs = 0;
    for (const Fired& f : FiredBetween(Entered(3), Entered(4))) {
        ASSERT_EQ(f.kind, 12);
        const Step& s = At(f.frame);
        EXPECT_EQ((s.delayBefore + 3) % 20, 0);
        EXPECT_FLOAT_EQ(f.x, static_cast<float>(static_cast<int32_t>(s.xBefore - 8)));
        EXPECT_FLOAT_EQ(f.y, static_cast<float>(static_cast<int32_t>(s.yBefore - 16)));
        EXPECT_FLOAT_EQ(f.param, 0.5f);
        EXPECT_EQ(f.owner, nullptr);
        ++bombs;
    }
    EXPECT_GT(bombs, 2);

    // Sink: through the floor at the top of the jump, held at 240 - height.
    const int sink = Entered(9);
    const std::vector<Fired> dive = FiredBetween(sink, sink);
    ASSERT_EQ(dive.size(), 2u);
    EXPECT_EQ(dive[1].kind, 30);
    EXPECT_FLOAT_EQ(dive[1].y, 176.0f);
    EXPECT_EQ(At(sink).portrait, 16);
    const int erupt = Entered(10);
    EXPECT_FLOAT_EQ(At(erupt).y, 240.0f - static_cast<float>(enemyTypes[27].height));
    // Eruption: under the hero (held inside the arena) at delay 50, out at 60, debris at 70.
    EXPECT_FLOAT_EQ(At(erupt + 51).x, 288.0f);
    EXPECT_EQ(At(erupt + 61).portrait, 17);
    EXPECT_LT(At(erupt + 61).y, At(erupt + 60).y);
    std::vector<Fired> debris;
    for (const Fired& f : FiredBetween(erupt + 71, erupt + 71))
        if (f.kind == 29) debris.push_back(f);
    ASSERT_EQ(debris.size(), 6u);
    const std::array<std::pair<int32_t, float>, 6> expect = {
        {{1, 0.5f}, {1, 2.0f}, {1, 3.0f}, {2, 0.5f}, {2, 2.0f}, {2, 3.0f}}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(debris[i].dir, expect[i].first);
        EXPECT_FLOAT_EQ(debris[i].param, expect[i].second);
    }
    // Back on the floor with map collision, sliding again.
    const int back = Entered(1, erupt);
    EXPECT_EQ(At(back).aux, 0);
    EXPECT_FLOAT_EQ(At(back).y, 176.0f - static_cast<float>(enemyTypes[27].height));
}

// ---- Stage 4 ----

TEST_F(BossArena, StomperBreaksTheFloorOnItsThirdLandingOverTheWeakStretch) {
    explosionPatterns[0].count = 20;
    Enemy& b = Place(4);
    ASSERT_EQ(b.kind, 28);
    // The hero stands where the boss should land: in range, out of range, then in range.
    const std::array<float, 6> heroAt = {230.0f, 40.0f, 240.0f, 230.0f, 230.0f, 230.0f};
    std::vector<float> landings;
    int breach = -1;
    int patrolFan = -1;
    for (int f = 1; f <= 6000 && b.life > 0; ++f) {
        player.x = heroAt[std::min<std::size_t>(landings.size(), heroAt.size() - 1)];
        const int32_t before = b.age;
        Run(1);
        if (patrolFan < 0 && !FiredBetween(f, f).empty() && FiredBetween(f, f)[0].kind == 13)
            patrolFan = f;
        if (before == 3 && b.age != 3) {
            landings.push_back(b.x);
            EXPECT_EQ(At(f).shake, 20);
            EXPECT_FLOAT_EQ(b.y, 176.0f - static_cast<float>(enemyTypes[28].height));
            if (b.age == 7) {
                breach = f;
                break;
            }
            EXPECT_EQ(tileMap.tiles[11][15], Solid);
        }
    }
    ASSERT_GT(breach, 0);
    int inRange = 0;
    bool elsewhere = false;
    for (float x : landings) {
        if (x >= 208.0f && x <= 256.0f)
            ++inRange;
        else if (inRange > 0)
            elsewhere = true;
    }
    EXPECT_EQ(inRange, 3);
    EXPECT_TRUE(elsewhere);
    EXPECT_EQ(b.guard, 3);
    EXPECT_EQ(portraitNo, 5);
    EXPECT_EQ(portraitTimer, 80);
    for (int c = 13; c <= 17; ++c) EXPECT_EQ(tileMap.tiles[11][c], EmptyCell) << c;
    EXPECT_EQ(tileMap.tiles[11][12], Solid);

    // The patrol's fan of five fireballs from (x, y + 32).
    ASSERT_GT(patrolFan, 0);
    const std::vector<Fired> fan = FiredBetween(patrolFan, patrolFan);
    ASSERT_EQ(fan.size(), 5u);
    const std::array<float, 5> angles = {1.57f, 2.44f, 0.69f, 2.09f, 1.04f};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(fan[i].param, angles[i]);
    EXPECT_EQ(At(patrolFan).delayBefore, 40);
    // Shock wave: twenty sparks across the floor, 31 frames after a landing.
    const int wave = Entered(5);
    const std::vector<Fired> sparks = FiredBetween(wave, wave);
    ASSERT_EQ(sparks.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(sparks[i].kind, 14);
        EXPECT_FLOAT_EQ(sparks[i].x, 16.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(sparks[i].y, 160.0f);
    }
    EXPECT_EQ(wave, Entered(4) + 31);

    // Through the breach: one chain explosion below the screen, the slot leaves the view,
    // and the explosion ends the stage.
    int f = 0;
    while (b.life > 0 && f < 100) {
        Run(1);
        UpdateExplosions(game, false, 0.0f);
        ++f;
    }
    EXPECT_EQ(b.life, 0);
    int chains = 0;
    for (const Explosion& e : explosions)
        if (e.life > 0 && e.kind >= 8) ++chains;
    EXPECT_EQ(chains, 1);
    int frames = 0;
    while (game.stageCleared == 0 && frames < 200) {
        UpdateExplosions(game, false, 0.0f);
        ++frames;
    }
    EXPECT_EQ(game.stageCleared, 1);
    EXPECT_EQ(frames, 20 * 10 / 4 + 10 - 1);
}

// ---- Stage 5 ----

TEST_F(BossArena, TeleporterEndsOnItsSpotsAndRepeatsForTheSameSeed) {
    const std::set<std::pair<float, float>> spots = {{88, 32},  {216, 32}, {24, 80},  {152, 80},
                                                     {280, 80}, {88, 112}, {216, 112}};
    auto fight = [&](uint32_t seed) {
        steps.clear();
        fired.clear();
        frame = 0;
        SeedRandom(seed);
        Place(5);
        Run(1400);
        std::vector<std::pair<float, float>> ends;
        for (const auto& [f, m] : ModeChanges())
            if (m == 3 || m == 5 || m == 7) ends.push_back({At(f).x, At(f).y});
        return ends;
    };
    const auto first = fight(1234);
    ASSERT_GE(first.size(), 6u);
    for (const auto& p : first) EXPECT_TRUE(spots.count(p)) << p.first << "," << p.second;
    // Every teleporting frame puts it on a spot, 30 of them per teleport.
    int teleportFrames = 0;
    for (const Step& s : steps) {
        const int32_t mode = s.frame > 1 ? At(s.frame - 1).mode : 0;
        if (mode == 2 || mode == 4 || mode == 6) {
            EXPECT_GT(s.noHarm, 0);
        }
        if (s.x != s.xBefore || s.y != s.yBefore) {
            EXPECT_TRUE(spots.count({s.x, s.y}));
        }
    }
    for (const auto& [f, m] : ModeChanges())
        if (m == 2 && f < Entered(3, f)) teleportFrames = Entered(3, f) - f;
    EXPECT_EQ(teleportFrames, 30);
    EXPECT_EQ(Entered(2), 62);

    // The bursts: 61 frames after arriving, four bolts from (x - 8, y), no owner.
    struct Expect {
        int32_t mode, portrait, kind;
        std::array<int32_t, 4> dir;
        std::array<float, 4> angle;
    };
    const std::array<Expect, 3> bursts = {{
        {3, 18, 15, {2, 2, 2, 1}, {0.0f, 1.57f, 4.71f, 0.0f}},
        {5, 19, 15, {2, 2, 1, 1}, {0.78f, 5.49f, 0.78f, 5.49f}},
        {7, 20, 16, {2, 2, 2, 2}, {0.78f, 2.35f, 3.92f, 5.49f}},
    }};
    for (const Expect& e : bursts) {
        SCOPED_TRACE(e.mode);
        const int arrive = Entered(e.mode);
        const std::vector<Fired> burst = FiredBetween(arrive, arrive + 100);
        ASSERT_EQ(burst.size(), 4u);
        const Step& s = At(burst[0].frame);
        EXPECT_EQ(s.delayBefore, 60);
        EXPECT_EQ(s.portrait, e.portrait);
        EXPECT_EQ(s.noHarm, 0);
        EXPECT_GT(At(burst[0].frame - 1).noHarm, 0);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(burst[i].kind, e.kind);
            EXPECT_EQ(burst[i].dir, e.dir[i]);
            EXPECT_FLOAT_EQ(burst[i].param, e.angle[i]);
            EXPECT_FLOAT_EQ(burst[i].x, static_cast<float>(static_cast<int32_t>(s.x - 8)));
            EXPECT_FLOAT_EQ(burst[i].y, s.y);
            EXPECT_EQ(burst[i].owner, nullptr);
        }
    }
    const std::vector<Step> firstSteps = steps;
    const auto again = fight(1234);
    EXPECT_EQ(again, first);
    ASSERT_EQ(steps.size(), firstSteps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(steps[i].x, firstSteps[i].x) << i;
        ASSERT_EQ(steps[i].y, firstSteps[i].y) << i;
    }
    EXPECT_NE(fight(99), first);
}

// ---- Stage 6 ----

TEST_F(BossArena, FinalFirstFormDancesAndFiresItsTwoVolleys) {
    SeedRandom(7);
    Enemy& b = Place(6);
    ASSERT_EQ(b.kind, 30);
    Run(1000);
    EXPECT_EQ(At(1).portrait, 14);
    EXPECT_EQ(Entered(1), 31);
    EXPECT_EQ(Entered(2), 31 + 191);
    EXPECT_EQ(Entered(3), 31 + 2 * 191);
    EXPECT_EQ(Entered(4), 31 + 3 * 191);
    EXPECT_EQ(Entered(1, 40), 31 + 3 * 191 + 261);
    // The dance: blinking from delay 90 to 170, new spots at 100, 120 and 140.
    const int dance = Entered(1);
    for (int d = 0; d < 190; ++d) {
        const Step& s = At(dance + 1 + d);
        EXPECT_EQ(s.noHarm > 0, d >= 90 && d <= 170) << d;
        EXPECT_FLOAT_EQ(s.y, 112.0f);
        if (d != 100 && d != 120 && d != 140) {
            EXPECT_EQ(s.x, s.xBefore) << d;
        }
    }
    const float at140 = At(dance + 141).x;
    EXPECT_TRUE(at140 <= 90.0f || (at140 >= 200.0f && at140 <= 288.0f)) << at140;
    // Volley one: five at 2.5, high and low in turn.
    const int v1 = Entered(2);
    EXPECT_EQ(At(v1 + 1).portrait, 24);
    const std::vector<Fired> one = FiredBetween(v1, Entered(3));
    ASSERT_EQ(one.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Step& s = At(one[i].frame);
        EXPECT_EQ(s.delayBefore, 30 * static_cast<int32_t>(i));
        EXPECT_EQ(one[i].kind, 17);
        EXPECT_FLOAT_EQ(one[i].param, 2.5f);
        EXPECT_FLOAT_EQ(one[i].y, 112.0f + (i % 2 == 0 ? 20.0f : 48.0f));
        EXPECT_FLOAT_EQ(one[i].x, s.dir == DirLeft ? s.x - 16.0f : s.x + 32.0f);
    }
    // Volley two: four slow low ones (every 45) and four fast high ones (every 55).
    const int v2 = Entered(4);
    EXPECT_EQ(At(v2 + 1).portrait, 25);
    std::vector<std::pair<int32_t, float>> two;
    for (const Fired& f : FiredBetween(v2, Entered(1, v2)))
        two.push_back({At(f.frame).delayBefore, f.param});
    EXPECT_EQ(two, (std::vector<std::pair<int32_t, float>>{{0, 1.5f},
                                                           {0, 3.0f},
                                                           {45, 1.5f},
                                                           {55, 3.0f},
                                                           {90, 1.5f},
                                                           {110, 3.0f},
                                                           {135, 1.5f},
                                                           {165, 3.0f}}));
}

TEST_F(BossArena, FinalSecondFormSpinsThroughFiveJumps) {
    // Brought in as the play scene does it.
    Enemy& b = enemies[0];
    b = Body{};
    b.kind = 31;
    b.life = enemyTypes[31].life;
    b.inUse = 1;
    b.dir = DirLeft;
    b.x = 200.0f;
    b.y = 112.0f;
    player.x = 60.0f;
    Run(1200);
    std::vector<int32_t> order;
    for (const auto& [f, m] : ModeChanges()) order.push_back(m);
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 6),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 0}));
    // The walk ends near the hero.
    const int leap = Entered(3);
    EXPECT_LE(At(leap).x - 8.0f, 68.0f);
    // Leaping volley: five waves stepping up from y 136.
    std::vector<float> ys;
    for (const Fired& f : FiredBetween(leap, Entered(4))) {
        EXPECT_EQ(f.kind, 32);
        EXPECT_FLOAT_EQ(f.param, 3.0f);
        ys.push_back(f.y);
    }
    EXPECT_EQ(ys, (std::vector<float>{136, 126, 116, 106, 96}));
    EXPECT_EQ(At(leap + 11).portrait, 21);

    // Five jumps: spinning in the air, two ground waves at every landing.
    const int jumps = Entered(4);
    const int hover = Entered(5);
    int airborne = 0;
    int landings = 0;
    std::set<int32_t> dirs;
    for (int f = jumps + 1; f < hover; ++f) {
        const Step& s = At(f);
        if (At(f - 1).phase == 2) {
            ++airborne;
            EXPECT_EQ(s.dir, (s.delayBefore / 5) % 2) << f;
            dirs.insert(s.dir);
        }
        const std::vector<Fired> waves = FiredBetween(f, f);
        if (!waves.empty()) {
            ++landings;
            ASSERT_EQ(waves.size(), 2u);
            EXPECT_EQ(s.phase, 0);
            EXPECT_FLOAT_EQ(waves[0].x, static_cast<float>(static_cast<int32_t>(s.x)));
            EXPECT_FLOAT_EQ(waves[0].y, static_cast<float>(static_cast<int32_t>(s.y + 48)));
            EXPECT_EQ(waves[0].dir, DirLeft);
            EXPECT_FLOAT_EQ(waves[1].x, static_cast<float>(static_cast<int32_t>(s.x + 24)));
            EXPECT_EQ(waves[1].dir, DirRight);
            EXPECT_FLOAT_EQ(waves[1].param, 4.0f);
            EXPECT_EQ(s.delay, 0);
        }
    }
    EXPECT_EQ(landings, 5);
    EXPECT_GT(airborne, 50);
    EXPECT_EQ(dirs, (std::set<int32_t>{0, 1}));
    // The ground waves run at the hero's height.
    EXPECT_FLOAT_EQ(At(jumps).y + 48.0f, 160.0f);
    // Hover: up 72, three charged fireballs, back down onto the floor.
    const std::vector<Fired> three = FiredBetween(hover, Entered(0, hover));
    ASSERT_EQ(three.size(), 3u);
    for (const Fired& f : three) {
        EXPECT_EQ(f.kind, 19);
        EXPECT_FLOAT_EQ(f.param, 5.0f);
    }
    EXPECT_FLOAT_EQ(At(hover + 50).y, 112.0f - 72.0f);
    EXPECT_FLOAT_EQ(At(Entered(0, hover)).y, 112.0f);
    for (const Step& s : steps) {
        EXPECT_GE(s.x, 0.0f);
        EXPECT_LE(s.x, 288.0f);
    }
}

} // namespace

// ---- Whole fights through the built program ----
//
// s<N>.rep are replays of stage N (a normal game for stage 1, practice for the others) in the
// fixture game folder: two short walking areas and a one-screen arena with the boss marker.
// s4..s6 were found by the autoplay tool (tools/autoplay, --game on that folder), winning by
// the sword (s6 fires its two special shots as well):
//   autoplay --game tests/fixtures/bosses/game --stage N --out tests/fixtures/bosses/sN.rep
// (stage 4 with --hold 10 and stage 6 with --beam 8: those wins come late enough for the golem
// to rise again and for the first form to finish a whole cycle).
// s1..s3, breach4.rep and rush.rep come from tests/fixtures/bosses/tools/bossplay.cpp (built
// beside autoplay, build/tools/autoplay/bossplay), from the fixture game folder with media,
// sound, music and save added:
//   bossplay --game G --prefix sN.rep --calm F --beam 16 --out sN.rep  (F = 560, 1400, 1800)
//   bossplay --game G --prefix s4.rep --breach --beam 24 --hold 4 --out breach4.rep
//   bossplay --game G --mode 7 --seed 1 --beam 48 --hold 4 --out rush.rep

namespace {

struct TraceLine {
    int64_t frame, scene, stage, area, life, bossLife, areaFrames, bolts, lives, score;
    double bossX, bossY, x;
};

double Number(const std::string& json, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const size_t at = json.find(tag);
    if (at == std::string::npos) return -1e30;
    return std::strtod(json.c_str() + at + tag.size(), nullptr);
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<TraceLine> ParseTrace(const std::string& text) {
    std::vector<TraceLine> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto i = [&](const char* k) { return static_cast<int64_t>(Number(line, k)); };
        out.push_back({i("frame"), i("scene"), i("stage"), i("area"), i("life"), i("bossLife"),
                       i("areaFrames"), i("bolts"), i("lives"), i("score"), Number(line, "bossX"),
                       Number(line, "bossY"), Number(line, "x")});
    }
    return out;
}

class BossFights : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("grandulo_bosses_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::copy(fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/bosses/game", dir,
                 fs::copy_options::recursive);
        for (const char* folder : {"media", "sound", "music", "save"})
            fs::create_directories(dir / folder);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays a replay headless; returns the summary line and fills `trace`.
    std::string Play(const std::string& replay, std::string& trace,
                     const std::string& extra = "--no-raster") {
        const std::string command = "cd '" + dir.string() +
                                    "' && ASAN_OPTIONS=detect_leaks=0 '" GRANDULO_EXE
                                    "' --headless " +
                                    extra + " --trace trace.jsonl " + replay + " > out.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        trace = ReadAll(dir / "trace.jsonl");
        return ReadAll(dir / "out.txt");
    }
    void CopyReplay(int stage) {
        const std::string name = "s" + std::to_string(stage) + ".rep";
        fs::copy_file(fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/bosses" / name, dir / name);
    }
    // The same replay with the hero standing idle from his arrival in the arena on.
    void WriteIdleReplay(int stage, int64_t arrival, int64_t frames) {
        const std::string rep = ReadAll(dir / ("s" + std::to_string(stage) + ".rep"));
        size_t p = rep.find('\n');
        p = rep.find('\n', p + 1);
        const size_t body = rep.find('\n', p + 1) + 1;
        std::string out = rep.substr(0, p + 1) + std::to_string(frames) + "\n";
        out += rep.substr(body, static_cast<size_t>(arrival));
        out.append(static_cast<size_t>(frames - arrival), '\0');
        std::ofstream(dir / "idle.rep", std::ios::binary) << out;
    }

    fs::path dir;
};

struct FightFacts {
    int64_t arrival = -1;         // first frame in the arena
    std::vector<int64_t> defeats; // frames on which slot 0's life reached 0
    std::vector<int64_t> comings; // frames on which a boss came into slot 0 after the first
    int64_t result = -1;          // first StageResult frame
    std::set<std::pair<double, double>> positions;
    double minY = 1e9, maxY = -1e9;
    int64_t maxBolts = 0;
    bool clocksFrozen = true; // areaFrames unchanged after the last defeat
};

FightFacts Facts(const std::vector<TraceLine>& trace, int stage) {
    FightFacts f;
    const TraceLine* last = nullptr;
    int64_t frozenAt = -1;
    for (const TraceLine& t : trace) {
        if (t.scene == 6 && f.result < 0) f.result = t.frame;
        if (t.stage != stage || t.area != 3) continue;
        if (f.arrival < 0) f.arrival = t.frame;
        if (last != nullptr && last->bossLife > 0 && t.bossLife <= 0) {
            f.defeats.push_back(t.frame);
            frozenAt = t.areaFrames;
        }
        if (last != nullptr && t.bossLife > last->bossLife) {
            f.comings.push_back(t.frame);
            f.clocksFrozen = true; // judged after the last defeat only
        }
        if (t.bossLife > 0) {
            f.positions.insert({t.bossX, t.bossY});
            f.minY = std::min(f.minY, t.bossY);
            f.maxY = std::max(f.maxY, t.bossY);
            f.maxBolts = std::max(f.maxBolts, t.bolts);
            frozenAt = -1;
        } else if (frozenAt >= 0 && t.areaFrames != frozenAt) {
            f.clocksFrozen = false;
        }
        last = &t;
    }
    return f;
}

// A chain explosion of the shipped pattern 0 (20 points) lasts 60 frames, then the stage
// waits 120 frames before its result.
constexpr int64_t ChainFrames = 20 * 10 / 4 + 10;
constexpr int64_t ClearWait = 120;

TEST_F(BossFights, EachStageBossIsFoughtDefeatedAndClearedAndReplaysExactly) {
    struct Case {
        int stage;
        int64_t life;
        double minYBelow; // the boss went at least this high (smaller y) in the fight
        double maxYAbove; // or at least this low
    };
    const std::array<Case, 5> cases = {{
        {1, 45, 20.0, 127.0},  // the big third hop reaches the top of the screen
        {2, 36, 17.0, 143.0},  // along the ceiling, under row 0
        {3, 75, 130.0, 143.0}, // jumps and hovers above the floor
        {4, 45, 1.0, 159.0},   // patrols low, stomps onto the floor, rises to the top
        {5, 60, 33.0, 111.0},  // spots from y 32 to 112
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        CopyReplay(c.stage);
        std::string trace;
        const std::string name = "s" + std::to_string(c.stage) + ".rep";
        const std::string summary = Play(name, trace);
        const std::vector<TraceLine> lines = ParseTrace(trace);
        ASSERT_FALSE(lines.empty());
        const FightFacts f = Facts(lines, c.stage);
        ASSERT_GE(f.arrival, 0);
        const TraceLine& first = *std::find_if(lines.begin(), lines.end(), [&](const TraceLine& t) {
            return t.stage == c.stage && t.area == 3;
        });
        EXPECT_EQ(first.bossLife, c.life);
        // It moved through its cycle and fired.
        EXPECT_GT(f.positions.size(), c.stage == 5 ? 5u : 100u);
        EXPECT_LT(f.minY, c.minYBelow);
        EXPECT_GT(f.maxY, c.maxYAbove);
        EXPECT_GT(f.maxBolts, 0);
        if (c.stage == 5) {
            const std::set<std::pair<double, double>> spots = {
                {88, 32}, {216, 32}, {24, 80}, {152, 80}, {280, 80}, {88, 112}, {216, 112}};
            for (const auto& p : f.positions)
                EXPECT_TRUE(spots.count(p)) << p.first << "," << p.second;
        }
        // Defeated once; the clocks stop; the result comes after the explosion and the wait.
        ASSERT_EQ(f.defeats.size(), 1u);
        EXPECT_TRUE(f.comings.empty());
        EXPECT_TRUE(f.clocksFrozen);
        EXPECT_EQ(f.result - f.defeats[0], ChainFrames + ClearWait);

        // Played again: the same trace and the same final state.
        std::string again;
        EXPECT_EQ(Play(name, again), summary);
        EXPECT_EQ(again, trace);
        EXPECT_NE(summary.find("\"stateHash\""), std::string::npos);
    }
}

TEST_F(BossFights, FinalBossSecondFormComesOnceAfterTheFirstFormsExplosion) {
    CopyReplay(6);
    std::string trace;
    const std::string summary = Play("s6.rep", trace);
    const std::vector<TraceLine> lines = ParseTrace(trace);
    const FightFacts f = Facts(lines, 6);
    ASSERT_GE(f.arrival, 0);
    ASSERT_EQ(f.defeats.size(), 2u);
    ASSERT_EQ(f.comings.size(), 1u);
    // The first form went through its whole cycle: opening, dance, volley, dance, volley.
    EXPECT_GE(f.defeats[0] - f.arrival, 31 + 3 * 191 + 261);
    // The first form's chain explosion runs out, and on that Play frame the second form takes
    // slot 0 with its own life; the first defeat left the clocks running.
    EXPECT_EQ(f.comings[0] - f.defeats[0], ChainFrames);
    int64_t clockAtFirst = -1, clockAtSecond = -1;
    for (const TraceLine& t : lines) {
        if (t.frame == f.defeats[0]) clockAtFirst = t.areaFrames;
        if (t.frame == f.comings[0]) {
            clockAtSecond = t.areaFrames;
            EXPECT_EQ(t.bossLife, 48);
        }
    }
    EXPECT_EQ(clockAtSecond - clockAtFirst, ChainFrames);
    EXPECT_TRUE(f.clocksFrozen);
    EXPECT_EQ(f.result - f.defeats[1], ChainFrames + ClearWait);
    std::string again;
    EXPECT_EQ(Play("s6.rep", again), summary);
    EXPECT_EQ(again, trace);
}

TEST_F(BossFights, LeftAloneTheWyrmSinksUnderTheFloorAndErupts) {
    CopyReplay(3);
    std::string trace;
    Play("s3.rep", trace);
    const int64_t arrival = Facts(ParseTrace(trace), 3).arrival;
    ASSERT_GT(arrival, 0);
    WriteIdleReplay(3, arrival, arrival + 1040);
    Play("idle.rep", trace);
    const std::vector<TraceLine> lines = ParseTrace(trace);
    const FightFacts f = Facts(lines, 3);
    // Buried at 240 - height, it moves under the standing hero and comes up through the floor
    // beneath him.
    EXPECT_EQ(f.maxY, 240.0 - 32.0);
    bool underHero = false, comingUp = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const TraceLine& t = lines[i];
        if (lines[i - 1].bossY == 208.0 && t.bossY == 208.0 && t.bossX != lines[i - 1].bossX &&
            t.bossX == t.x)
            underHero = true;
        if (underHero && lines[i - 1].bossY == 208.0 && t.bossY < 208.0) comingUp = true;
    }
    EXPECT_TRUE(underHero);
    EXPECT_TRUE(comingUp);
}

// The frames of stage `stage`'s arena up to (not including) the first one on which the boss has
// lost a point of life: what the boss did while the hero only kept out of its way.
std::vector<TraceLine> Untouched(const std::vector<TraceLine>& lines, int stage) {
    std::vector<TraceLine> out;
    for (const TraceLine& t : lines) {
        if (t.stage != stage || t.area != 3) continue;
        if (!out.empty() && t.bossLife < out.front().bossLife) break;
        out.push_back(t);
    }
    return out;
}

// Lengths of the runs of consecutive frames for which `in` holds.
template <typename F> std::vector<int64_t> Runs(const std::vector<TraceLine>& lines, F in) {
    std::vector<int64_t> out;
    int64_t n = 0;
    for (const TraceLine& t : lines) {
        if (in(t)) {
            ++n;
        } else if (n > 0) {
            out.push_back(n);
            n = 0;
        }
    }
    if (n > 0) out.push_back(n);
    return out;
}

// s1..s3.rep: the hero keeps clear for a fixed time (the finder threw away every input that
// hurt the boss before it; tests/fixtures/bosses/tools/bossplay.cpp --calm), then wins. The
// boss must have run its whole cycle of modes before its first wound.
TEST_F(BossFights, EachEarlyBossRunsItsWholeCycleBeforeItIsWounded) {
    std::string trace;
    // Toad: three hops, the rockfall from the far edge, and the next hop series.
    CopyReplay(1);
    Play("s1.rep", trace);
    {
        const std::vector<TraceLine> calm = Untouched(ParseTrace(trace), 1);
        ASSERT_GT(calm.size(), 400u);
        const double ground = calm.front().bossY;
        std::vector<TraceLine> grounded;
        std::vector<int64_t> landings;
        for (size_t i = 1; i < calm.size(); ++i)
            if (calm[i - 1].bossY < ground && calm[i].bossY == ground)
                landings.push_back(calm[i].frame);
        ASSERT_GE(landings.size(), 4u);
        // Between the third and the fourth landing it stays down for the whole rockfall (161
        // frames and the take-off) while rocks fall.
        const int64_t rest = landings[3] - landings[2];
        EXPECT_GE(rest, 161);
        EXPECT_LT(landings[1] - landings[0], 100);
        EXPECT_LT(landings[2] - landings[1], 100);
        int64_t rocks = 0;
        for (const TraceLine& t : calm)
            if (t.frame > landings[2] && t.frame < landings[3]) rocks = std::max(rocks, t.bolts);
        EXPECT_GT(rocks, 0);
        // The hops carried it from one edge of the arena to the other.
        double minX = 1e9, maxX = -1e9;
        for (const TraceLine& t : calm) {
            minX = std::min(minX, t.bossX);
            maxX = std::max(maxX, t.bossX);
        }
        EXPECT_EQ(minX, 0.0);
        EXPECT_EQ(maxX, 288.0);
    }
    // Crab: three ceiling runs (variants 0, 1, 2); the wait on the wall before the third climb
    // is 60 frames longer than before the first two.
    CopyReplay(2);
    Play("s2.rep", trace);
    {
        const std::vector<TraceLine> calm = Untouched(ParseTrace(trace), 2);
        ASSERT_FALSE(calm.empty());
        const double ground = calm.front().bossY;
        const std::vector<int64_t> ceiling =
            Runs(calm, [](const TraceLine& t) { return t.bossY < 17.0; });
        ASSERT_GE(ceiling.size(), 3u);
        for (int64_t n : ceiling) EXPECT_GT(n, 60); // along the whole ceiling, 3 a frame
        const std::vector<int64_t> waits =
            Runs(calm, [&](const TraceLine& t) { return t.bossX == 0.0 && t.bossY == ground; });
        ASSERT_GE(waits.size(), 3u);
        EXPECT_EQ(waits[1], waits[0]);
        EXPECT_EQ(waits[2] - waits[0], 60);
        // And it came down from the third run before its first wound.
        EXPECT_GE(Runs(calm, [&](const TraceLine& t) { return t.bossY == ground; }).size(), 4u);
    }
    // Wyrm: all the way round — slide, flights, walk, the sink to 240 - height, the eruption,
    // back on the floor and sliding to the wall again.
    CopyReplay(3);
    Play("s3.rep", trace);
    {
        const std::vector<TraceLine> calm = Untouched(ParseTrace(trace), 3);
        ASSERT_FALSE(calm.empty());
        const double ground = calm.front().bossY;
        size_t i = 0;
        auto until = [&](auto pred) {
            while (i < calm.size() && !pred(calm[i])) ++i;
            return i < calm.size();
        };
        EXPECT_TRUE(until([](const TraceLine& t) { return t.bossY < 130.0; }));  // flying
        EXPECT_TRUE(until([](const TraceLine& t) { return t.bossY == 208.0; })); // buried
        const int64_t buried = calm[std::min(i, calm.size() - 1)].frame;
        EXPECT_TRUE(until([](const TraceLine& t) { return t.bossY < 100.0; })); // erupted
        EXPECT_TRUE(until([&](const TraceLine& t) { return t.bossY == ground; }));
        EXPECT_TRUE(until([&](const TraceLine& t) { return t.bossX == 0.0; })); // slid again
        EXPECT_GT(calm.back().frame, buried);
    }
}

// The golem is never touched: the hero lures it over the weak stretch until its third stomp
// there breaks the floor; it falls through, its chain explosion runs out and the stage result
// follows. (Found with bossplay --breach.)
TEST_F(BossFights, TheGolemBreaksTheFloorAndTheStageEndsThroughTheBreach) {
    fs::copy_file(fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/bosses/breach4.rep",
                  dir / "breach4.rep");
    std::string trace;
    const std::string summary = Play("breach4.rep", trace);
    const std::vector<TraceLine> lines = ParseTrace(trace);
    int64_t fell = -1, result = -1, stomps = 0;
    const TraceLine* last = nullptr;
    for (const TraceLine& t : lines) {
        if (t.stage != 4 || t.area != 3) continue;
        if (fell < 0 && last != nullptr && last->bossY == 240.0 && t.bossY == 241.0) fell = t.frame;
        // Never wounded: full life until the slot is emptied under the floor.
        EXPECT_TRUE(t.bossLife == 45 || (t.bossLife == 0 && fell >= 0)) << t.frame;
        // Landings on the floor (y 176 - 64) over the weak stretch.
        if (last != nullptr && last->bossY != 112.0 && t.bossY == 112.0 && t.bossX >= 208.0 &&
            t.bossX <= 256.0)
            ++stomps;
        if (t.scene == 6 && result < 0) result = t.frame;
        last = &t;
    }
    ASSERT_GE(fell, 0);
    EXPECT_GE(stomps, 3);
    EXPECT_GT(last->life, 0);
    // Below the floor the golem starts its chain explosion on the frame it sinks to 241; that
    // chain is counted down in the same frame, so the stage clears one frame sooner than after
    // a defeat by the sword.
    EXPECT_EQ(result - fell, ChainFrames + ClearWait - 1);
    EXPECT_NE(summary.find("\"stage\":4"), std::string::npos);
    std::string again;
    EXPECT_EQ(Play("breach4.rep", again), summary);
    EXPECT_EQ(again, trace);
}

// The boss rush: the title offers it at progress 7 and starts in the first arena with one
// life; rush.rep then beats all six bosses in a row on that one life.
TEST_F(BossFights, BossRushBeatsTheSixBossesInARowOnOneLife) {
    std::ofstream(dir / "save/save.dat", std::ios::binary) << "0\r\n7\r\n";
    {
        std::ofstream(dir / "menu.pad") << "0*40\n1\n0*6\n1\n0*6\n10\n0*100\n";
        std::string trace;
        Play("", trace, "--no-raster --frames 200 --pad menu.pad");
        const std::vector<TraceLine> lines = ParseTrace(trace);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().stage, 1);
        EXPECT_EQ(lines.front().area, 3);
        EXPECT_EQ(lines.front().lives, 1);
        EXPECT_EQ(lines.front().bossLife, 45);
    }
    fs::copy_file(fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/bosses/rush.rep",
                  dir / "rush.rep");
    std::string trace;
    const std::string summary = Play("rush.rep", trace);
    const std::vector<TraceLine> lines = ParseTrace(trace);
    ASSERT_FALSE(lines.empty());
    std::vector<int64_t> stages;
    int64_t defeats = 0, comings = 0;
    const TraceLine* last = nullptr;
    for (const TraceLine& t : lines) {
        EXPECT_EQ(t.area, 3);
        EXPECT_EQ(t.lives, 1);
        // The frame that ends the clear wait already counts the next stage: it belongs to
        // the arena before.
        if (t.scene == 1) continue;
        if (stages.empty() || stages.back() != t.stage) {
            stages.push_back(t.stage);
            // The hero's life carries over from the last arena: no refill (the wyrm, placed
            // on the hero's start, may bite him on the very first frame).
            if (last != nullptr) {
                EXPECT_LE(t.life, last->life) << "stage " << t.stage;
            }
            EXPECT_GT(t.bossLife, 0) << "stage " << t.stage;
        } else if (last != nullptr) {
            if (last->bossLife > 0 && t.bossLife <= 0) ++defeats;
            if (t.bossLife > last->bossLife) ++comings;
        }
        last = &t;
    }
    EXPECT_EQ(stages, (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(defeats, 7);
    EXPECT_EQ(comings, 1);
    EXPECT_GT(last->life, 0);
    EXPECT_EQ(last->scene, 8); // FinalResult after the sixth
    // The rush scores but never touches the high score, and a playback writes no save.
    EXPECT_GT(last->score, 0);
    EXPECT_NE(summary.find("\"hiScore\":0,"), std::string::npos);
    EXPECT_NE(summary.find("\"progress\":7,"), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "save/save.dat"), "0\r\n7\r\n");
    std::string again;
    EXPECT_EQ(Play("rush.rep", again), summary);
    EXPECT_EQ(again, trace);
}

} // namespace

namespace {

std::vector<std::string> FileLines(const fs::path& path) {
    std::vector<std::string> out;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The fixture game keeps its own copy of the tables so that the recorded fights stay valid
// while other rows change; the boss rows and the bolts they fire must still be the shipped
// ones (if not: copy the tables over and make the replays again).
TEST(BossFixture, BossRowsMatchTheShippedTables) {
    const fs::path shipped = fs::path(GRANDULO_SOURCE_DIR) / "data";
    const fs::path fixture = fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/bosses/game/data";
    const auto enemiesShipped = FileLines(shipped / "tekidata.csv");
    const auto enemiesFixture = FileLines(fixture / "tekidata.csv");
    for (size_t row = 25; row <= 31; ++row) {
        ASSERT_LT(row + 2, std::min(enemiesShipped.size(), enemiesFixture.size()));
        EXPECT_EQ(enemiesFixture[row + 2], enemiesShipped[row + 2]) << "enemy row " << row;
    }
    const auto boltsShipped = FileLines(shipped / "boltdata.csv");
    const auto boltsFixture = FileLines(fixture / "boltdata.csv");
    for (size_t kind :
         {9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 27, 28, 29, 30, 32}) {
        ASSERT_LT(kind + 2, std::min(boltsShipped.size(), boltsFixture.size()));
        EXPECT_EQ(boltsFixture[kind + 2], boltsShipped[kind + 2]) << "bolt kind " << kind;
    }
    EXPECT_EQ(FileLines(fixture / "baku.dat"), FileLines(shipped / "baku.dat"));
}

} // namespace
