// Drawing of enemies, map objects and fixed objects: which cell, where, mirrored or not,
// blinking and its countdown, and the fixed objects' removal off view.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "effects/bolts.h"
#include "enemy_world.h"
#include "fixtures/world/png_writer.h"
#include "game/assets.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "support.h"
#include "world/camera.h"
#include "world/map.h"
#include "world/placed.h"

using testsupport::Pixel;

using namespace enemytest;
namespace fs = std::filesystem;

namespace {

// Cell i of the test strip: left half LeftColour(i), right half RightColour(i).
uint32_t LeftColour(int i) {
    // Red rises by 20 per cell and green tells the halves apart, so one sampled pixel gives both
    // the cell and whether it was mirrored. Cell 11 reaches 10 + 220 = 230, still within a byte.
    return MakeColor(10 + i * 20, 40, 90);
}
uint32_t RightColour(int i) {
    return MakeColor(10 + i * 20, 200, 90);
}

// Paints a strip of `across` x `down` cells of size w x h and saves it as a PNG.
void WriteStrip(const std::string& path, int across, int down, int w, int h) {
    // The strip is painted on the kit's own screen from the top-left corner, cells numbered row by
    // row, and that frame is then saved. With 3 across and 16x16 cells, cell 4 starts at (16, 16).
    ClearScreen();
    for (int i = 0; i < across * down; ++i) {
        const int x = (i % across) * w, y = (i / across) * h;
        DrawFilledBox(x, y, x + w / 2, y + h, LeftColour(i), 1);
        DrawFilledBox(x + w / 2, y, x + w, y + h, RightColour(i), 1);
    }
    ASSERT_TRUE(WriteFramePng(path.c_str()));
}

// Runs each drawing test against a temporary folder with a strip of known colours and type tables
// without rows, so a test's own Row or MakeType call decides what is drawn.
class PlacedDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetKitForTests();
        folder.emplace("placed");
        ASSERT_FALSE(folder->Path().empty());
        fs::create_directories("media");
        fs::create_directories("data");
        // Three frames across and four picture rows down; the tests take their cell numbers 0..11
        // from this layout.
        WriteStrip("media/teki1.png", 3, 4, 16, 16);
        testsupport::WriteText("data/tekidata.csv", "0\r\nheader\r\n");
        testsupport::WriteText("data/boltdata.csv", "0\r\nheader\r\n");
        world.Begin();
        ASSERT_TRUE(LoadTypeTables());
        // WriteStrip left the strip on the screen, and the tests read a zero pixel as nothing
        // drawn.
        ClearScreen();
    }
    void TearDown() override {
        world.End();
        ResetKitForTests();
        folder.reset();
    }
    // A type row drawing from the 16x16 test strip (enemy picture set 0).
    static TypeRow& Row(int32_t kind, int32_t pictureRow) {
        // Returns the row itself, so a test can go on to set offsets, height or pictures after the
        // call.
        TypeRow& r = MakeType(kind, 0);
        r.pictures = EnemyPictureSet(0);
        r.pictureRow = pictureRow;
        return r;
    }
    // Spawns at row 0, column 0, finds the new body by its kind and its place at (0, 0), then
    // moves it. The move matters: a body left at the origin could be taken for the next one of its
    // kind. If nothing matches, slot 0 comes back.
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
    std::optional<testsupport::TempFolder> folder;
};

// The cell is pictureRow * 3 + frame: row 1 with frame 2 gives cell 5. The sample lies in the left
// half of the drawn picture, where a mirrored cell shows its right colour.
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
        // Empties the pool, or the enemy of the previous case would be drawn at the same spot.
        enemies.fill(Body{});
        ClearScreen();
        Body& e = AddEnemy(2, 100.0f, 50.0f, c.dir);
        e.frame = c.frame;
        DrawEnemies(0.0f, false);
        // Drawn at (100 + 2 - 40, 50 - 3) = (62, 47).
        EXPECT_EQ(Pixel(63, 48), c.seen & 0xFFFFFFu) << "dir " << c.dir << " frame " << c.frame;
        EXPECT_EQ(Pixel(61, 48), 0u);
        EXPECT_EQ(Pixel(63, 46), 0u);
        // 62 + 15 = 77 and 47 + 15 = 62 are the last column and row of a 16x16 cell, so column 78
        // must stay blank.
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
    // Rounding 52.75 would give 53 and leave this row blank.
    EXPECT_EQ(Pixel(12, 52), LeftColour(0) & 0xFFFFFFu);
}

