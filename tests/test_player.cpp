// The hero's movement: jump arc, walking, ladders, knock-back, lifts and blocks, the map's
// edges, start placement and area exits.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "enemies/spawn.h"
#include "enemies/types.h"
#include "fixtures/world/png_writer.h"
#include "game/actions.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/state_hash.h"
#include "support.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/map.h"

using testsupport::Pixel;

namespace {

constexpr int32_t Floor = 100, Rung = 118, Top = 121, Goal = 91, Door = 88;

class Hero : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        LoadHeroPictures();
        tileMap.width = 20;
        for (auto& row : tileMap.tiles)
            for (auto& t : row) t = EmptyCell;
        in = InputState{};
    }
    void TearDown() override {
        enemyTypes.fill(TypeRow{});
        ResetAllGameState();
        ResetKitForTests();
    }
    static void Fill(int row, int c0, int c1, int32_t id) {
        for (int c = c0; c <= c1; ++c) tileMap.tiles[row][c] = id;
    }
    void Put(float x, float y, int state = HeroStanding) {
        PlayerReset(player);
        player.x = x;
        player.y = y;
        player.state = state;
    }
    // One frame with these actions held.
    void Step(int32_t held) {
        in.previous = in.held;
        in.held = held;
        in.pressed = held & ~in.previous;
        UpdatePlayer(player, in);
    }
    InputState in{};
};

TEST_F(Hero, JumpFollowsTheFixedArc) {
    Fill(10, 0, 19, Floor);
    Put(40, 128);
    Step(0);
    ASSERT_EQ(player.state, HeroStanding);
    std::vector<float> vys;
    float y0 = player.y;
    Step(ActionJump);
    vys.push_back(player.vy);
    EXPECT_FLOAT_EQ(player.y, y0 - 4.75f);
    EXPECT_EQ(player.state, HeroAirborne);
    Step(ActionJump); // held: no second jump
    EXPECT_FLOAT_EQ(player.y, y0 - 9.25f);
    vys.push_back(player.vy);
    for (int f = 3; f <= 19; ++f) {
        Step(0);
        vys.push_back(player.vy);
    }
    EXPECT_FLOAT_EQ(player.y, y0 - 47.5f);
    ASSERT_EQ(vys.size(), 19u);
    for (std::size_t f = 0; f < vys.size(); ++f)
        EXPECT_FLOAT_EQ(vys[f], -4.75f + 0.25f * static_cast<float>(f)) << f;
    Step(0);
    EXPECT_FLOAT_EQ(player.vy, 0.0f); // the 20th frame: the top of the arc
    EXPECT_FLOAT_EQ(player.y, y0 - 47.5f);
    int frames = 20;
    while (player.state == HeroAirborne && frames < 100) {
        Step(0);
        ++frames;
    }
    EXPECT_EQ(frames, 40); // back at y0 after 39 frames, the landing is found on the 40th
    EXPECT_FLOAT_EQ(player.y, y0);
    // Jump in the air does nothing.
    Put(40, 60, HeroAirborne);
    Step(ActionJump);
    EXPECT_FLOAT_EQ(player.vy, 0.25f);
}

TEST_F(Hero, FallSpeedIsCappedAndFallingOutOfTheMapKills) {
    Put(40, 0, HeroAirborne);
    float maxVy = 0;
    int frames = 0;
    while (player.life > 0 && frames < 200) {
        Step(0);
        maxVy = std::max(maxVy, player.vy);
        ++frames;
    }
    EXPECT_FLOAT_EQ(maxVy, 10.0f);
    EXPECT_GE(player.y, 240.0f);
    EXPECT_EQ(player.life, 0);
    EXPECT_LT(player.y - 10.0f, 240.0f); // died the frame he crossed
}

