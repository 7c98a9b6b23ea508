// Tile classes, TileClassAt clamping and the collision of bodies with the tile map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "player/player.h"
#include "shell/state_hash.h"
#include "world/collision.h"
#include "world/map.h"

namespace {

constexpr int32_t Floor = 100; // Solid
constexpr int32_t Top = 121;   // LadderTop
constexpr int32_t Rung = 118;  // Ladder
constexpr int32_t Spike = 126; // Spikes
constexpr int32_t Drop = 124;  // DropBlock
constexpr int32_t Trigger = 125;
constexpr int32_t LeftBelt = 131;
constexpr int32_t RightBelt = 128;

TypeRow HeroRow() {
    TypeRow r{};
    r.tilesWide = 1;
    r.tilesHigh = 2;
    r.hitClass = 3;
    return r;
}

TypeRow BodyRow(int w, int h, int hitClass) {
    TypeRow r{};
    r.tilesWide = w;
    r.tilesHigh = h;
    r.hitClass = hitClass;
    return r;
}

class Collision : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllGameState();
        tileMap.width = 20;
        for (auto& row : tileMap.tiles)
            for (auto& t : row) t = EmptyCell;
    }
    void TearDown() override { ResetAllGameState(); }

    static void FillRow(int row, int c0, int c1, int32_t id) {
        for (int c = c0; c <= c1; ++c) tileMap.tiles[row][c] = id;
    }
    static Body Hero(float x, float y, int state = 0) {
        Body b{};
        b.x = x;
        b.y = y;
        b.state = state;
        b.life = 16;
        return b;
    }
    // One frame of the hero standing still (the footing test runs).
    static int Stand(Body& b) {
        float dx = 0, dy = 0;
        return HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    }
};