// In play an enemy is hidden on odd noHarm and its hit protection counts down; a frozen scene
// (pause, lost life, area change) shows every enemy and counts nothing down, so a pause never
// shortens the protection.
TEST_F(PlacedDrawing, BlinkingEnemiesHideOnOddFramesAndCountDownOnlyInPlay) {
    Row(2, 0);
    Body& e = AddEnemy(2, 10.0f, 10.0f, DirRight);
    struct Case {
        int32_t noHarm;
        bool frozen, drawn;
    } cases[] = {{0, false, true},  {1, false, false}, {2, false, true},
                 {3, false, false}, {1, true, true},   {-1, false, false}};
    // The -1 case counts as odd too: in C++ its remainder by 2 is -1, so a comparison with 1 would
    // miss it.
    for (const Case& c : cases) {
        ClearScreen();
        // Both fields are set afresh for each case, since DrawEnemies lowers blink in play.
        e.noHarm = c.noHarm;
        e.blink = 5;
        DrawEnemies(0.0f, c.frozen);
        EXPECT_EQ(Pixel(12, 12) != 0u, c.drawn) << c.noHarm << " " << c.frozen;
        EXPECT_EQ(e.blink, c.frozen ? 5 : 4); // in play, whether drawn or not
    }
    // A countdown already at zero stays there instead of going negative.
    e.blink = 0;
    DrawEnemies(0.0f, false);
    EXPECT_EQ(e.blink, 0);
}

// An enemy with no life left is still drawn while its slot is in use. A freed slot is neither
// drawn nor counted down, although it keeps its position and kind.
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
    // PictureSetCells gives 0 for an array it does not know, as it does for null, and nothing is
    // drawn for either. Being static, the array outlives the test body while a type row may still
    // point to it.
    static const int foreign[3] = {0, 0, 0};
    Row(5, 0).pictures = foreign; // not one of the game's sets
    AddEnemy(2, 10.0f, 10.0f, DirRight).frame = 2;
    AddEnemy(3, 40.0f, 10.0f, DirRight);
    AddEnemy(4, 70.0f, 10.0f, DirRight);
    AddEnemy(5, 100.0f, 10.0f, DirRight);
    Body& negative = AddEnemy(2, 130.0f, 10.0f, DirRight);
    // Kind 2 uses picture row 3, so this asks for cell 9 - 10 = -1, below the set, just as kind 3
    // asks for cell 12, above it.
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
    // Slot 0 gets the same kind and life as the object that is drawn, so the blank pixel expected
    // there comes from its slot number.
    mapObjects[0] = Body{.x = 10, .y = 10, .kind = 40, .life = 1};
    // Facing left and, below, given frame 2: neither may change the picture. inUse is not set
    // here, since map objects are drawn by life, unlike enemies.
    mapObjects[1] = Body{.x = 50, .y = 10, .kind = 40, .life = 1, .dir = DirLeft};
    mapObjects[2] = Body{.x = 90, .y = 10, .kind = 40, .life = 0};
    mapObjects[2].frame = 1;
    mapObjects[1].frame = 2;
    // Shifts the view by 8 pixels: slot 1 at x 50 lands on 42, so column 43 is its second.
    camera.camX = 8;
    DrawMapObjects(0.0f);
    EXPECT_EQ(Pixel(3, 12), 0u);                         // slot 0
    EXPECT_EQ(Pixel(43, 12), LeftColour(6) & 0xFFFFFFu); // cell 2*3, not mirrored
    EXPECT_EQ(Pixel(83, 12), 0u);                        // dead
}

