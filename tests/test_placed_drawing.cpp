// Drawing of enemies, map objects and fixed objects: which cell, where, mirrored or not,
// blinking and its countdown, and the fixed objects' removal off view.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "enemy_world.h"
#include "platform/kit.h"
#include "world/placed.h"

using namespace enemytest;

namespace {

// Cell i of the test strip: left half LeftColour(i), right half RightColour(i).
uint32_t LeftColour(int i) {
    return MakeColor(10 + i * 20, 40, 90);
}
uint32_t RightColour(int i) {
    return MakeColor(10 + i * 20, 200, 90);
}

void WriteFile(const std::string& path, const char* text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text, f);
    std::fclose(f);
}

// Paints a strip of `across` x `down` cells of size w x h and saves it as a PNG.
void WriteStrip(const std::string& path, int across, int down, int w, int h) {
    ClearScreen();
    for (int i = 0; i < across * down; ++i) {
        const int x = (i % across) * w, y = (i / across) * h;
        DrawFilledBox(x, y, x + w / 2, y + h, LeftColour(i), 1);
        DrawFilledBox(x + w / 2, y, x + w, y + h, RightColour(i), 1);
    }
    ASSERT_TRUE(WriteFramePng(path.c_str()));
}

uint32_t Pixel(int x, int y) {
    return FramePixels()[y * ScreenWidth + x] & 0xFFFFFFu;
}

class PlacedDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetKitForTests();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        char templ[] = "/tmp/grandulo_placed_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(system("mkdir -p media data"), 0);
        WriteStrip("media/teki1.png", 3, 4, 16, 16);
        WriteFile("data/tekidata.csv", "0\r\nheader\r\n");
        WriteFile("data/boltdata.csv", "0\r\nheader\r\n");
        world.Begin();
        ASSERT_TRUE(LoadTypeTables());
        ClearScreen();
    }
    void TearDown() override {
        world.End();
        ResetKitForTests();
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
        std::system(("rm -rf " + dir).c_str());
    }
    // A type row drawing from the 16x16 test strip (enemy picture set 0).
    static TypeRow& Row(int32_t kind, int32_t pictureRow) {
        TypeRow& r = MakeType(kind, 0);
        r.pictures = EnemyPictureSet(0);
        r.pictureRow = pictureRow;
        return r;
    }
    static Body& AddEnemy(int32_t kind, float x, float y, int32_t dir) {
        SpawnEnemy(kind, 0, 0, dir, 0);
        for (Body& e : enemies)
            if (e.inUse && e.kind == kind && e.x == 0.0f && e.y == 0.0f) {
                e.x = x;
                e.y = y;
                return e;
            }
        return enemies[0];
    }
    World world;
    std::string oldDir, dir;
};

TEST_F(PlacedDrawing, EnemiesDrawTheirFrameCellMirroredOnlyFacingLeft) {
    TypeRow& r = Row(2, 1);
    r.drawOffsetX = 2;
    r.drawOffsetY = -3;
    camera.camX = 40;
    struct Case {
        int32_t dir, frame;
        uint32_t seen;
    } cases[] = {
        {DirRight, 0, LeftColour(3)}, {DirRight, 2, LeftColour(5)}, {DirLeft, 1, RightColour(4)},
        {DirUp, 1, LeftColour(4)},    {DirDown, 0, LeftColour(3)},
    };
    for (const Case& c : cases) {
        enemies.fill(Body{});
        ClearScreen();
        Body& e = AddEnemy(2, 100.0f, 50.0f, c.dir);
        e.frame = c.frame;
        DrawEnemies(0.0f, false);
        // Drawn at (100 + 2 - 40, 50 - 3) = (62, 47).
        EXPECT_EQ(Pixel(63, 48), c.seen & 0xFFFFFFu) << "dir " << c.dir << " frame " << c.frame;
        EXPECT_EQ(Pixel(61, 48), 0u);
        EXPECT_EQ(Pixel(63, 46), 0u);
        EXPECT_NE(Pixel(77, 62), 0u);
        EXPECT_EQ(Pixel(78, 62), 0u);
    }
}

TEST_F(PlacedDrawing, ShakeIsAddedBeforeTruncation) {
    Row(2, 0);
    Body& e = AddEnemy(2, 10.0f, 50.5f, DirRight);
    (void)e;
    DrawEnemies(2.25f, false); // trunc(52.75) = 52
    EXPECT_EQ(Pixel(12, 51), 0u);
    EXPECT_EQ(Pixel(12, 52), LeftColour(0) & 0xFFFFFFu);
}

TEST_F(PlacedDrawing, BlinkingEnemiesHideOnOddFramesOnlyInPlay) {
    Row(2, 0);
    Body& e = AddEnemy(2, 10.0f, 10.0f, DirRight);
    struct Case {
        int32_t noHarm;
        bool noBlink, drawn;
    } cases[] = {{0, false, true},  {1, false, false}, {2, false, true},
                 {3, false, false}, {1, true, true},   {-1, false, false}};
    for (const Case& c : cases) {
        ClearScreen();
        e.noHarm = c.noHarm;
        e.blink = 5;
        DrawEnemies(0.0f, c.noBlink);
        EXPECT_EQ(Pixel(12, 12) != 0u, c.drawn) << c.noHarm << " " << c.noBlink;
        EXPECT_EQ(e.blink, 4); // counts down whether drawn or not
    }
    e.blink = 0;
    DrawEnemies(0.0f, true);
    EXPECT_EQ(e.blink, 0);
}