TEST_F(Hero, WalksTwoPixelsAFrame) {
    Fill(10, 0, 19, Floor);
    Put(100, 128);
    Step(ActionLeft);
    EXPECT_FLOAT_EQ(player.x, 98.0f);
    EXPECT_EQ(player.facing, DirLeft);
    EXPECT_EQ(player.state, HeroWalking);
    EXPECT_EQ(player.moveDir, DirLeft);
    Step(ActionRight);
    EXPECT_FLOAT_EQ(player.x, 100.0f);
    EXPECT_EQ(player.facing, DirRight);
    EXPECT_EQ(player.moveDir, DirRight);
    EXPECT_EQ(player.animCounter, 2);
    Step(0);
    EXPECT_FLOAT_EQ(player.x, 100.0f);
    EXPECT_EQ(player.state, HeroStanding);
    EXPECT_EQ(player.animCounter, 0);
    // Both together: no move, but he counts as walking.
    Step(ActionLeft | ActionRight);
    Step(ActionLeft | ActionRight);
    EXPECT_FLOAT_EQ(player.x, 100.0f);
    EXPECT_EQ(player.state, HeroWalking);
    EXPECT_EQ(player.animCounter, 2);
    EXPECT_EQ(player.facing, DirRight);
    // Crouching stops walking.
    Step(ActionDown | ActionLeft);
    EXPECT_EQ(player.state, HeroCrouching);
    EXPECT_FLOAT_EQ(player.x, 100.0f);
    Step(ActionLeft);
    EXPECT_FLOAT_EQ(player.x, 98.0f); // released: stands and walks again
}

TEST_F(Hero, CannotTurnDuringAnAttackButCanWalk) {
    Fill(10, 0, 19, Floor);
    Put(100, 128);
    player.attackTimer = 10;
    Step(ActionLeft);
    EXPECT_EQ(player.facing, DirRight);
    EXPECT_FLOAT_EQ(player.x, 98.0f);
    player.attackTimer = 0;
    Step(ActionLeft);
    EXPECT_EQ(player.facing, DirLeft);
}

TEST_F(Hero, ClimbsLadders) {
    Fill(10, 0, 19, Floor);
    Fill(4, 6, 10, Floor);     // upper ledge, top at y 64
    tileMap.tiles[4][5] = Top; // the ladder's top, level with the ledge
    for (int r = 5; r <= 9; ++r) tileMap.tiles[r][5] = Rung;
    Put(75, 128);
    Step(ActionUp); // grabs: snapped to the ladder's column, climbs at once
    EXPECT_FLOAT_EQ(player.x, 80.0f);
    EXPECT_EQ(player.state, HeroClimbing);
    EXPECT_FLOAT_EQ(player.y, 126.0f);
    int frames = 1;
    while (player.state == HeroClimbing && frames < 100) {
        Step(ActionUp);
        ++frames;
    }
    // Off the top: standing on the ladder's top row.
    EXPECT_EQ(player.state, HeroStanding);
    EXPECT_FLOAT_EQ(player.y, 32.0f);
    Step(0);
    EXPECT_EQ(player.state, HeroStanding); // the LadderTop holds him
    EXPECT_FLOAT_EQ(player.y, 32.0f);
    // Up and Down together on the ladder: still.
    Put(80, 100, HeroClimbing);
    Step(ActionUp | ActionDown);
    EXPECT_FLOAT_EQ(player.y, 100.0f);
    EXPECT_EQ(player.animCounter, 2);
    // Down from the top: the descent starts with his top on the top of the LadderTop row.
    Put(83, 32);
    Step(ActionDown);
    EXPECT_EQ(player.state, HeroClimbing);
    EXPECT_FLOAT_EQ(player.x, 80.0f);
    EXPECT_FLOAT_EQ(player.y, 64.0f);
    frames = 0;
    while (player.state == HeroClimbing && frames < 100) {
        Step(ActionDown);
        ++frames;
    }
    EXPECT_EQ(player.state, HeroStanding); // reached the floor
    EXPECT_FLOAT_EQ(player.y, 128.0f);
    // Jump lets go of the ladder.
    Put(80, 100, HeroClimbing);
    Step(ActionJump);
    EXPECT_EQ(player.state, HeroAirborne);
    // No ladder: Up does nothing.
    Put(150, 128);
    Step(ActionUp);
    EXPECT_EQ(player.state, HeroStanding);
    EXPECT_FLOAT_EQ(player.y, 128.0f);
}

TEST_F(Hero, DropsOffTheBottomOfAShortLadder) {
    for (int r = 3; r <= 6; ++r) tileMap.tiles[r][12] = Rung; // nothing below row 6
    Put(192, 60, HeroClimbing);
    int frames = 0;
    while (player.state == HeroClimbing && frames < 100) {
        Step(ActionDown);
        ++frames;
    }
    EXPECT_EQ(player.state, HeroAirborne);
    EXPECT_GE(player.y + 8.0f, 112.0f); // his upper middle left the ladder
    EXPECT_FLOAT_EQ(player.vy, 0.0f);   // dropped from rest
    Step(0);
    EXPECT_FLOAT_EQ(player.vy, 0.25f);
}