TEST_F(PlacedDrawing, FixedObjectsDrawCellPictureRowAndLeaveAtTheEdgesOfTheirWindow) {
    // pictureRow is the cell number itself here, not multiplied by three as for enemies. An enemy
    // with row 5 would ask for cell 15, beyond the set.
    Row(33, 5).height = 16;
    // sx is the object's x relative to the camera. It is kept from -16 to 336 across and from -16
    // to 256 down, both ends included. The 336.5 case shows that the comparison is not made on
    // truncated values.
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
        // A case that removes its object writes the marker back into the map, so both the pool and
        // the object cells are cleared before the next one.
        fixedObjects.fill(Body{});
        for (auto& row : tileMap.objects)
            for (auto& cell : row) cell = EmptyCell;
        camera.camX = 200;
        // Row first, then column. With the pool empty, the object lands in slot 0.
        SpawnFixedObject(4, 20, 33);
        Body& f = fixedObjects[0];
        f.x = 200.0f + c.sx;
        f.y = c.sy;
        DrawFixedObjects(0.0f, false);
        EXPECT_EQ(f.inUse, c.kept ? 1 : 0) << c.sx << "," << c.sy;
        EXPECT_EQ(f.life, c.kept ? 1 : 0);
        // The marker goes back to the cell the object was spawned from, row 4 and column 20,
        // although the test has since moved the object elsewhere.
        EXPECT_EQ(tileMap.objects[4][20], c.kept ? EmptyCell : 33);
    }
    // A frozen scene draws the object and leaves it where it is.
    fixedObjects.fill(Body{});
    // At x 100 with the camera at 200 the object sits at -100, well outside its window, so the
    // frozen flag alone keeps it. The next draw in play removes it.
    camera.camX = 200;
    SpawnFixedObject(4, 20, 33);
    fixedObjects[0].x = 100.0f;
    DrawFixedObjects(0.0f, true);
    EXPECT_EQ(fixedObjects[0].inUse, 1);
    EXPECT_EQ(fixedObjects[0].life, 1);
    DrawFixedObjects(0.0f, false);
    EXPECT_EQ(fixedObjects[0].inUse, 0);
    // Drawn with cell pictureRow itself.
    ClearScreen();
    fixedObjects.fill(Body{});
    camera.camX = 0;
    // Row 2, column 3 puts it at (48, 32). A shake of 1 moves it to y 33, so row 34 is painted and
    // row 32 stays blank.
    SpawnFixedObject(2, 3, 33);
    DrawFixedObjects(1.0f, false);
    EXPECT_EQ(Pixel(50, 34), LeftColour(5) & 0xFFFFFFu);
    EXPECT_EQ(Pixel(50, 32), 0u);
}

// ---- One of each ordinary enemy on a small stage -------------------------------------------
// The shipped type tables with generated solid-colour pictures: every enemy must be seen to
// act (move, animate or fire) in a few seconds of play. Set GRANDULO_ENEMY_SHOTS to a folder
// to keep a few frames as PNGs.

