// Explosions, chain explosions, the pattern file, portraits and the scripted map changes.
#include <gtest/gtest.h>

#include <climits>

#include <cstring>
#include <string>
#include <vector>

#include "combat_support.h"

using testsupport::Pixel;

namespace {

using combat::World;
namespace fs = std::filesystem;

uint32_t CellColour(int c) {
    return static_cast<uint32_t>(0x400000 * (c + 1) + 0x10);
}

class Explosions : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        fs::create_directories("data");
        fs::create_directories("media");
        ClearScreen();
        for (int c = 0; c < 3; ++c) DrawFilledBox(c * 16, 0, c * 16 + 16, 16, CellColour(c), 1);
        ASSERT_TRUE(WriteFramePng("media/bakuen.png"));
        ClearScreen();
        WritePatterns({Points(20, 1, 2), Points(20, 3, 5)}, 2);
        ASSERT_TRUE(LoadEffects());
    }
    // n points (k*ax, k*ay), k = 1..n.
    static std::vector<std::pair<int, int>> Points(int n, int ax, int ay) {
        std::vector<std::pair<int, int>> p;
        for (int k = 1; k <= n; ++k) p.emplace_back(k * ax, k * ay);
        return p;
    }
    static void WritePatterns(const std::vector<std::vector<std::pair<int, int>>>& patterns,
                              int declared, int cutLast = 0) {
        std::string text = std::to_string(declared) + "\r\n";
        for (size_t p = 0; p < patterns.size(); ++p) {
            text += std::to_string(patterns[p].size()) + "\r\n";
            size_t n = patterns[p].size();
            if (p + 1 == patterns.size()) n -= static_cast<size_t>(cutLast);
            for (size_t j = 0; j < n; ++j) {
                text += std::to_string(patterns[p][j].first) + "," +
                        std::to_string(patterns[p][j].second) + "\r\n";
            }
        }
        std::ofstream("data/baku.dat", std::ios::binary) << text;
    }
    // Which bakuen cell covers the pixel, or -1.
    static int CellAt(int x, int y) {
        for (int c = 0; c < 3; ++c)
            if (Pixel(x, y) == CellColour(c)) return c;
        return -1;
    }
    static int Busy(int32_t kind) {
        int n = 0;
        for (const Explosion& e : explosions) n += e.life > 0 && e.kind == kind;
        return n;
    }
    bool Frame(bool frozen = false, float shake = 0.0f) {
        ClearScreen();
        return UpdateExplosions(game, frozen, shake);
    }
};

TEST_F(Explosions, PatternFileIsReadIntoTheTable) {
    EXPECT_EQ(explosionPatterns[0].count, 20);
    EXPECT_EQ(explosionPatterns[0].dx[0], 1);
    EXPECT_EQ(explosionPatterns[0].dy[19], 40);
    EXPECT_EQ(explosionPatterns[1].dx[2], 9);
    EXPECT_EQ(explosionPictures[2] >= 0, true);
}

TEST_F(Explosions, MissingOrShortPatternFileFails) {
    fs::remove("data/baku.dat");
    EXPECT_FALSE(LoadEffects());
    WritePatterns({Points(5, 1, 1)}, 1, 2); // two point lines missing
    EXPECT_FALSE(LoadEffects());
    WritePatterns({Points(5, 1, 1)}, 2); // a second pattern promised, not there
    EXPECT_FALSE(LoadEffects());
    std::ofstream("data/baku.dat", std::ios::binary) << "";
    EXPECT_FALSE(LoadEffects());
}

TEST_F(Explosions, OversizedPatternsAreCutToTheTable) {
    // Six patterns, the first with 40 points: the table keeps 4 patterns of at most 30.
    std::vector<std::vector<std::pair<int, int>>> many;
    many.push_back(Points(40, 1, 1));
    for (int p = 1; p < 6; ++p) many.push_back(Points(3, p, p));
    WritePatterns(many, 6);
    ASSERT_TRUE(LoadEffects());
    EXPECT_EQ(explosionPatterns[0].count, 30);
    EXPECT_EQ(explosionPatterns[0].dx[29], 30);
    EXPECT_EQ(explosionPatterns[3].dx[0], 3);
    SpawnExplosion(8, 0, 0, nullptr);
    EXPECT_EQ(explosions[0].life, 30 * 10 / 4 + 10);
}