TEST_F(Hero, KnockBackPushesAwayFromTheFacing) {
    Fill(10, 0, 19, Floor);
    Put(100, 128);
    player.hurtTimer = 20;
    Step(ActionRight); // hurt: no walking
    EXPECT_FLOAT_EQ(player.x, 98.0f);
    EXPECT_EQ(player.state, HeroAirborne);
    EXPECT_FLOAT_EQ(player.y, 128.0f - 1.75f); // the hop
    EXPECT_EQ(player.hurtTimer, 19);
    for (int f = 0; f < 19; ++f) Step(0);
    EXPECT_FLOAT_EQ(player.x, 60.0f);
    EXPECT_EQ(player.hurtTimer, 0);
    Step(0);
    EXPECT_FLOAT_EQ(player.x, 60.0f);
    // Facing left: pushed right. Facing 0: not pushed.
    Put(100, 128);
    player.facing = DirLeft;
    player.hurtTimer = 5;
    Step(0);
    EXPECT_FLOAT_EQ(player.x, 102.0f);
    Put(100, 128);
    player.facing = 0;
    player.hurtTimer = 5;
    Step(0);
    EXPECT_FLOAT_EQ(player.x, 100.0f);
}

TEST_F(Hero, RidesALift) {
    enemyTypes[40].tilesWide = 2;
    enemyTypes[40].tilesHigh = 1;
    enemyTypes[40].hitClass = 7;
    Body& lift = mapObjects[1];
    lift.kind = 40;
    lift.life = 1;
    lift.x = 64;
    lift.y = 160;
    lift.dx = 1;
    lift.dy = -0.5f;
    Put(70, 100, HeroAirborne);
    int frames = 0;
    while (player.platform == NoBody && frames < 60) {
        lift.x += lift.dx;
        lift.y += lift.dy;
        Step(0);
        ++frames;
    }
    ASSERT_EQ(BodyAt(player.platform), &lift);
    EXPECT_EQ(player.state, HeroStanding);
    EXPECT_FLOAT_EQ(player.y + 32.0f, lift.y);
    float x0 = player.x;
    for (int f = 0; f < 10; ++f) {
        lift.x += lift.dx;
        lift.y += lift.dy;
        Step(0);
        EXPECT_FLOAT_EQ(player.y + 32.0f, lift.y) << f;
    }
    EXPECT_FLOAT_EQ(player.x, x0 + 10.0f);
    EXPECT_EQ(player.life, 16);
    // Walking off its end clears the link and he falls.
    lift.dx = 0;
    lift.dy = 0;
    for (int f = 0; f < 30 && player.platform != NoBody; ++f) Step(ActionRight);
    EXPECT_EQ(player.platform, NoBody);
    Step(ActionRight);
    EXPECT_EQ(player.state, HeroAirborne);
}

TEST_F(Hero, ASolidBlockCrushesHimAgainstTheFloor) {
    Fill(10, 0, 19, Floor);
    enemyTypes[41].tilesWide = 1;
    enemyTypes[41].tilesHigh = 1;
    enemyTypes[41].hitClass = 6;
    Body& block = mapObjects[2];
    block.kind = 41;
    block.life = 1;
    block.x = 40;
    block.y = 118;
    block.dy = 2;
    Put(40, 128);
    for (int f = 0; f < 5 && player.life > 0; ++f) {
        block.y += block.dy;
        Step(0);
    }
    EXPECT_EQ(player.life, 0);
    // Standing on a block is safe; a block at his side pushes him.
    ResetAllGameState();
    LoadHeroPictures();
    tileMap.width = 20;
    Fill(10, 0, 19, Floor);
    block = Body{};
    block.kind = 41;
    block.life = 1;
    block.x = 60;
    block.y = 128;
    Put(40, 128);
    Step(ActionRight);
    Step(ActionRight);
    EXPECT_FLOAT_EQ(player.x, 44.0f); // his right edge on the block's left
    Step(ActionRight);
    EXPECT_FLOAT_EQ(player.x, 44.0f);
    EXPECT_EQ(player.life, 16);
}

TEST_F(Hero, StaysInsideTheMapHorizontally) {
    Fill(10, 0, 19, Floor);
    Put(1, 128);
    Step(ActionLeft);
    EXPECT_FLOAT_EQ(player.x, 0.0f);
    Put(303, 128);
    Step(ActionRight);
    EXPECT_FLOAT_EQ(player.x, 304.0f);
}