namespace stage {

struct Rgb {
    uint8_t r, g, b;
};

// Packs each pixel as 0xRRGGBB for the PNG writer; px holds w * h pixels, row by row.
bool WritePngFile(const std::string& path, int w, int h, const std::vector<Rgb>& px) {
    std::vector<uint32_t> pixels(px.size());
    for (size_t i = 0; i < px.size(); ++i)
        pixels[i] =
            static_cast<uint32_t>(px[i].r) << 16 | static_cast<uint32_t>(px[i].g) << 8 | px[i].b;
    return testpng::Write(path, w, h, pixels);
}

constexpr Rgb Magenta{255, 0, 255};
constexpr Rgb Hues[] = {{220, 60, 60},  {60, 180, 70},   {70, 110, 230},  {230, 200, 50},
                        {200, 90, 210}, {60, 200, 210},  {240, 140, 40},  {150, 150, 150},
                        {120, 70, 40},  {250, 250, 250}, {130, 230, 120}, {90, 60, 160}};

// A strip of across x down cells: each picture row its own colour, a dark eye on the right
// (so a mirrored picture shows it on the left) and a foot mark whose place tells the frame.
bool WriteEnemyStrip(const std::string& path, int across, int down, int w, int h, int hueBase) {
    std::vector<Rgb> px(static_cast<size_t>(across * w * down * h), Magenta);
    const int width = across * w;
    for (int cy = 0; cy < down; ++cy)
        for (int cx = 0; cx < across; ++cx) {
            // hueBase shifts the colours between sheets, and the remainder keeps the index within
            // the twelve hues. With base 6 and three rows, teki4 takes hues 6 to 8.
            const Rgb hue = Hues[(cy + hueBase) % 12];
            // One pixel is left Magenta all round, so figures in neighbouring cells do not touch.
            // The ring just inside it gets half the brightness.
            for (int y = 1; y < h - 1; ++y)
                for (int x = 1; x < w - 1; ++x) {
                    const bool edge = x == 1 || y == 1 || x == w - 2 || y == h - 2;
                    Rgb c =
                        edge ? Rgb{static_cast<uint8_t>(hue.r / 2), static_cast<uint8_t>(hue.g / 2),
                                   static_cast<uint8_t>(hue.b / 2)}
                             : hue;
                    if (x >= w - 6 && x < w - 3 && y >= 3 && y < 6) c = Rgb{20, 20, 20};
                    // The foot mark moves right with the frame: in a 16-wide cell it starts at 2,
                    // 6 and 10, in a 32-wide one at 2, 14 and 26. At the third frame it ends at w
                    // - 3, still inside the dark ring.
                    const int foot = 2 + cx * (w - 8) / 2;
                    if (y >= h - 5 && y < h - 2 && x >= foot && x < foot + 4) c = Rgb{20, 20, 20};
                    // The sheet is stored as whole pixel rows, so one line down skips the full
                    // sheet width, not one cell's.
                    px[static_cast<size_t>((cy * h + y) * width + cx * w + x)] = c;
                }
        }
    return WritePngFile(path, across * w, down * h, px);
}

bool WriteBoxStrip(const std::string& path, int across, int down, int w, int h, Rgb colour) {
    // The middle half of each cell is painted in both directions: in a 16x32 cell, columns 4 to 11
    // and rows 8 to 23. The cells all look alike, so a saved picture does not tell a bolt's frame.
    std::vector<Rgb> px(static_cast<size_t>(across * w * down * h), Magenta);
    const int width = across * w;
    for (int cy = 0; cy < down; ++cy)
        for (int cx = 0; cx < across; ++cx)
            for (int y = h / 4; y < h - h / 4; ++y)
                for (int x = w / 4; x < w - w / 4; ++x)
                    px[static_cast<size_t>((cy * h + y) * width + cx * w + x)] = colour;
    return WritePngFile(path, across * w, down * h, px);
}

// Map chips: ids 92..117 solid rock, everything else plain.
bool WriteChips(const std::string& path) {
    // Sixteen chips across and nine down give 144 ids. Id 92 is at column 12, row 5, with its
    // corner at (192, 80).
    std::vector<Rgb> px(256 * 144, Rgb{0, 0, 0});
    for (int id = 0; id < 144; ++id) {
        const bool solid = id >= 92 && id <= 117;
        const bool notEmpty = id == 79;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                Rgb c = Magenta;
                if (solid) c = (y < 2) ? Rgb{170, 140, 100} : Rgb{110, 85, 60};
                // Comes after the fill so that the dark left and bottom edges win over the light
                // top, which lets single tiles be told apart in a row.
                if (solid && (x == 0 || y == 15)) c = Rgb{70, 55, 40};
                if (notEmpty) c = ((x + y) % 4 == 0) ? Rgb{200, 40, 40} : Magenta;
                px[static_cast<size_t>(((id / 16) * 16 + y) * 256 + (id % 16) * 16 + x)] = c;
            }
    }
    return WritePngFile(path, 256, 144, px);
}

bool WriteBackground(const std::string& path) {
    std::vector<Rgb> px(320 * 240);
    // Blue grows from 50 at the top to 50 + 239 / 4 = 109 at the bottom.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            px[static_cast<size_t>(y * 320 + x)] = Rgb{20, 24, static_cast<uint8_t>(50 + y / 4)};
    return WritePngFile(path, 320, 240, px);
}