TEST_F(Collision, TileClassTableCoversEveryId) {
    struct Case {
        int32_t id;
        int cls;
    };
    const Case cases[] = {
        {0, 0},    {78, 0},        {79, 1},        {80, 0},  {86, 0},   {87, 6},   {90, 6},
        {91, 5},   {92, 13},       {117, 13},      {118, 3}, {120, 3},  {121, 4},  {123, 4},
        {124, 9},  {125, 10},      {126, 8},       {127, 8}, {128, 15}, {130, 15}, {131, 14},
        {133, 14}, {134, 0},       {142, 0},       {143, 2}, {144, 0},  {255, 0},  {299, 0},
        {300, 11}, {360, 11},      {361, 0},       {399, 0}, {400, 13}, {460, 13}, {461, 0},
        {-1, 0},   {INT32_MIN, 0}, {INT32_MAX, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TileClassOf(c.id), c.cls) << "id " << c.id;
}

TEST_F(Collision, TileClassAtClampsToTheBorderRowsAndColumns) {
    tileMap.tiles[0][2] = Floor;  // row 0 under x 40
    tileMap.tiles[14][2] = Spike; // row 14
    tileMap.tiles[5][19] = Rung;  // last column in use
    tileMap.tiles[5][20] = Floor; // beyond the width: never read
    tileMap.tiles[5][0] = Top;
    EXPECT_EQ(TileClassAt(-5, 40), TileClass::Solid);
    EXPECT_EQ(TileClassAt(300, 40), TileClass::Spikes);
    EXPECT_EQ(TileClassAt(80, 5000), TileClass::Ladder);
    EXPECT_EQ(TileClassAt(80, 330), TileClass::Ladder);
    EXPECT_EQ(TileClassAt(80, -70), TileClass::LadderTop);
    EXPECT_EQ(TileClassAt(std::numeric_limits<float>::quiet_NaN(), 40), TileClass::Solid);
    EXPECT_EQ(TileClassAt(80, -std::numeric_limits<float>::infinity()), TileClass::LadderTop);
}

TEST_F(Collision, TileClassAtIsSafeWithABrokenWidth) {
    tileMap.tiles[3][0] = Floor;
    for (int32_t w : {0, -5, INT32_MIN}) {
        tileMap.width = w;
        EXPECT_EQ(TileClassAt(50, 500), TileClass::Solid) << w; // reads column 0
    }
    tileMap.width = 5000; // more than the storage: held at the last stored column
    tileMap.tiles[3][MapColumns - 1] = Spike;
    EXPECT_EQ(TileClassAt(50, 1.0e7f), TileClass::Spikes);
}

TEST_F(Collision, HeroFallingOntoAFloorLandsExactlyOnItsTop) {
    FillRow(10, 0, 19, Floor); // top at y 160
    Body b = Hero(40, 120, 2);
    b.vy = 10;
    float dx = 0, dy = 10;
    int flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(b.y + dy, 128.0f);
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(flags & Landed, Landed);
    EXPECT_FLOAT_EQ(b.vy, 10.0f);
}

TEST_F(Collision, HeadMayOverlapTheCeilingByEightPixels) {
    FillRow(3, 0, 19, Floor); // ceiling row covers y 48..63
    // His box top at y 56 is inside the row, but the top 8 pixels do not collide.
    Body b = Hero(40, 60, 2);
    b.vy = -4;
    float dx = 0, dy = -4;
    int flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(dy, -4.0f);
    EXPECT_EQ(flags & BlockedAbove, 0);
    // Two pixels further his y + 8 enters the row: stopped on its bottom, vy 0.
    b.y = 56;
    dy = -4;
    flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(b.y + dy + 8.0f, 64.0f);
    EXPECT_EQ(flags & BlockedAbove, BlockedAbove);
    EXPECT_FLOAT_EQ(b.vy, 0.0f);
}

TEST_F(Collision, WallsStopBothSides) {
    FillRow(10, 0, 19, Floor);
    tileMap.tiles[8][2] = Floor; // wall column 2 (x 32..47) at his middle
    tileMap.tiles[8][6] = Floor; // wall column 6 (x 96..111)
    // Walking left into column 2: his left edge stops at x 48.
    Body b = Hero(49, 128);
    float dx = -2, dy = 0;
    int flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(b.x + dx, 48.0f);
    EXPECT_EQ(flags & BlockedLeft, BlockedLeft);
    // Walking right into column 6: his right edge stops at x 96 (x 80).
    b = Hero(79, 128);
    dx = 2;
    flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(b.x + dx, 80.0f);
    EXPECT_EQ(flags & BlockedRight, BlockedRight);
    // Free space: nothing changes.
    b = Hero(60, 128);
    dx = 2;
    flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(dx, 2.0f);
    EXPECT_EQ(flags & (BlockedLeft | BlockedRight), 0);
}

TEST_F(Collision, LadderTopIsAOneWayFloor) {
    tileMap.tiles[10][2] = Top; // row 10: y 160..175
    // Rising through it from below: not stopped.
    Body b = Hero(32, 140, 2);
    float dx = 0, dy = -4;
    int flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(dy, -4.0f);
    EXPECT_EQ(flags, 0);
    // Falling: stopped in the frame his bottom line enters row 10.
    b = Hero(32, 125, 2);
    dx = 0;
    dy = 6; // bottom line 156 -> 162
    flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(b.y + dy, 128.0f);
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(flags & Landed, Landed);
    // Already inside the row (came up from below): falls on through.
    b = Hero(32, 130, 2);
    dx = 0;
    dy = 3;
    flags = HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Reacts);
    EXPECT_FLOAT_EQ(dy, 3.0f);
    EXPECT_EQ(b.state, 2);
}

