// Which pictures DrawPlayer and DrawPlayerAttacks draw, read back from the framebuffer: every
// test cell is one solid colour with a marker column at its left edge, so both the cell and
// the mirroring can be seen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "fixtures/world/png_writer.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/state_hash.h"
#include "support.h"
#include "world/camera.h"

using testsupport::Pixel;

namespace fs = std::filesystem;

namespace {

// The marker's upper bytes match no hero colour, so CellAt gives -1 on a marker column instead of
// a wrong cell number.
constexpr uint32_t Marker = 0xF0F0F0;

// The cell number sits in the low byte, where CellAt reads it back: cell 9 is 0x102009.
uint32_t HeroColour(int cell) {
    return 0x102000u | static_cast<uint32_t>(cell);
}
uint32_t SwordColour(int cell) {
    return 0x203000u | static_cast<uint32_t>(cell);
}
constexpr uint32_t ShotColour = 0x304050;

class HeroDrawing : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = testsupport::MakeTempDir("herodraw");
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "media");
        auto marked = [](uint32_t (*colour)(int)) {
            return [colour](int c, int x, int) { return x == 0 ? Marker : colour(c); };
        };
        // Eighteen cells of 16 by 28 pixels; in the tests below the upper halves come from 0 to 8
        // and the lower ones from 9 to 17.
        testpng::WriteStrip((dir / "media/Brenmor.png").string(), 9, 2, 16, 28, marked(HeroColour));
        testpng::WriteStrip((dir / "media/sword.png").string(), 1, 3, 56, 16, marked(SwordColour));
        testpng::WriteStrip((dir / "media/pctama.png").string(), 1, 1, 16, 16,
                            [](int, int, int) { return ShotColour; });
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        {
            // The pictures are found relative to the working directory, which needs to be dir only
            // while they load; the end of the block puts the old one back.
            testsupport::WorkingDir inside(dir);
            LoadHeroPictures();
        }
        // The position is set after PlayerReset so that the reset cannot undo it, and a camera at
        // 0, 0 makes screen and world positions equal.
        PlayerReset(player);
        player.x = 100;
        player.y = 100;
        camera.camX = 0;
        camera.camY = 0;
        ClearScreen();
    }
    void TearDown() override {
        ResetKitForTests();
        ResetAllGameState();
    }
    // The cells drawn for the hero at (100, 100): -1 when nothing is there.
    static int CellAt(int y) {
        // Column 108 lies well inside the cell's 100 to 115, so the marker is missed whether or
        // not the hero is mirrored.
        uint32_t p = Pixel(108, y);
        if ((p & 0xFFFF00u) != 0x102000u) return -1;
        return static_cast<int>(p & 0xFFu);
    }
    // The halves overlap on rows 116 to 121, so each is read on a row the other does not reach.
    static int Upper() { return CellAt(100); } // drawn at y - 6: rows 94..121
    static int Lower() { return CellAt(130); } // drawn at y + 16: rows 116..143
    void Draw(bool noBlink = false) {
        ClearScreen();
        DrawPlayer(player, 0.0f, noBlink);
    }
    static inline fs::path dir;
};

TEST_F(HeroDrawing, CellsFollowStateTimersAndCasting) {
    struct Case {
        int state, attackTimer, casting, animCounter;
        int upper, lower;
    };
    // Standing, an attack timer of 20 or 28 gives upper cell 2, 7 and 19 give cell 3, and 6 is
    // back at the resting cell; casting gives 3 at both 48 and 1. Walking swaps the legs every 10
    // counts: 9 keeps cell 9, 10 gives 10, 20 is back at 9. Climbing steps both halves the same
    // way and shows no attack: count 15 gives 7 and 17 even with the timer at 25.
    const Case cases[] = {
        {HeroStanding, 0, 0, 0, 0, 9},    {HeroStanding, 28, 0, 0, 2, 9},
        {HeroStanding, 20, 0, 0, 2, 9},   {HeroStanding, 19, 0, 0, 3, 9},
        {HeroStanding, 7, 0, 0, 3, 9},    {HeroStanding, 6, 0, 0, 0, 9},
        {HeroStanding, 48, 1, 0, 3, 9},   {HeroStanding, 1, 1, 0, 3, 9},
        {HeroStanding, 0, 1, 0, 0, 9},    {HeroWalking, 0, 0, 9, 0, 9},
        {HeroWalking, 0, 0, 10, 0, 10},   {HeroWalking, 25, 0, 19, 2, 10},
        {HeroWalking, 0, 0, 20, 0, 9},    {HeroAirborne, 10, 0, 0, 3, 12},
        {HeroCrouching, 0, 0, 0, 1, 11},  {HeroCrouching, 6, 0, 0, 1, 11},
        {HeroCrouching, 7, 0, 0, 4, 15},  {HeroCrouching, 20, 0, 0, 4, 14},
        {HeroCrouching, 30, 1, 0, 4, 15}, {HeroCrouching, 0, 1, 0, 1, 11},
        {HeroClimbing, 0, 0, 0, 6, 16},   {HeroClimbing, 25, 0, 15, 7, 17},
    };
    for (const Case& c : cases) {
        player.state = c.state;
        player.attackTimer = c.attackTimer;
        player.casting = c.casting;
        player.animCounter = c.animCounter;
        Draw();
        EXPECT_EQ(Upper(), c.upper)
            << c.state << " t" << c.attackTimer << " cast" << c.casting << " anim" << c.animCounter;
        EXPECT_EQ(Lower(), c.lower)
            << c.state << " t" << c.attackTimer << " cast" << c.casting << " anim" << c.animCounter;
    }
}