bool CopyFile(const std::string& from, const std::string& to) {
    // True only when the cp command ends with status 0, so a missing source comes back as false.
    return std::system(("cp '" + from + "' '" + to + "'").c_str()) == 0;
}

} // namespace stage

// Plays the real type tables with generated pictures. The tables are globals, so the fixture keeps
// copies and puts them back, leaving later tests the rows they had.
class EnemyStage : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetKitForTests();
        folder.emplace("stage");
        ASSERT_FALSE(folder->Path().empty());
        fs::create_directories("media");
        fs::create_directories("data");
        using namespace stage;
        ASSERT_TRUE(
            CopyFile(std::string(GRANDULO_SOURCE_DIR) + "/data/tekidata.csv", "data/tekidata.csv"));
        ASSERT_TRUE(
            CopyFile(std::string(GRANDULO_SOURCE_DIR) + "/data/boltdata.csv", "data/boltdata.csv"));
        // The numbers are cells across, cells down, cell width, cell height and first hue: teki2
        // has three frames in each of twelve picture rows of 16x32 cells.
        ASSERT_TRUE(WriteEnemyStrip("media/teki1.png", 3, 4, 16, 16, 0));
        ASSERT_TRUE(WriteEnemyStrip("media/teki2.png", 3, 12, 16, 32, 0));
        ASSERT_TRUE(WriteEnemyStrip("media/teki3.png", 3, 1, 32, 16, 4));
        ASSERT_TRUE(WriteEnemyStrip("media/teki4.png", 3, 3, 32, 32, 6));
        ASSERT_TRUE(WriteBoxStrip("media/tekitama.png", 6, 5, 16, 16, Rgb{255, 240, 80}));
        ASSERT_TRUE(WriteBoxStrip("media/tekitama2x2.png", 6, 3, 32, 32, Rgb{255, 160, 60}));
        ASSERT_TRUE(WriteBoxStrip("media/tekitama1x2.png", 6, 1, 16, 32, Rgb{255, 200, 60}));
        ASSERT_TRUE(WriteChips("media/mapchip.png"));
        ASSERT_TRUE(WriteBackground("media/haikei0.png"));
        // GRANDULO_ENEMY_ART=1: draw with the built game's own pictures where it has them.
        if (const char* art = std::getenv("GRANDULO_ENEMY_ART"); art && art[0] == '1') {
            for (const char* name : {"teki1", "teki2", "teki3", "teki4", "tekitama", "tekitama2x2",
                                     "tekitama1x2", "mapchip", "haikei0"}) {
                const std::string from = std::string(GRANDULO_GAME_DIR) + "/media/" + name + ".png";
                // Opening the file tests whether it exists: an absent picture leaves the generated
                // one in use, while a failed copy of a present one fails the test.
                if (FILE* f = std::fopen(from.c_str(), "rb")) {
                    std::fclose(f);
                    EXPECT_TRUE(CopyFile(from, std::string("media/") + name + ".png"));
                }
            }
        }
        // Copied before LoadTypeTables fills the tables with the shipped rows.
        savedTypes = enemyTypes;
        savedBolts = boltTypes;
        ResetAllGameState();
        ASSERT_TRUE(LoadTypeTables());
        LoadWorldPictures();
    }
    void TearDown() override {
        enemyTypes = savedTypes;
        boltTypes = savedBolts;
        ResetAllGameState();
        ResetKitForTests();
        folder.reset();
    }
    std::array<TypeRow, EnemyTypeCapacity> savedTypes{};
    std::array<TypeRow, BoltTypeCapacity> savedBolts{};
    std::optional<testsupport::TempFolder> folder;
};

// One screen: floor on rows 12..14, high side walls, a one-tile ledge, a floating block, a
// short wall, a NotEmpty tile for the runner.
void BuildArena() {
    // Twenty columns of 16 pixels make 320, one screen. Floor and walls are laid here; ledges and
    // blocks come from a group's extraTiles, called afterwards.
    testsupport::EmptyMap(20);
    for (int r = 12; r < 15; ++r) FillTiles(r, 0, 19, SolidTile);
    for (int r = 6; r < 12; ++r) {
        tileMap.tiles[r][0] = SolidTile;
        tileMap.tiles[r][19] = SolidTile;
    }
}