TEST_F(Collision, CrumblingFloorCountsPerProbe) {
    FillRow(10, 0, 19, Floor);
    tileMap.tiles[10][4] = Trigger;
    // One foot on the trigger: it becomes 300, and counts from the next frame.
    Body b = Hero(72, 128);
    Stand(b);
    EXPECT_EQ(tileMap.tiles[10][4], 300);
    Stand(b);
    EXPECT_EQ(tileMap.tiles[10][4], 301);
    // x a multiple of 16: both footing points in column 4, two counts a frame.
    tileMap.tiles[10][4] = 300;
    b = Hero(64, 128);
    int frames = 0;
    while (tileMap.tiles[10][4] != EmptyCell && frames < 100) {
        Stand(b);
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    // Straddling two crumbling tiles: each rises by one per frame.
    tileMap.tiles[10][6] = 300;
    tileMap.tiles[10][7] = 300;
    b = Hero(100, 128);
    Stand(b);
    EXPECT_EQ(tileMap.tiles[10][6], 301);
    EXPECT_EQ(tileMap.tiles[10][7], 301);
    frames = 1;
    while (tileMap.tiles[10][6] != EmptyCell && frames < 100) {
        Stand(b);
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(tileMap.tiles[10][7], EmptyCell);
    // Other bodies never make it crumble.
    tileMap.tiles[10][9] = 300;
    Body e = Hero(144, 128);
    float dx = 0, dy = 0;
    CollideWithMap(dx, dy, HeroRow(), e);
    EXPECT_EQ(tileMap.tiles[10][9], 300);
}

TEST_F(Collision, DropBlockBecomesAMapObjectThatCarriesTheHero) {
    FillRow(10, 0, 19, Floor);
    tileMap.tiles[10][5] = Drop;
    Body b = Hero(80, 128);
    Stand(b);
    EXPECT_EQ(tileMap.tiles[10][5], EmptyCell);
    ASSERT_NE(b.platform, NoBody);
    EXPECT_EQ(BodyAt(b.platform), &mapObjects[1]);
    EXPECT_EQ(mapObjects[1].kind, 39);
    EXPECT_FLOAT_EQ(mapObjects[1].x, 80.0f);
    EXPECT_FLOAT_EQ(mapObjects[1].y, 160.0f);
    EXPECT_EQ(b.state, 0); // the platform holds him: he does not walk off

    // A full pool: the block is gone, nothing links.
    for (std::size_t i = 1; i < mapObjects.size(); ++i) mapObjects[i].life = 1;
    tileMap.tiles[10][8] = Drop;
    tileMap.tiles[10][9] = EmptyCell;
    Body c = Hero(128, 128);
    Stand(c);
    EXPECT_EQ(tileMap.tiles[10][8], EmptyCell);
    EXPECT_EQ(c.platform, NoBody);
}

TEST_F(Collision, SpikesHurtOnlyWhenTheyAreAllUnderfoot) {
    FillRow(10, 0, 19, Floor);
    tileMap.tiles[10][4] = Spike;
    tileMap.tiles[10][5] = Spike;
    // One foot on spikes, the other on solid ground: nothing.
    Body b = Hero(56, 128);
    Stand(b);
    EXPECT_EQ(b.life, 16);
    // Both feet on spikes.
    b = Hero(70, 128);
    b.attackTimer = 12;
    conveyorDrift = 2;
    Stand(b);
    EXPECT_EQ(b.life, 14);
    EXPECT_FLOAT_EQ(b.vy, -2.0f);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(b.hurtTimer, 20);
    EXPECT_EQ(b.safeTimer, 60);
    EXPECT_EQ(b.attackTimer, 0);
    EXPECT_EQ(conveyorDrift, 0);
    // Protected, or riding a platform: nothing.
    b = Hero(70, 128);
    b.safeTimer = 1;
    Stand(b);
    EXPECT_EQ(b.life, 16);
    b = Hero(70, 128);
    b.platform = RefTo(&mapObjects[3]);
    Stand(b);
    EXPECT_EQ(b.life, 16);
}

TEST_F(Collision, ConveyorsSetAndClearTheDrift) {
    FillRow(10, 0, 19, Floor);
    tileMap.tiles[10][2] = LeftBelt;
    tileMap.tiles[10][6] = RightBelt;
    Body b = Hero(32, 128);
    Stand(b);
    EXPECT_EQ(conveyorDrift, 1);
    b = Hero(96, 128);
    Stand(b);
    EXPECT_EQ(conveyorDrift, 2);
    b = Hero(160, 128);
    Stand(b);
    EXPECT_EQ(conveyorDrift, 0);
    // One foot on a belt, the other on ground: the belt (greater class) wins.
    b = Hero(40, 128);
    Stand(b);
    EXPECT_EQ(conveyorDrift, 1);
}

TEST_F(Collision, OnlyTheHerosFootingReacts) {
    // (tile, the hero's move) for the map probe of any other body, and for the hero's carry
    // move: the tile stays, nothing spawns, no sound-driven change, no hurt, no drift.
    struct Case {
        const char* what;
        int32_t tile;
    };
    const Case cases[] = {{"drop block", Drop}, {"trigger", Trigger},    {"crumbling", 300},
                          {"spikes", Spike},    {"left belt", LeftBelt}, {"right belt", RightBelt}};
    for (const Case& c : cases) {
        FillRow(10, 0, 19, c.tile);
        conveyorDrift = 0;
        Body e = Hero(64, 128);
        float dx = 0, dy = 0;
        CollideWithMap(dx, dy, HeroRow(), e);
        EXPECT_EQ(tileMap.tiles[10][4], c.tile) << c.what;
        EXPECT_EQ(e.life, 16) << c.what;
        EXPECT_EQ(e.state, 0) << c.what;
        EXPECT_EQ(e.platform, NoBody) << c.what;
        EXPECT_EQ(conveyorDrift, 0) << c.what;
        EXPECT_EQ(mapObjects[1].life, 0) << c.what;
        // The hero's carry move reads the same floor without changing it.
        Body b = Hero(64, 128);
        HeroMeetsMap(dx, dy, HeroRow(), b, Footing::Still);
        EXPECT_EQ(tileMap.tiles[10][4], c.tile) << c.what;
        EXPECT_EQ(mapObjects[1].life, 0) << c.what;
    }
}

TEST_F(Collision, WalkingOffLeavesTheGround) {
    FillRow(10, 0, 4, Floor);
    Body b = Hero(90, 128, 1);
    b.vy = 3;
    Stand(b);
    EXPECT_EQ(b.state, 2);
    EXPECT_FLOAT_EQ(b.vy, 0.0f);
    // A NotEmpty (79) tile gives no footing either.
    tileMap.tiles[10][6] = 79;
    b = Hero(96, 128, 0);
    Stand(b);
    EXPECT_EQ(b.state, 2);
}

TEST_F(Collision, SolidObjectsMeetTile143) {
    const TypeRow block = BodyRow(2, 1, 6);
    const TypeRow other = BodyRow(2, 1, 3);
    FillRow(10, 0, 19, 143);
    // A hitClass-6 body lands on 143.
    Body b{};
    b.x = 32;
    b.y = 140;
    b.state = 2;
    float dx = 0, dy = 8;
    int flags = CollideWithMap(dx, dy, block, b);
    EXPECT_FLOAT_EQ(b.y + dy, 144.0f);
    EXPECT_EQ(flags & Landed, Landed);
    // Any other body falls through it.
    Body e = b;
    e.state = 2;
    dy = 8;
    flags = CollideWithMap(dx, dy, other, e);
    EXPECT_FLOAT_EQ(dy, 8.0f);
    // Where a ladder (a greater class) is met too, 143 does not stop it.
    tileMap.tiles[10][3] = Rung;
    b.state = 2;
    dy = 8;
    flags = CollideWithMap(dx, dy, block, b);
    EXPECT_FLOAT_EQ(dy, 8.0f);
    // A hitClass-6 body never runs the footing test: standing over nothing keeps state 0.
    FillRow(10, 0, 19, EmptyCell);
    b.state = 0;
    b.y = 144;
    dy = 0;
    CollideWithMap(dx, dy, block, b);
    EXPECT_EQ(b.state, 0);
}

TEST_F(Collision, SpecialStateSurvivesLandingAndSkipsFooting) {
    FillRow(10, 0, 5, Floor);
    Body b = Hero(40, 120, 5);
    float dx = 0, dy = 10;
    int flags = CollideWithMap(dx, dy, BodyRow(1, 2, 3), b);
    EXPECT_EQ(flags & Landed, Landed);
    EXPECT_EQ(b.state, 5);
    // Over the gap it keeps state 5 (no walking off).
    b = Hero(200, 128, 5);
    dy = 0;
    CollideWithMap(dx, dy, BodyRow(1, 2, 3), b);
    EXPECT_EQ(b.state, 5);
}

TEST_F(Collision, ZeroSizedTypeRowsStayInsideTheMap) {
    // A zero-sized type row: nothing may be read or written out of bounds.
    Body b = Hero(-40, 300, 0);
    float dx = -3, dy = 50;
    EXPECT_EQ(HeroMeetsMap(dx, dy, BodyRow(0, 0, 0), b, Footing::Reacts), 0);
    EXPECT_EQ(b.state, 2); // nothing under it in an empty map
    b = Hero(1.0e8f, -1.0e8f, 0);
    dx = 1.0e8f;
    dy = -1.0e8f;
    EXPECT_EQ(HeroMeetsMap(dx, dy, BodyRow(-2, -3, 6), b, Footing::Reacts), 0);
    EXPECT_FLOAT_EQ(dx, 1.0e8f);
}

} // namespace