TEST_F(Explosions, PortraitsAreLoadedInOrderFromOne) {
    ClearScreen();
    DrawFilledBox(0, 0, 8, 8, 0xFF0000, 1);
    ASSERT_TRUE(WriteFramePng("media/tp_b1_de.png"));
    ASSERT_TRUE(WriteFramePng("media/tp_b6_sk5.png"));
    ASSERT_TRUE(LoadEffects());
    EXPECT_GE(portraitPictures[1], 0);
    EXPECT_GE(portraitPictures[25], 0);
    EXPECT_EQ(portraitPictures[2], -1); // missing: an invalid handle that draws nothing
    EXPECT_EQ(portraitPictures[0], -1);
}

TEST_F(Explosions, SmallBlastShowsEachCellForFourFramesAndSoundsOnce) {
    camera.camX = 100;
    SpawnExplosion(1, 140.5f, 50.0f, nullptr);
    EXPECT_EQ(explosions[0].life, 12);
    std::vector<int> cells;
    int sounds = 0;
    for (int f = 0; f < 13; ++f) {
        sounds += Starts(SndHitS09, [&] { Frame(false, 3.0f); });
        cells.push_back(CellAt(45, 58));
        if (f < 12) {
            EXPECT_EQ(CellAt(40, 53), cells.back()); // shake moves it down 3
        }
        EXPECT_EQ(CellAt(56, 58), -1); // one cell only
    }
    EXPECT_EQ(cells, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, -1}));
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(explosions[0].life, 0); // free on the 13th frame
}

TEST_F(Explosions, BigBlastsDrawFourCellsAndKindsZeroAndSevenNothing) {
    SpawnExplosion(5, 10, 10, nullptr);
    SpawnExplosion(0, 100, 10, nullptr);
    SpawnExplosion(7, 150, 10, nullptr);
    EXPECT_EQ(Starts(SndBom17a, [&] { Frame(); }), 1);
    for (auto [x, y] : {std::pair{12, 12}, {28, 12}, {12, 28}, {28, 28}})
        EXPECT_EQ(CellAt(x, y), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 90; x < 200; ++x) ASSERT_EQ(Pixel(x, y), 0u);
    EXPECT_EQ(explosions[1].life, 11);
    EXPECT_EQ(explosions[2].life, 11);
    EXPECT_EQ(Starts(SndHitS09,
                     [&] {
                         explosions.fill(Explosion{});
                         SpawnExplosion(6, 0, 0, nullptr);
                         SpawnExplosion(3, 0, 0, nullptr);
                         Frame();
                     }),
              0);
}

TEST_F(Explosions, FullPoolStartsNothing) {
    for (int i = 0; i < 50; ++i) SpawnExplosion(1, static_cast<float>(i), 0, nullptr);
    SpawnExplosion(2, 999, 0, nullptr);
    for (const Explosion& e : explosions) EXPECT_NE(e.x, 999.0f);
}

TEST_F(Explosions, ChainBurstsFourPointsEveryTenFramesAndFreesItsOwner) {
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    owner.inUse = 1;
    owner.kind = 5;
    SpawnExplosion(9, 200, 100, &owner); // pattern 1 for the offsets, pattern 0's count
    ASSERT_EQ(explosions[0].life, 60);
    std::vector<int> burstLives;
    int sparks = 0;
    for (int f = 0; f < 60; ++f) {
        const int life = explosions[0].life;
        const int burstBefore = explosions[0].burst;
        const int bigFirst = Starts(SndBom17a, [&] { Frame(); });
        if (explosions[0].burst > burstBefore) {
            burstLives.push_back(life);
            EXPECT_EQ(explosions[0].burst - burstBefore, 4);
            // Four new sparks (older ones may have run out meanwhile).
            sparks += 4;
            EXPECT_GE(Busy(3), 4);
        }
        // The bigger blast is the first of the burst whose first point is the count.
        EXPECT_EQ(bigFirst, life == 10 ? 1 : 0) << life;
        EXPECT_EQ(owner.inUse, life <= 10 ? 0 : 1) << life;
    }
    EXPECT_EQ(burstLives, (std::vector<int>{60, 50, 40, 30, 20, 10}));
    EXPECT_EQ(sparks, 24);
    EXPECT_EQ(explosions[0].life, 0);
    EXPECT_EQ(explosions[0].burst, 24);
    EXPECT_EQ(game.stageCleared, 0); // not a boss
}

TEST_F(Explosions, ChainPointsUseThePatternOffsetsAndTheCentreBeyondThem) {
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    SpawnExplosion(9, 200, 100, &owner);
    explosions[0].life = 10;
    explosions[0].burst = 18;
    Frame();
    // Points 18, 19 of pattern 1, then 20 and 21 past its 20 points: the centre.
    EXPECT_EQ(explosions[1].x, 200.0f + 19 * 3);
    EXPECT_EQ(explosions[1].y, 100.0f + 19 * 5);
    EXPECT_EQ(explosions[2].x, 200.0f + 20 * 3);
    EXPECT_EQ(explosions[3].x, 200.0f);
    EXPECT_EQ(explosions[4].y, 100.0f);
    EXPECT_EQ(explosions[1].kind, 3);
    // Placed after the chain's slot, so already run once in the same pass.
    EXPECT_EQ(explosions[1].life, 11);
}