struct Placement {
    int32_t type;
    // Column before row, the reverse of the order that SpawnEnemy and the map arrays take.
    int32_t col, row; // the marker's cell
    int32_t dir;
};

struct Group {
    const char* name;
    std::vector<Placement> enemies;
    // A plain function pointer, so the lambdas given for it cannot capture anything; they work on
    // the global map.
    void (*extraTiles)();
};

// Each group plays alone for 300 frames. An enemy passes by changing place or frame or by leaving
// the pool, while those that stand still are judged by the kinds of bolt that appear.
TEST_F(EnemyStage, EveryOrdinaryEnemyActsOnAFixtureStage) {
    const Group groups[] = {
        {"walkers",
         {{0, 3, 10, DirRight},
          {1, 9, 6, DirRight},
          {2, 2, 4, DirRight},
          {3, 16, 10, DirLeft},
          {4, 12, 2, DirLeft},
          {5, 14, 10, DirLeft},
          {6, 5, 10, DirRight},
          {12, 7, 14, DirLeft},
          {14, 11, 10, DirLeft},
          {15, 15, 6, DirLeft}},
         [] {
             FillTiles(8, 9, 9, SolidTile);   // one-tile ledge for the sentry
             FillTiles(8, 14, 16, SolidTile); // a ledge for the shield knight
             FillTiles(11, 6, 6, SolidTile);  // a short wall to hop over
             // Overwrites one tile of the floor, so it has to come after BuildArena.
             tileMap.tiles[12][10] = NotEmptyTile;
         }},
        {"shooters",
         {{7, 6, 10, DirLeft},
          {8, 12, 10, DirLeft},
          {9, 15, 3, DirLeft},
          {10, 3, 4, DirRight},
          {11, 17, 2, DirLeft},
          {13, 2, 7, DirRight},
          {20, 1, 9, DirRight},
          {21, 18, 9, DirLeft},
          {22, 18, 5, DirLeft},
          {23, 4, 11, DirRight},
          {24, 16, 11, DirRight}},
         [] {}},
        {"fliers",
         {{16, 2, 3, DirRight}, {17, 14, 2, DirLeft}, {18, 6, 7, DirLeft}, {19, 12, 7, DirLeft}},
         [] {
             FillTiles(8, 6, 7, SolidTile); // blocks for the two crawlers
             FillTiles(8, 12, 12, SolidTile);
             FillTiles(0, 0, 3, SolidTile); // would mislead a crawler testing the corner tile
         }},
    };
    // Null when the variable is unset, and then no frames are saved.
    const char* shotDir = std::getenv("GRANDULO_ENEMY_SHOTS");
    for (const Group& g : groups) {
        // Keeps one group's state out of the next. The type tables were loaded in SetUp, so they
        // must survive this call.
        ResetAllGameState();
        BuildArena();
        g.extraTiles();
        game.areaDirection = DirRight;
        player.x = 152.0f;
        // His feet are at 160 + 32 = 192, the top of the floor at row 12. The loop below makes no
        // UpdatePlayer call.
        player.y = 160.0f;
        for (const Placement& p : g.enemies) tileMap.objects[p.row][p.col] = p.type;
        for (const Placement& p : g.enemies) SpawnEnemy(p.type, p.row, p.col, p.dir, 0);
        // A spawn that found no slot must be caught here, because the final check skips unused
        // slots and would not notice a missing enemy.
        ASSERT_EQ(static_cast<size_t>(std::count_if(enemies.begin(), enemies.end(),
                                                    [](const Body& e) { return e.inUse; })),
                  g.enemies.size());
        // The pool as spawned; slot i is compared with its own start on each frame.
        std::array<Body, PoolSize> start = enemies;
        std::array<bool, PoolSize> acted{};
        std::array<int, BoltTypeCapacity> boltsSeen{};
        for (int f = 1; f <= 300; ++f) {
            // Taken just before UpdateEnemies, so a slot in use afterwards but not here is a bolt
            // fired this frame. A slot freed by the last UpdateBolts and filled again therefore
            // counts as new.
            std::array<uint8_t, 50> wasInUse{};
            for (int i = 0; i < 50; ++i)
                wasInUse[static_cast<size_t>(i)] = bolts[static_cast<size_t>(i)].inUse;
            UpdateEnemies();
            for (int i = 0; i < 50; ++i) {
                const Bolt& b = bolts[static_cast<size_t>(i)];
                if (b.inUse && !wasInUse[static_cast<size_t>(i)] && b.kind >= 0 &&
                    b.kind < BoltTypeCapacity)
                    ++boltsSeen[static_cast<size_t>(b.kind)];
            }
            // Runs after the count, so a bolt that ends in its first update has still been seen.
            UpdateBolts();
            for (int i = 0; i < PoolSize; ++i) {
                const Body& e = enemies[static_cast<size_t>(i)];
                const Body& s = start[static_cast<size_t>(i)];
                // The mark is not taken back, so an enemy that returns to its starting place and
                // frame still counts as having acted.
                if (s.inUse && (e.x != s.x || e.y != s.y || e.frame != s.frame || !e.inUse))
                    acted[static_cast<size_t>(i)] = true;
            }
            ClearScreen();
            // Painted back to front: world, objects, enemies, the hero's box, then bolts. The draw
            // calls affect play as well, since DrawEnemies counts blink down and DrawFixedObjects
            // removes what has left its window.
            DrawWorld(player, static_cast<uint32_t>(f), 0.0f);
            DrawFixedObjects(0.0f, false);
            DrawMapObjects(0.0f);
            DrawEnemies(0.0f, false);
            // A 16x32 box marks the hero's place in saved frames, as his own pictures are not
            // loaded here. The camera is subtracted from x alone.
            DrawFilledBox(static_cast<int>(player.x) - camera.camX, static_cast<int>(player.y),
                          static_cast<int>(player.x) - camera.camX + 16,
                          static_cast<int>(player.y) + 32, MakeColor(255, 255, 255), 0);
            DrawBolts();
            // No game loop runs here, so the test advances the area's frame count itself.
            ++game.areaFrames;
            // Saved after the last draw call, so the bolts are in the picture.
            if (shotDir != nullptr && (f == 1 || f == 30 || f == 60 || f == 120 || f == 200)) {
                const std::string path =
                    std::string(shotDir) + "/" + g.name + "_" + std::to_string(f) + ".png";
                EXPECT_TRUE(WriteFramePng(path.c_str())) << path;
            }
        }
        for (int i = 0; i < PoolSize; ++i) {
            const Body& s = start[static_cast<size_t>(i)];
            if (!s.inUse) continue;
            // The exemption goes by the behaviour number in the table, not by the enemy's type, so
            // it follows the shipped data.
            const int32_t behaviour = enemyTypes[static_cast<size_t>(s.kind)].behaviour;
            // The turrets, emitters and the aimed shooter stand still and only fire.
            if (behaviour >= 21 || behaviour == 11) continue;
            EXPECT_TRUE(acted[static_cast<size_t>(i)]) << g.name << ": type " << s.kind;
        }
        // Made a std::string so that the text is compared; two char pointers would compare
        // addresses.
        if (std::string(g.name) == "shooters") {
            EXPECT_GT(boltsSeen[22], 0); // turret shots
            EXPECT_GT(boltsSeen[24], 0); // emitter shots
            EXPECT_GT(boltsSeen[7], 0);  // gunner shells
            EXPECT_GT(boltsSeen[23], 0); // aimed shots
            EXPECT_GT(boltsSeen[31], 0); // the flame fired level with the hero
        }
        if (std::string(g.name) == "fliers") {
            // One bolt of kind 26 in the 300 frames is enough; this is checked apart from the
            // fliers' movement.
            EXPECT_GT(boltsSeen[26], 0);
        }
    }
}

} // namespace
