// The camera and the drawing of background and tiles, checked on the framebuffer with
// solid-colour test pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fixtures/world/png_writer.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/state_hash.h"
#include "support.h"
#include "world/camera.h"
#include "world/map.h"

using testsupport::Pixel;

namespace fs = std::filesystem;

namespace {

uint32_t ChipColour(int cell) {
    return 0x200040u | (static_cast<uint32_t>(cell) << 8);
}
uint32_t ObjColour(int cell) {
    return 0x300050u | (static_cast<uint32_t>(cell) << 8);
}
uint32_t CrumbleColour(int cell) {
    return 0x400060u | (static_cast<uint32_t>(cell) << 8);
}
uint32_t BackgroundColour(int i) {
    return 0x000010u + static_cast<uint32_t>(i);
}

class World : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = testsupport::MakeTempDir("camera");
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "media");
        auto path = [](const char* name) { return (dir / "media" / name).string(); };
        // A bush (4), a skull (67), a solid cave floor (96) and an iron ladder (119)
        // see-through on their left half.
        testpng::WriteStrip(path("mapchip.png"), 16, 9, 16, 16, [](int c, int x, int) {
            const bool seeThrough = (c == 4 || c == 67 || c == 96 || c == 119) && x < 8;
            return seeThrough ? 0xFF00FFu : ChipColour(c);
        });
        testpng::WriteStrip(path("obj.png"), 12, 3, 16, 16,
                            [](int c, int, int) { return ObjColour(c); });
        testpng::WriteStrip(path("kblo.png"), 3, 1, 16, 16,
                            [](int c, int, int) { return CrumbleColour(c); });
        for (int i = 0; i < 6; ++i) {
            std::string name = "haikei" + std::to_string(i) + ".png";
            testpng::WriteStrip(path(name.c_str()), 1, 1, 320, 240,
                                [i](int, int, int) { return BackgroundColour(i); });
        }
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        {
            testsupport::WorkingDir inside(dir);
            ASSERT_EQ(LoadWorldPictures(), 1);
        }
        for (auto& row : tileMap.tiles)
            for (auto& t : row) t = EmptyCell;
        ClearScreen();
    }
    void TearDown() override {
        ResetKitForTests();
        ResetAllGameState();
    }
    static Body HeroAt(float x, float y) {
        Body b{};
        b.x = x;
        b.y = y;
        return b;
    }
    static inline fs::path dir;
};

TEST_F(World, CameraFollowsTheHeroInsideTheMap) {
    const struct {
        int32_t width;
        float heroX, heroY;
        int camX;
    } cases[] = {
        {100, 100, 100, 0},   {100, 1500, 100, 1280}, {100, 500, 100, 348},
        {100, 152, 100, 0},   {100, 153.9f, 100, 1},  {20, 300, 100, 0},
        {20, 0, 100, 0},      {10, 100, 100, -160},   {1024, 99999, 100, 16064},
        {100, 500, 300, 348}, {100, 500, -100, 348},  {100, -50, 500, 0},
    };
    for (const auto& c : cases) {
        tileMap.width = c.width;
        camera.camY = 7;
        DrawWorld(HeroAt(c.heroX, c.heroY), 0, 0.0f);
        EXPECT_EQ(camera.camX, c.camX) << c.width << " " << c.heroX;
        EXPECT_EQ(camera.camY, 0);
    }
}

TEST_F(World, TileWindowStartsAtTheCameraColumn) {
    tileMap.width = 100;
    tileMap.backgroundIndex = 0;
    tileMap.tiles[0][21] = 1;
    tileMap.tiles[0][22] = 2;
    tileMap.tiles[14][41] = 3; // the 21st column of the window
    DrawWorld(HeroAt(500, 100), 0, 0.0f);
    ASSERT_EQ(camera.camX, 348);
    EXPECT_EQ(Pixel(0, 0), ChipColour(1)); // column 21 at screen x -12
    EXPECT_EQ(Pixel(3, 15), ChipColour(1));
    EXPECT_EQ(Pixel(4, 0), ChipColour(2));
    EXPECT_EQ(Pixel(19, 0), ChipColour(2));
    EXPECT_EQ(Pixel(20, 0), BackgroundColour(0)); // 255 draws nothing
    EXPECT_EQ(Pixel(319, 239), ChipColour(3));    // column 41 at screen x 308
    EXPECT_EQ(Pixel(307, 239), BackgroundColour(0));
}