TEST_F(Hero, PlacedAtTheAreaStart) {
    tileMap.tiles[5][2] = Rung;
    const struct {
        int32_t dir, stage, startX, startY;
        int facing, state;
    } cases[] = {
        {1, 1, 64, 176, 1, HeroStanding},
        {0, 1, 64, 176, 2, HeroStanding},
        {0, 3, 64, 176, 0, HeroStanding},
        {2, 3, 32, 80, 2, HeroClimbing},
    };
    for (const auto& c : cases) {
        PlayerReset(player);
        player.vy = 3;
        player.life = 5;
        game.areaDirection = c.dir;
        game.stage = c.stage;
        game.startX = c.startX;
        game.startY = c.startY;
        PlacePlayerAtStart(game);
        EXPECT_FLOAT_EQ(player.x, static_cast<float>(c.startX));
        EXPECT_FLOAT_EQ(player.y, static_cast<float>(c.startY));
        EXPECT_EQ(player.facing, c.facing) << c.dir << " " << c.stage;
        EXPECT_EQ(player.state, c.state);
        EXPECT_FLOAT_EQ(player.vy, 0.0f);
        EXPECT_EQ(player.life, 5);
    }
}

// A new area or a restart keeps nothing of the last ride: the pools are cleared under him, but
// a lift's last step and a belt's drift would still move him on his first frame.
TEST_F(Hero, PlacementAndResetForgetTheLastLiftAndBelt) {
    Fill(10, 0, 19, Floor);
    enemyTypes[40].tilesWide = 2;
    enemyTypes[40].tilesHigh = 1;
    enemyTypes[40].hitClass = 7;
    Body& lift = mapObjects[3];
    lift.kind = 40;
    lift.life = 0; // cleared with its pool
    lift.dx = 3;
    lift.dy = -1;
    game.areaDirection = 2;
    game.stage = 1;
    game.startX = 64;
    game.startY = 128;
    for (bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "PlacePlayerAtStart" : "PlayerReset");
        Put(200, 128);
        player.platform = RefTo(&lift);
        conveyorDrift = 2;
        if (placed) {
            PlacePlayerAtStart(game);
        } else {
            PlayerReset(player);
            player.x = 64;
            player.y = 128;
        }
        EXPECT_EQ(player.platform, NoBody);
        EXPECT_EQ(conveyorDrift, 0);
        Step(0);
        EXPECT_FLOAT_EQ(player.x, 64.0f);
        EXPECT_FLOAT_EQ(player.y, 128.0f);
    }
}

// Standing still on a crumbling floor: it turns on the first frame, then every footing probe
// on it counts once a frame (in his own move; the carry before it leaves the floor alone), so
// a tile under both feet goes 30 frames after turning and two tiles he straddles 60; the frame
// after, he falls.
TEST_F(Hero, StandingStillOnACrumblingFloorHeFallsOnTheDesignsCount) {
    constexpr int32_t Trigger = 125;
    struct Case {
        float x;
        int firstColumn, lastColumn;
        int32_t afterFirstFrame, afterSecondFrame; // the first column's id
        int goneOnFrame;
    };
    // Both feet in one column: the second probe already counts the tile the first has turned.
    for (const Case& c : {Case{64, 4, 4, 301, 303, 31}, Case{72, 4, 5, 300, 301, 61}}) {
        SCOPED_TRACE(c.x);
        Fill(10, 0, 19, Floor);
        Fill(10, c.firstColumn, c.lastColumn, Trigger);
        Put(c.x, 128);
        int gone = 0, fell = 0;
        for (int frame = 1; frame <= 100 && fell == 0; ++frame) {
            Step(0);
            if (frame == 1) {
                EXPECT_EQ(tileMap.tiles[10][c.firstColumn], c.afterFirstFrame);
                EXPECT_EQ(tileMap.tiles[10][c.lastColumn], c.afterFirstFrame);
            }
            if (frame == 2) {
                EXPECT_EQ(tileMap.tiles[10][c.firstColumn], c.afterSecondFrame);
            }
            if (gone == 0 && tileMap.tiles[10][c.firstColumn] == EmptyCell) gone = frame;
            if (player.state == HeroAirborne) fell = frame;
        }
        EXPECT_EQ(gone, c.goneOnFrame);
        EXPECT_EQ(tileMap.tiles[10][c.lastColumn], EmptyCell);
        EXPECT_EQ(fell, c.goneOnFrame + 1);
    }
}