TEST_F(HeroDrawing, HurtDeadAndBlinking) {
    // Climbing would give cells 6 and 16, so 5 and 13 show that being hurt goes before the state.
    player.state = HeroClimbing;
    player.hurtTimer = 3;
    Draw();
    EXPECT_EQ(Upper(), 5);
    EXPECT_EQ(Lower(), 13);
    // Blinking: odd safeTimer hides him, except in the frozen scenes.
    player.hurtTimer = 0;
    player.safeTimer = 7;
    Draw();
    EXPECT_EQ(Upper(), -1);
    EXPECT_EQ(Lower(), -1);
    Draw(true);
    EXPECT_EQ(Upper(), 6);
    player.safeTimer = 6;
    Draw();
    EXPECT_EQ(Upper(), 6);
    // Dead: hurt cells, never blinks.
    player.life = 0;
    player.safeTimer = 7;
    Draw();
    EXPECT_EQ(Upper(), 5);
    EXPECT_EQ(Lower(), 13);
}

TEST_F(HeroDrawing, HalvesSitOnTheBoxAndMirrorUnlessFacingRight) {
    player.x = 100.7f;
    player.y = 100.0f;
    camera.camX = 20;
    Draw();
    // Screen x trunc(100.7 - 20) = 80; lower half rows 116..143, upper rows 94..121.
    EXPECT_EQ(Pixel(80, 130), Marker);
    EXPECT_EQ(Pixel(95, 130), HeroColour(9));
    EXPECT_EQ(Pixel(88, 143), HeroColour(9));
    EXPECT_EQ(Pixel(88, 144), 0u);
    EXPECT_EQ(Pixel(88, 94), HeroColour(0));
    EXPECT_EQ(Pixel(88, 93), 0u);
    EXPECT_EQ(Pixel(88, 118), HeroColour(0)); // the upper half over the lower
    EXPECT_EQ(Pixel(96, 130), 0u);
    // A facing of 0 is mirrored just like left: the marker moves from column 80 to 80 + 15 = 95.
    for (int facing : {DirLeft, 0}) {
        player.facing = facing;
        Draw();
        EXPECT_EQ(Pixel(80, 130), HeroColour(9)) << facing;
        EXPECT_EQ(Pixel(95, 130), Marker) << facing;
        EXPECT_EQ(Pixel(95, 100), Marker) << facing;
    }
    // The shake moves both halves, truncated after adding.
    player.facing = DirRight;
    ClearScreen();
    // The upper half's top is 94 + 2.9 = 96.9, drawn at row 96 where rounding would give 97; the
    // lower half then covers rows 118 to 145.
    DrawPlayer(player, 2.9f, false);
    EXPECT_EQ(Pixel(88, 95), 0u);
    EXPECT_EQ(Pixel(88, 96), HeroColour(0));
    EXPECT_EQ(Pixel(88, 145), HeroColour(9));
    EXPECT_EQ(Pixel(88, 146), 0u);
}

TEST_F(HeroDrawing, BladeCastAndShots) {
    // Slot 0 holds the blade. Its 56 by 16 picture at 60, 50 covers columns 60 to 115 and rows 50
    // to 65.
    Body& blade = attackSlots[0];
    blade.x = 60;
    blade.y = 50;
    ClearScreen();
    DrawPlayerAttacks(player, 0.0f);
    EXPECT_EQ(Pixel(70, 55), 0u); // not live: nothing
    blade.active = 1;
    player.swordLevel = 1;
    ClearScreen();
    DrawPlayerAttacks(player, 0.0f);
    EXPECT_EQ(Pixel(70, 55), SwordColour(1));
    EXPECT_EQ(Pixel(60, 55), Marker); // facing right: not mirrored
    // The hero's facing decides the mirroring, not the blade's.
    blade.facing = DirRight;
    player.facing = DirLeft;
    ClearScreen();
    // Mirrored, the marker lands at 60 + 55 = 115; the shake puts the top at 51.5, cut to 51,
    // which leaves row 50 empty.
    DrawPlayerAttacks(player, 1.5f);
    EXPECT_EQ(Pixel(115, 51), Marker);
    EXPECT_EQ(Pixel(60, 50), 0u);
    // Casting shows the cast picture even without a live blade.
    blade.active = 0;
    // The sword level is still 1, so cell 2 comes from casting; it is drawn at the position the
    // blade slot still holds.
    player.casting = 1;
    player.facing = DirRight;
    ClearScreen();
    DrawPlayerAttacks(player, 0.0f);
    EXPECT_EQ(Pixel(70, 55), SwordColour(2));
    // Live shots: never mirrored, moved by the shake.
    player.casting = 0;
    attackSlots[3].active = 1;
    attackSlots[3].x = 200.5f;
    attackSlots[3].y = 20;
    player.facing = DirLeft;
    camera.camX = 100;
    ClearScreen();
    // 200.5 - 100 is cut to column 100 and 20 + 2 gives row 22, so the 16 by 16 shot covers
    // columns 100 to 115 and rows 22 to 37.
    DrawPlayerAttacks(player, 2.0f);
    EXPECT_EQ(Pixel(100, 22), ShotColour);
    EXPECT_EQ(Pixel(115, 37), ShotColour);
    EXPECT_EQ(Pixel(100, 21), 0u);
    EXPECT_EQ(Pixel(116, 30), 0u);
}

} // namespace