TEST_F(World, NarrowMapIsDrawnAgainstTheRightEdge) {
    tileMap.width = 10;
    tileMap.backgroundIndex = 3;
    for (int c = 0; c < 12; ++c) tileMap.tiles[5][c] = 0; // tile 0 is drawn (chip 0)
    DrawWorld(HeroAt(40, 100), 0, 0.0f);
    EXPECT_EQ(camera.camX, -160);
    EXPECT_EQ(Pixel(159, 85), BackgroundColour(3));
    EXPECT_EQ(Pixel(160, 85), ChipColour(0));
    EXPECT_EQ(Pixel(319, 85), ChipColour(0));
    // A 3-column map sits in the last three tile columns of the screen.
    tileMap.width = 3;
    ClearScreen();
    DrawWorld(HeroAt(40, 100), 0, 0.0f);
    EXPECT_EQ(camera.camX, -272);
    EXPECT_EQ(Pixel(271, 85), BackgroundColour(3));
    EXPECT_EQ(Pixel(272, 85), ChipColour(0));
    EXPECT_EQ(Pixel(319, 85), ChipColour(0));
}

TEST_F(World, TilePicturesByIdAndClock) {
    tileMap.width = 20;
    tileMap.backgroundIndex = 0;
    const struct {
        int32_t id;
        uint32_t clock;
        uint32_t colour;
    } cases[] = {
        {0, 0, ChipColour(0)},
        {127, 0, ChipColour(127)},
        {128, 0, ObjColour(0)},
        {129, 5, ObjColour(4)},
        {129, 6, ObjColour(5)},
        {129, 18, ObjColour(7)},
        {129, 23, ObjColour(7)},
        {129, 24, ObjColour(4)},
        {136, 12, ObjColour(34)},
        {300, 0, CrumbleColour(0)},
        {330, 0, CrumbleColour(0)},
        {331, 0, CrumbleColour(1)},
        {350, 0, CrumbleColour(1)},
        {351, 0, CrumbleColour(2)},
        {360, 0, CrumbleColour(2)},
        {400, 0, CrumbleColour(0)},
        {431, 0, CrumbleColour(1)},
        {460, 0, CrumbleColour(2)},
        {137, 0, BackgroundColour(0)},
        {299, 0, BackgroundColour(0)},
        {361, 0, BackgroundColour(0)},
        {461, 0, BackgroundColour(0)},
        {-1, 0, BackgroundColour(0)},
        {255, 0, BackgroundColour(0)},
        {INT32_MIN, 0, BackgroundColour(0)},
        {INT32_MAX, 0, BackgroundColour(0)},
    };
    for (const auto& c : cases) {
        tileMap.tiles[3][2] = c.id;
        ClearScreen();
        DrawWorld(HeroAt(0, 0), c.clock, 0.0f);
        EXPECT_EQ(Pixel(40, 56), c.colour) << "id " << c.id << " clock " << c.clock;
    }
}

TEST_F(World, ShakeMovesTilesButNotTheBackground) {
    tileMap.width = 20;
    tileMap.backgroundIndex = 5;
    tileMap.tiles[3][2] = 10;
    DrawWorld(HeroAt(0, 0), 0, 3.7f);
    EXPECT_EQ(Pixel(40, 50), BackgroundColour(5));
    EXPECT_EQ(Pixel(40, 51), ChipColour(10));
    EXPECT_EQ(Pixel(40, 66), ChipColour(10));
    EXPECT_EQ(Pixel(40, 67), BackgroundColour(5));
    ClearScreen();
    DrawWorld(HeroAt(0, 0), 0, -2.5f); // truncated toward zero: 48 - 2.5 -> 45
    EXPECT_EQ(Pixel(40, 45), ChipColour(10));
    EXPECT_EQ(Pixel(40, 44), BackgroundColour(5));
}

TEST_F(World, SeeThroughSceneryShowsTheWallItHangsOn) {
    tileMap.width = 20;
    tileMap.backgroundIndex = 5;
    struct Cell {
        int r, c;
        int32_t id;
    };
    const struct {
        Cell scenery, neighbour;
        uint32_t seen;
    } cases[] = {
        {{3, 2, 67}, {3, 1, 66}, ChipColour(66)}, // wall behind on the left
        {{3, 2, 67}, {3, 3, 12}, ChipColour(12)}, // on the right
        {{3, 2, 67}, {2, 2, 41}, ChipColour(41)}, // above
        {{3, 2, 67}, {4, 2, 74}, ChipColour(74)}, // below
        {{3, 2, 119}, {3, 1, 33}, ChipColour(33)},
        {{0, 0, 67}, {1, 0, 57}, ChipColour(57)},       // at the map's corner
        {{3, 2, 67}, {2, 1, 66}, BackgroundColour(5)},  // a corner away is not behind it
        {{3, 2, 67}, {3, 1, 114}, BackgroundColour(5)}, // solid brick is not a wall behind
        {{3, 2, 67}, {3, 1, 13}, BackgroundColour(5)},  // nor is another fixture
        {{3, 2, 96}, {3, 1, 19}, BackgroundColour(5)},  // ground keeps its own edge
        {{3, 2, 4}, {3, 3, 12}, BackgroundColour(5)},   // a bush at the wall's foot
        {{14, 19, 67}, {14, 18, 66}, ChipColour(66)},   // the last row and column
    };
    for (const auto& c : cases) {
        for (auto& row : tileMap.tiles)
            for (auto& t : row) t = EmptyCell;
        tileMap.tiles[c.scenery.r][c.scenery.c] = c.scenery.id;
        tileMap.tiles[c.neighbour.r][c.neighbour.c] = c.neighbour.id;
        ClearScreen();
        DrawWorld(HeroAt(0, 0), 0, 0.0f);
        const int x = c.scenery.c * 16, y = c.scenery.r * 16;
        EXPECT_EQ(Pixel(x + 3, y + 8), c.seen) << c.scenery.id << " beside " << c.neighbour.id;
        EXPECT_EQ(Pixel(x + 12, y + 8), ChipColour(c.scenery.id)) << c.scenery.id;
    }
}