TEST_F(Explosions, KindsWithoutAPatternBurstAtTheCentre) {
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    SpawnExplosion(12, 50, 60, &owner);
    SpawnExplosion(2000, 50, 60, &owner);
    Frame();
    for (int i = 2; i < 10; ++i) {
        EXPECT_EQ(explosions[static_cast<size_t>(i)].x, 50.0f);
        EXPECT_EQ(explosions[static_cast<size_t>(i)].y, 60.0f);
    }
}

TEST_F(Explosions, PauseDrawsWithoutAdvancingOrSounding) {
    SpawnExplosion(1, 10, 10, nullptr);
    EXPECT_EQ(Starts(SndHitS09, [&] { Frame(true); }), 0);
    EXPECT_EQ(CellAt(12, 12), 0);
    EXPECT_EQ(explosions[0].life, 12);
    EXPECT_EQ(Starts(SndHitS09, [&] { Frame(false); }), 1);
    EXPECT_EQ(explosions[0].life, 11);
}

// A pause only shows the chain: paused on a burst frame it places nothing, and the burst
// comes on the first frame of play, as it would have without the pause.
TEST_F(Explosions, AChainPausedOnABurstFrameBurstsOnlyWhenPlayGoesOn) {
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    SpawnExplosion(8, 100, 100, &owner);
    explosions[0].life = 30; // a burst frame
    explosions[0].burst = 8;
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(Starts(SndBom01, [&] { Frame(true); }), 0);
        EXPECT_EQ(explosions[0].life, 30);
        EXPECT_EQ(explosions[0].burst, 8);
        EXPECT_EQ(Busy(3), 0);
    }
    Frame();
    EXPECT_EQ(explosions[0].life, 29);
    EXPECT_EQ(explosions[0].burst, 12);
    EXPECT_EQ(Busy(3), 4);
}

// The owner's slot is freed ten frames before the chain ends and may be taken meanwhile: what
// the chain reports at its end follows the kind the owner had when it started.
TEST_F(Explosions, AChainEndsByItsOwnersKindFromTheStart) {
    struct Case {
        int32_t owner, newcomer;
        uint8_t cleared;
        bool finalForm;
    };
    for (const Case& c : {Case{25, 3, 1, false}, Case{3, 25, 0, false}, Case{3, 30, 0, false},
                          Case{30, 3, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.owner) + " then " + std::to_string(c.newcomer));
        game.stageCleared = 0;
        explosions.fill(Explosion{});
        Body& slot = enemies[0];
        slot = Body{};
        slot.kind = c.owner;
        slot.inUse = 1;
        SpawnExplosion(8, 100, 100, &slot);
        bool reported = false;
        for (int f = 0; f < 60; ++f) {
            if (slot.inUse == 0) { // the spawner takes the freed slot
                slot.kind = c.newcomer;
                slot.life = 3;
                slot.inUse = 1;
            }
            reported = Frame() || reported;
        }
        EXPECT_EQ(explosions[0].life, 0);
        EXPECT_EQ(game.stageCleared, c.cleared);
        EXPECT_EQ(reported, c.finalForm);
        EXPECT_EQ(slot.inUse, 1); // the newcomer keeps its slot
    }
}

TEST_F(Explosions, FinalFormReportsItsEndExactlyOnce) {
    Body& boss = enemies[0];
    boss = Body{};
    boss.kind = 30;
    boss.inUse = 1;
    SpawnExplosion(8, 100, 100, &boss);
    int reports = 0;
    int reportLife = -1;
    for (int f = 0; f < 70; ++f) {
        const int life = explosions[0].life;
        if (life == 1) {
            // A pause on the last frame does not report.
            for (int p = 0; p < 3; ++p) EXPECT_FALSE(Frame(true));
        }
        if (Frame()) {
            ++reports;
            reportLife = life;
        }
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reportLife, 1);
    EXPECT_EQ(game.stageCleared, 0);
}

TEST_F(Explosions, BossChainClearsTheStage) {
    for (int32_t kind : {24, 25, 31, 32}) {
        game.stageCleared = 0;
        explosions.fill(Explosion{});
        Body& boss = enemies[0];
        boss = Body{};
        boss.kind = kind;
        SpawnExplosion(8, 100, 100, &boss);
        for (int f = 0; f < 59; ++f) Frame();
        EXPECT_EQ(game.stageCleared, 0) << kind;
        Frame();
        EXPECT_EQ(game.stageCleared, kind >= 25 && kind <= 31 ? 1 : 0) << kind;
    }
}