TEST_F(Hero, ResetClearsTheHeroAndHisAttackSlots) {
    player.life = 3;
    player.swordLevel = 1;
    player.casting = 1;
    player.platform = RefTo(&mapObjects[4]);
    player.facing = 1;
    for (Body& s : attackSlots) {
        s.active = 1;
        s.x = 9;
        s.state = 4;
        s.angle = 0.5f;
    }
    PlayerReset(player);
    EXPECT_EQ(player.life, 16);
    EXPECT_EQ(player.facing, DirRight);
    EXPECT_EQ(player.platform, NoBody);
    EXPECT_EQ(player.swordLevel, 1); // kept
    EXPECT_EQ(player.casting, 1);    // kept
    for (std::size_t i = 0; i < attackSlots.size(); ++i) {
        EXPECT_EQ(attackSlots[i].active, 0);
        EXPECT_FLOAT_EQ(attackSlots[i].x, 0.0f);
        EXPECT_EQ(attackSlots[i].facing, DirRight);
        EXPECT_EQ(attackSlots[i].shape, i == 0 ? 0 : 2);
        EXPECT_EQ(attackSlots[i].state, 0);
    }
    // The hero's type rows.
    EXPECT_EQ(heroShape.tilesWide, 1);
    EXPECT_EQ(heroShape.tilesHigh, 2);
    EXPECT_EQ(heroShape.hitClass, 3);
    EXPECT_EQ(heroShape.drawOffsetY, 1);
    EXPECT_EQ(attackShapes[1].hitWidth, 56);
    EXPECT_EQ(attackShapes[2].height, 32);
    EXPECT_EQ(attackShapes[2].hitClass, 1);
    EXPECT_EQ(attackShapes[2].pictures, shotPicture.data());
}

TEST_F(Hero, AreaExits) {
    Fill(10, 0, 19, Floor);
    tileMap.tiles[9][3] = Goal; // the hero's middle (y + 16) is in row 9 at y 128
    tileMap.tiles[9][6] = Door;
    struct Case {
        int32_t dir, area;
        float x, y;
        int state;
        int32_t held;
        int result;
    };
    const Case cases[] = {
        {2, 1, 304, 128, HeroStanding, 0, 1}, // right edge on the ground
        {2, 1, 304, 100, HeroAirborne, 0, 0}, // ... but not in the air
        {2, 1, 300, 128, HeroStanding, 0, 0},
        {1, 1, 0, 128, HeroWalking, 0, 1},    // left edge
        {0, 1, 0, 128, HeroStanding, 0, 0},   // no edge exit
        {1, 1, 200, -16, HeroClimbing, 0, 1}, // climbed out of the top
        {1, 1, 200, -15, HeroClimbing, 0, 0},
        {1, 1, 200, 208, HeroClimbing, 0, 1}, // ... or the bottom
        {1, 1, 200, 208, HeroAirborne, 0, 0},
        {1, 9, 200, 208, HeroAirborne, 0, 1}, // falling out of a side area
        {1, 10, 200, 210, HeroAirborne, 0, 1},
        {1, 1, 44, 128, HeroStanding, 0, 2}, // centre on the goal
        {1, 1, 56, 128, HeroStanding, 0, 0},
        {1, 1, 100, 128, HeroStanding, 0, 0}, // at a door without Up
        {1, 1, 100, 128, HeroStanding, ActionUp, 2},
    };
    for (const Case& c : cases) {
        game.areaDirection = c.dir;
        game.area = c.area;
        player.x = c.x;
        player.y = c.y;
        player.state = c.state;
        InputState held{};
        held.held = c.held;
        EXPECT_EQ(static_cast<int>(CheckAreaExit(game, player, held)), c.result)
            << "dir " << c.dir << " area " << c.area << " x " << c.x << " y " << c.y;
    }
}

} // namespace

// ---- A walk over the test map in tests/fixtures/world/walk, drawn with test pictures ----