TEST_F(PlacedDrawing, EnemiesAreDrawnByInUseNotByLife) {
    Row(2, 0);
    Body& dying = AddEnemy(2, 10.0f, 10.0f, DirRight);
    dying.life = 0;
    Body& freed = AddEnemy(2, 40.0f, 10.0f, DirRight);
    freed.inUse = 0;
    freed.blink = 3;
    DrawEnemies(0.0f, false);
    EXPECT_NE(Pixel(12, 12), 0u);
    EXPECT_EQ(Pixel(42, 12), 0u);
    EXPECT_EQ(freed.blink, 3);
}

TEST_F(PlacedDrawing, CellsOutsideThePictureSetDrawNothing) {
    Row(2, 3);      // cells 9..11: the last row of the set
    Row(3, 4);      // cells 12..14: beyond the set's 12 cells
    MakeType(4, 0); // no picture set at all
    static const int foreign[3] = {0, 0, 0};
    Row(5, 0).pictures = foreign; // not one of the game's sets
    AddEnemy(2, 10.0f, 10.0f, DirRight).frame = 2;
    AddEnemy(3, 40.0f, 10.0f, DirRight);
    AddEnemy(4, 70.0f, 10.0f, DirRight);
    AddEnemy(5, 100.0f, 10.0f, DirRight);
    Body& negative = AddEnemy(2, 130.0f, 10.0f, DirRight);
    negative.frame = -10;
    DrawEnemies(0.0f, false);
    EXPECT_EQ(Pixel(12, 12), LeftColour(11) & 0xFFFFFFu);
    for (int x : {42, 72, 102, 132}) EXPECT_EQ(Pixel(x, 12), 0u) << x;
    EXPECT_EQ(PictureSetCells(EnemyPictureSet(0)), 12);
    EXPECT_EQ(PictureSetCells(EnemyPictureSet(7)), 1);
    EXPECT_EQ(PictureSetCells(foreign), 0);
    EXPECT_EQ(PictureSetCells(nullptr), 0);
}

TEST_F(PlacedDrawing, MapObjectsDrawTheFirstCellOfTheirRowAndNeverSlotZero) {
    Row(40, 2);
    mapObjects[0] = Body{.x = 10, .y = 10, .kind = 40, .life = 1};
    mapObjects[1] = Body{.x = 50, .y = 10, .kind = 40, .life = 1, .dir = DirLeft};
    mapObjects[2] = Body{.x = 90, .y = 10, .kind = 40, .life = 0};
    mapObjects[2].frame = 1;
    mapObjects[1].frame = 2;
    camera.camX = 8;
    DrawMapObjects(0.0f);
    EXPECT_EQ(Pixel(3, 12), 0u);                         // slot 0
    EXPECT_EQ(Pixel(43, 12), LeftColour(6) & 0xFFFFFFu); // cell 2*3, not mirrored
    EXPECT_EQ(Pixel(83, 12), 0u);                        // dead
}

TEST_F(PlacedDrawing, FixedObjectsDrawCellPictureRowAndLeaveAtTheEdgesOfTheirWindow) {
    Row(33, 5).height = 16;
    struct Case {
        float sx, sy;
        bool kept;
    } cases[] = {
        {-16.0f, 100.0f, true},                          // x - camX exactly -width
        {-17.0f, 100.0f, false}, {336.0f, 100.0f, true}, // width + 320
        {336.5f, 100.0f, false}, {100.0f, -16.0f, true},
        {100.0f, -16.5f, false}, {100.0f, 250.0f, true}, // 10 below the view, within its height
        {100.0f, 256.0f, true},  {100.0f, 257.0f, false},
    };
    for (const Case& c : cases) {
        fixedObjects.fill(Body{});
        for (auto& row : tileMap.objects)
            for (auto& cell : row) cell = EmptyCell;
        camera.camX = 200;
        SpawnFixedObject(4, 20, 33);
        Body& f = fixedObjects[0];
        f.x = 200.0f + c.sx;
        f.y = c.sy;
        DrawFixedObjects(0.0f);
        EXPECT_EQ(f.inUse, c.kept ? 1 : 0) << c.sx << "," << c.sy;
        EXPECT_EQ(f.life, c.kept ? 1 : 0);
        EXPECT_EQ(tileMap.objects[4][20], c.kept ? EmptyCell : 33);
    }
    // Drawn with cell pictureRow itself.
    ClearScreen();
    fixedObjects.fill(Body{});
    camera.camX = 0;
    SpawnFixedObject(2, 3, 33);
    DrawFixedObjects(1.0f);
    EXPECT_EQ(Pixel(50, 34), LeftColour(5) & 0xFFFFFFu);
    EXPECT_EQ(Pixel(50, 32), 0u);
}

} // namespace