TEST_F(World, BackgroundOutsideTheSixDrawsNothing) {
    tileMap.width = 20;
    for (int32_t bg : {6, -1, 1000000}) {
        tileMap.backgroundIndex = bg;
        ClearScreen();
        DrawWorld(HeroAt(0, 0), 0, 0.0f);
        EXPECT_EQ(Pixel(100, 100), 0u) << bg;
    }
    tileMap.backgroundIndex = 2;
    DrawWorld(HeroAt(0, 0), 0, 0.0f);
    EXPECT_EQ(Pixel(100, 100), BackgroundColour(2));
}

TEST_F(World, BrokenWidthsDrawSafely) {
    tileMap.backgroundIndex = 0;
    for (auto& row : tileMap.tiles)
        for (auto& t : row) t = 1;
    for (int32_t w : {0, -7}) {
        tileMap.width = w;
        ClearScreen();
        DrawWorld(HeroAt(100, 100), 0, 0.0f);
        EXPECT_EQ(Pixel(200, 100), BackgroundColour(0)) << w; // no column in use
    }
    tileMap.width = 5000; // more than the storage: the last stored columns, never past them
    ClearScreen();
    DrawWorld(HeroAt(16370, 100), 0, 0.0f);
    EXPECT_EQ(camera.camX, 16218);
    EXPECT_EQ(Pixel(100, 100), ChipColour(1));
    EXPECT_EQ(Pixel(319, 100), BackgroundColour(0)); // column 1024 is not drawn
}

} // namespace

TEST_F(World, GroundIsRedrawnOverABodySunkIntoIt) {
    // A floor at rows 11..13; column 5 a wall from the top down; column 8 a cellar gap at row 12.
    tileMap.width = 20;
    for (int c = 0; c < 20; ++c)
        for (int r = 11; r <= 13; ++r) tileMap.tiles[r][c] = 104;
    for (int r = 0; r <= 13; ++r) tileMap.tiles[r][5] = 106;
    tileMap.tiles[12][8] = 41;
    const uint32_t body = 0x123456u;
    struct Case {
        float x, y;
        int px, py;
        uint32_t seen;
    } cases[] = {
        {32, 160, 40, 170, body},             // head and shoulders above the floor
        {32, 160, 40, 180, ChipColour(104)},  // the rest behind it
        {32, 160, 40, 200, ChipColour(104)},  //
        {32, 112, 40, 170, body},             // standing on the floor: nothing in front
        {80, 160, 84, 180, body},             // inside a wall: no surface crosses the body
        {80, 160, 100, 180, ChipColour(104)}, // while the floor beside it does
        {128, 160, 132, 180, ChipColour(104)},
        {128, 160, 132, 196, body}, // seen through the cellar gap
        {128, 160, 132, 212, ChipColour(104)},
    };
    for (const Case& c : cases) {
        ClearScreen();
        camera.camX = 0;
        camera.camY = 0;
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        DrawFilledBox(x, y, x + 32, y + 64, body, 1);
        DrawGroundInFront(c.x, c.y, 32, 64, 0.0f);
        EXPECT_EQ(Pixel(c.px, c.py), c.seen) << c.x << "," << c.y << " at " << c.px << "," << c.py;
    }
    // Far outside the map, or without a size, nothing is drawn and nothing is read out of range.
    ClearScreen();
    DrawGroundInFront(-1.0e9f, 1.0e9f, 32, 64, 0.0f);
    DrawGroundInFront(32, 160, 0, 64, 0.0f);
    DrawGroundInFront(32, -500, 32, 64, 0.0f);
    EXPECT_EQ(Pixel(40, 180), 0u);
}