namespace {

namespace fs = std::filesystem;

constexpr uint32_t Magenta = 0xFF00FF;
constexpr uint32_t Sky = 0x6080C0, HeroBlue = 0x2040A0, HeroFace = 0xF0C0A0;

uint32_t ChipArt(int cell, int x, int y) {
    bool edge = x == 0 || y == 0;
    switch (cell) {
    case 100:
    case 101:
    case 102: return edge ? 0x603010 : 0x905020;                             // ground, wall, ledge
    case 118: return (y % 4 == 0 || x == 2 || x == 13) ? 0xE0C020 : Magenta; // ladder
    case 121: return y < 3 ? 0xF08020 : ((x == 2 || x == 13) ? 0xE0C020 : Magenta);
    case 126: return y >= 16 - (x % 8) * 2 ? 0xD02020 : Magenta; // spikes
    default: return edge ? 0x404040 : 0x707070;
    }
}

void WriteWalkPictures(const fs::path& media) {
    testpng::WriteStrip((media / "mapchip.png").string(), 16, 9, 16, 16, ChipArt);
    testpng::WriteStrip((media / "obj.png").string(), 12, 3, 16, 16, [](int c, int x, int) {
        return ((x + c) % 4 < 2) ? 0x303030u : 0x909090u; // belts: stripes move with the frame
    });
    testpng::WriteStrip((media / "kblo.png").string(), 3, 1, 16, 16, [](int c, int x, int y) {
        return (x + y) % (4 - c) == 0 ? 0x402010u : 0xC09050u; // more cracks as it crumbles
    });
    testpng::WriteStrip((media / "haikei0.png").string(), 1, 1, 320, 240,
                        [](int, int, int) { return Sky; });
    // The hero's halves: upper art from row 6, lower art down to row 15, so the visible hero
    // covers his 16 x 32 box exactly.
    testpng::WriteStrip((media / "Brenmor.png").string(), 9, 2, 16, 28, [](int c, int x, int y) {
        if (c < 9) return y < 6 ? Magenta : (y < 12 && x >= 10 && x <= 13 ? HeroFace : HeroBlue);
        return y > 15 ? Magenta : HeroBlue;
    });
    testpng::WriteStrip((media / "sword.png").string(), 1, 3, 56, 16,
                        [](int, int, int) { return Magenta; });
    testpng::WriteStrip((media / "pctama.png").string(), 1, 1, 16, 16,
                        [](int, int, int) { return Magenta; });
}

class Walkthrough : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        folder.emplace("walk");
        dir = folder->Path();
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "media");
        fs::copy_file(fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/world/walk/data/map1-1.csv",
                      dir / "data/map1-1.csv");
        WriteWalkPictures(dir / "media");
        LoadWorldPictures();
        LoadHeroPictures();
        PlayerReset(player);
        game.stage = 1;
        game.area = 1;
        ASSERT_EQ(LoadStageMap(game), 40);
        PlacePlayerAtStart(game);
    }
    void TearDown() override {
        folder.reset();
        ResetKitForTests();
        ResetAllGameState();
    }
    // Plays `frames` frames holding `held`; returns CheckAreaExit's last result.
    int Play(int32_t held, int frames) {
        int exit = 0;
        for (int f = 0; f < frames; ++f) {
            in.previous = in.held;
            in.held = held;
            in.pressed = held & ~in.previous;
            UpdatePlayer(player, in);
            ClearScreen();
            DrawWorld(player, game.frameCounter, 0.0f);
            DrawPlayer(player, 0.0f, false);
            game.frameCounter += 1;
            exit = static_cast<int>(CheckAreaExit(game, player, in));
            if (exit != 0) break;
        }
        return exit;
    }
    void PlayUntilLanded(int32_t held) {
        for (int f = 0; f < 100 && player.state == HeroAirborne; ++f) Play(held, 1);
    }
    void Shot(const char* name) {
        WriteFramePng((std::string("/tmp/grandulo-walk-") + name + ".png").c_str());
    }
    InputState in{};
    std::optional<testsupport::TempFolder> folder;
    fs::path dir;
};