class StageEffects : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        tileMap.width = 120;
        FillTiles(8, 0, 119, combat::SolidTile);
        game.effectActive = 1;
    }
};

TEST_F(StageEffects, CrumblingFrontAdvancesThreeColumnsEveryFiftyFrames) {
    RunCrumblingRow(game);
    EXPECT_EQ(tileMap.tiles[8][7], 401);
    EXPECT_EQ(tileMap.tiles[8][5], 401);
    EXPECT_EQ(tileMap.tiles[8][4], combat::SolidTile);
    for (int f = 2; f <= 49; ++f) RunCrumblingRow(game);
    EXPECT_EQ(game.effectStep, 0);
    RunCrumblingRow(game); // the 50th: column 7 reaches 450
    EXPECT_EQ(game.effectStep, 3);
    for (int f = 51; f <= 59; ++f) RunCrumblingRow(game);
    EXPECT_EQ(tileMap.tiles[8][5], 459);
    // The 60th: columns 5..7, now at the back of the front, vanish; column 5 with a crash.
    EXPECT_EQ(Starts(SndCrash19, [] { RunCrumblingRow(game); }), 1);
    for (int c = 5; c <= 7; ++c) EXPECT_EQ(tileMap.tiles[8][c], EmptyCell) << c;
    EXPECT_EQ(tileMap.tiles[8][8], 410);
    EXPECT_EQ(tileMap.tiles[7][5], EmptyCell); // other rows untouched (empty map)
    EXPECT_EQ(tileMap.tiles[9][5], EmptyCell);
}

TEST_F(StageEffects, FrontAt84AdvancesOnceMoreThenStops) {
    game.effectStep = 84;
    int maxStep = 84;
    int calls = 0;
    while (game.effectActive == 1 && calls < 1000) {
        RunCrumblingRow(game);
        ++calls;
        if (game.effectStep > maxStep) maxStep = game.effectStep;
    }
    EXPECT_EQ(maxStep, 87);
    EXPECT_EQ(calls, 110);
    EXPECT_EQ(game.effectStep, 0);
    for (int c = 89; c <= 94; ++c) EXPECT_EQ(tileMap.tiles[8][c], EmptyCell) << c;
    EXPECT_EQ(tileMap.tiles[8][95], combat::SolidTile);
    RunCrumblingRow(game); // ended: nothing changes
    EXPECT_EQ(tileMap.tiles[8][95], combat::SolidTile);
}

TEST_F(StageEffects, FrontOutsideTheGridEndsWithoutWriting) {
    static TileMap before;
    before = tileMap;
    game.effectStep = MapColumns - 3;
    RunCrumblingRow(game);
    EXPECT_EQ(game.effectActive, 0);
    game.effectActive = 1;
    game.effectStep = -50;
    RunCrumblingRow(game);
    EXPECT_EQ(game.effectActive, 0);
    EXPECT_EQ(std::memcmp(&before, &tileMap, sizeof tileMap), 0);
}

TEST_F(StageEffects, IdsPastTheCollapseVanishAtOnceWithoutOverflowing) {
    // Ids a map may hold in the crumbling row: past 460 (up to the 32-bit maximum) each
    // vanishes on the frame the front reaches it, as one counted up to 460 does.
    const int32_t ids[] = {461, 5000, INT32_MAX};
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        FillTiles(8, 0, 119, id);
        game.effectActive = 1;
        game.effectStep = 0;
        EXPECT_EQ(Starts(SndCrash19, [] { RunCrumblingRow(game); }), 2); // columns 7 and 2
        for (int c = 2; c <= 7; ++c) EXPECT_EQ(tileMap.tiles[8][c], EmptyCell) << c;
        EXPECT_EQ(tileMap.tiles[8][8], id);
        EXPECT_EQ(game.effectStep, 3);
    }
}

TEST_F(StageEffects, BreachClearsFiveTilesOfRowEleven) {
    FillTiles(11, 0, 30, combat::SolidTile);
    EXPECT_EQ(Starts(SndBom01, [] { BreachFloor(); }), 1);
    for (int c = 13; c <= 17; ++c) EXPECT_EQ(tileMap.tiles[11][c], EmptyCell);
    EXPECT_EQ(tileMap.tiles[11][12], combat::SolidTile);
    EXPECT_EQ(tileMap.tiles[11][18], combat::SolidTile);
    EXPECT_EQ(tileMap.tiles[10][15], EmptyCell);
}

} // namespace