TEST_F(Walkthrough, WalksJumpsClimbsAndLeavesTheArea) {
    EXPECT_FLOAT_EQ(player.x, 32.0f);
    EXPECT_FLOAT_EQ(player.y, 144.0f);
    EXPECT_EQ(player.facing, DirRight);
    EXPECT_EQ(game.areaDirection, 2);

    ASSERT_EQ(Play(0, 1), 0);
    EXPECT_EQ(player.state, HeroStanding);
    Shot("1-start");
    // Standing: his lowest visible row is y + 31, the ground's top row y + 32.
    int sx = static_cast<int>(player.x) - camera.camX + 8;
    EXPECT_EQ(Pixel(sx, 175), HeroBlue);
    EXPECT_EQ(Pixel(sx, 176), 0x603010u);
    EXPECT_EQ(Pixel(sx, 143), Sky);
    EXPECT_EQ(Pixel(sx, 144), HeroBlue);

    // Walk right; the conveyor carries him faster.
    // Walk right; on the conveyor (from x 82, a foot over column 6) he goes 3 pixels a frame.
    ASSERT_EQ(Play(ActionRight, 30), 0);
    EXPECT_FLOAT_EQ(player.x, 97.0f);
    EXPECT_EQ(conveyorDrift, 2);
    Shot("2-conveyor");
    // Feet on the tile top: his lowest visible row is y + 31, the tile begins at y + 32.
    auto standsOn = [&](uint32_t ground) {
        int fx = static_cast<int>(player.x) - camera.camX + 4;
        int fy = static_cast<int>(player.y) + 31;
        EXPECT_EQ(Pixel(fx, fy), HeroBlue) << player.x << "," << player.y;
        EXPECT_EQ(Pixel(fx, fy + 1), ground) << player.x << "," << player.y;
    };
    ASSERT_EQ(Play(ActionRight, 10), 0);
    EXPECT_FLOAT_EQ(player.x, 127.0f);

    // Jump the three-tile gap: 47.5 pixels up at the top of the arc.
    ASSERT_EQ(Play(ActionRight | ActionJump, 1), 0);
    ASSERT_EQ(Play(ActionRight, 18), 0);
    EXPECT_FLOAT_EQ(player.y, 96.5f);
    EXPECT_FLOAT_EQ(player.x, 166.0f);
    Shot("3-gap");
    PlayUntilLanded(ActionRight);
    EXPECT_FLOAT_EQ(player.x, 208.0f); // past the gap (x 160..207)
    EXPECT_FLOAT_EQ(player.y, 144.0f);
    standsOn(0x603010);

    // Jump the spikes at once, land on the crumbling stretch.
    ASSERT_EQ(Play(ActionRight, 1), 0);
    ASSERT_EQ(Play(ActionRight | ActionJump, 1), 0);
    PlayUntilLanded(ActionRight);
    EXPECT_FLOAT_EQ(player.x, 290.0f);
    EXPECT_FLOAT_EQ(player.y, 144.0f);
    EXPECT_EQ(player.life, 16);
    Shot("4-crumble");

    // On to the wall: it stops him in the ladder's column. The crumbling floor has started.
    ASSERT_EQ(Play(ActionRight, 40), 0);
    EXPECT_FLOAT_EQ(player.x, 352.0f);
    EXPECT_EQ(player.state, HeroWalking);
    for (int c : {18, 19}) {
        EXPECT_GE(tileMap.tiles[11][c], 300) << c;
        EXPECT_LT(tileMap.tiles[11][c], 360) << c;
    }
    standsOn(0x603010);

    // Climb the ladder and step off onto its top, level with the wall.
    ASSERT_EQ(Play(ActionUp, 10), 0);
    EXPECT_EQ(player.state, HeroClimbing);
    EXPECT_FLOAT_EQ(player.y, 124.0f);
    Shot("5-ladder");
    for (int f = 0; f < 40 && player.state == HeroClimbing; ++f) ASSERT_EQ(Play(ActionUp, 1), 0);
    EXPECT_EQ(player.state, HeroStanding);
    EXPECT_FLOAT_EQ(player.x, 352.0f);
    EXPECT_FLOAT_EQ(player.y, 96.0f);

    // Along the ledge, off its end, and down to the ground.
    ASSERT_EQ(Play(ActionRight, 40), 0);
    EXPECT_FLOAT_EQ(player.x, 432.0f);
    EXPECT_FLOAT_EQ(player.y, 96.0f);
    standsOn(0x603010);
    Shot("6-ledge");
    ASSERT_EQ(Play(ActionRight, 30), 0);
    EXPECT_EQ(player.state, HeroAirborne);

    // The right edge ends the area, once he is on the ground.
    EXPECT_EQ(Play(ActionRight, 200), 1);
    EXPECT_FLOAT_EQ(player.x, 624.0f);
    EXPECT_FLOAT_EQ(player.y, 144.0f);
    EXPECT_EQ(camera.camX, 320);
    standsOn(0x603010);
    Shot("7-exit");
}

} // namespace
