// The bolt pool: spawning, the off-screen window, the map-object pass and drawing.
#include <gtest/gtest.h>

#include "combat_support.h"
#include "effects/bolt_behaviours.h"
#include "game/pools.h"

using testsupport::Pixel;

namespace {

using combat::World;
namespace fs = std::filesystem;

class Bolts : public World {};

TEST_F(Bolts, SpawnTakesTheLowestFreeSlotAndStartsItsFields) {
    BoltRow(3, 0).life = 7;
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    bolts[0].inUse = 1;
    bolts[2].inUse = 1;
    Bolt& b = bolts[1];
    b.vy = 4;
    b.noHarm = 1;
    b.blink = 3;
    b.frame = 2;
    b.age = 9;
    b.delay = 9;
    b.aux = 9;
    b.phase = 5;
    b.dx = 1.5f;
    EXPECT_EQ(SpawnBolt(3, 40, -8, DirLeft, 2.5f, &owner), 1);
    EXPECT_EQ(b.x, 40.0f);
    EXPECT_EQ(b.y, -8.0f);
    EXPECT_EQ(b.kind, 3);
    EXPECT_EQ(b.life, 7);
    EXPECT_EQ(b.inUse, 1);
    EXPECT_EQ(b.dir, DirLeft);
    EXPECT_EQ(b.param, 2.5f);
    EXPECT_EQ(BodyAt(b.owner), &owner);
    for (int32_t v : {b.noHarm, b.blink, b.frame, b.age, b.delay, b.aux}) EXPECT_EQ(v, 0);
    EXPECT_EQ(b.vy, 0.0f);
    // Left as they were: the behaviours set them on their first frame.
    EXPECT_EQ(b.phase, 5);
    EXPECT_EQ(b.dx, 1.5f);
    // The next free slot is 3.
    EXPECT_EQ(SpawnBolt(3, 0, 0, DirRight, 0, nullptr), 3);
}

TEST_F(Bolts, FullPoolSpawnsNothingAndRemovalFreesTheSlot) {
    BoltRow(0, 0);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(SpawnBolt(0, i, 0, DirRight, 0, nullptr), i);
    const Bolt before = bolts[17];
    EXPECT_EQ(SpawnBolt(0, 999, 999, DirLeft, 9, nullptr), -1);
    EXPECT_EQ(bolts[17].x, before.x);
    boltrules::Remove(bolts[17]);
    boltrules::Remove(bolts[30]);
    EXPECT_EQ(SpawnBolt(0, 5, 5, DirRight, 0, nullptr), 17);
}

TEST_F(Bolts, KindOutsideTheTableIsRefused) {
    EXPECT_EQ(SpawnBolt(-1, 0, 0, DirRight, 0, nullptr), -1);
    EXPECT_EQ(SpawnBolt(BoltTypeCapacity, 0, 0, DirRight, 0, nullptr), -1);
    EXPECT_EQ(bolts[0].inUse, 0);
}

TEST_F(Bolts, OffScreenWindow) {
    BoltRow(0, 0, 32, 16); // does nothing: only the window moves it out
    camera.camX = 100;
    struct Case {
        float x, y;
        bool kept;
    };
    const Case cases[] = {
        {452.0f, 50.0f, true},   // x - camX = 352: equality keeps it
        {452.5f, 50.0f, false},  // just beyond 352
        {36.0f, 50.0f, true},    // x - camX = -64 = -32 - width
        {35.5f, 50.0f, false},   // one pixel further left
        {200.0f, 240.0f, true},  // top edge on the bottom of the screen
        {200.0f, 240.5f, false}, // below the screen
        {200.0f, -80.0f, true},  // -64 - height
        {200.0f, -80.5f, false},
    };
    for (const Case& c : cases) {
        bolts.fill(Body{});
        SpawnBolt(0, 0, 0, DirRight, 0, nullptr);
        bolts[0].x = c.x;
        bolts[0].y = c.y;
        UpdateBolts();
        EXPECT_EQ(bolts[0].inUse == 1, c.kept) << c.x << "," << c.y;
        EXPECT_EQ(bolts[0].life > 0, c.kept) << c.x << "," << c.y;
    }
}

TEST_F(Bolts, ShotMovingRightLeavesOnTheFrameItPasses352) {
    BoltRow(0, 2); // StraightShot
    SpawnBolt(0, 340, 100, DirRight, 4.0f, nullptr);
    UpdateBolts(); // 344
    UpdateBolts(); // 348
    UpdateBolts(); // 352: kept
    EXPECT_EQ(bolts[0].inUse, 1);
    UpdateBolts(); // 356
    EXPECT_EQ(bolts[0].inUse, 0);
}

TEST_F(Bolts, WindowAlsoFreesABoltItsBehaviourJustDefeated) {
    // A rock with a kind-7 explosion keeps its slot taken when defeated on screen...
    TypeRow& rock = BoltRow(0, 4);
    rock.explosionKind = 7;
    FillTiles(5, 0, 63, combat::SolidTile);
    SpawnBolt(0, 100, 60, DirRight, 0, nullptr);
    UpdateBolts();
    EXPECT_EQ(bolts[0].life, 0);
    EXPECT_EQ(bolts[0].inUse, 1);
    // ...but off screen the window frees it in the same pass.
    bolts.fill(Body{});
    camera.camX = 0;
    SpawnBolt(0, 400, 60, DirRight, 0, nullptr);
    UpdateBolts();
    EXPECT_EQ(bolts[0].life, 0);
    EXPECT_EQ(bolts[0].inUse, 0);
}

TEST_F(Bolts, BehaviourOutsideTheTableDoesNothing) {
    BoltRow(0, 31).life = 1;
    BoltRow(1, -1).life = 1;
    SpawnBolt(0, 50, 50, DirRight, 3, nullptr);
    SpawnBolt(1, 60, 50, DirRight, 3, nullptr);
    const Bolt a = bolts[0];
    UpdateBolts();
    EXPECT_EQ(bolts[0].x, a.x);
    EXPECT_EQ(bolts[0].age, 0);
    EXPECT_EQ(bolts[1].x, 60.0f);
    EXPECT_EQ(bolts[1].inUse, 1);
}

TEST_F(Bolts, MapObjectsRunTheirEnemyRowsBehaviourWithoutTheWindow) {
    TypeRow& lift = EnemyRow(40, 7);
    lift.behaviour = 2; // a straight mover, to see it move
    for (int slot : {0, 1, 49}) {
        Body& m = mapObjects[static_cast<size_t>(slot)];
        m.kind = 40;
        m.life = 1;
        m.dir = DirRight;
        m.param = 3.0f;
        m.x = 5000.0f; // far beyond any window
    }
    mapObjects[2] = mapObjects[1];
    mapObjects[2].life = 0;
    UpdateMapObjects();
    EXPECT_EQ(mapObjects[0].x, 5000.0f); // slot 0 is never used
    EXPECT_EQ(mapObjects[1].x, 5003.0f);
    EXPECT_EQ(mapObjects[49].x, 5003.0f);
    EXPECT_EQ(mapObjects[2].x, 5000.0f); // not alive
    EXPECT_EQ(mapObjects[1].life, 1);
}

// Drawing needs the real picture sets: a one-row table file and a tekitama sheet whose cells
// are split colours (left half, right half), loaded through LoadTypeTables.
class BoltDrawing : public World {
  protected:
    static uint32_t Left(int cell) { return static_cast<uint32_t>(0x100000 * (cell + 1)); }
    static uint32_t Right(int cell) { return static_cast<uint32_t>(0x001000 * (cell + 1) + 0x20); }
    void SetUp() override {
        World::SetUp();
        fs::create_directories("data");
        fs::create_directories("media");
        std::ofstream("data/tekidata.csv") << "0\r\nheader\r\n";
        std::ofstream("data/boltdata.csv")
            << "2\r\nheader\r\nspark,0,0,1,0,0,1,0,0,0,16,16,16,16,1,1,0,0\r\n"
            << "nopic,0,9,0,0,0,1,0,0,0,16,16,16,16,1,1,0,0\r\n";
        ClearScreen();
        for (int cell = 0; cell < 30; ++cell) {
            const int cx = (cell % 6) * 16;
            const int cy = (cell / 6) * 16;
            DrawFilledBox(cx, cy, cx + 8, cy + 16, Left(cell), 1);
            DrawFilledBox(cx + 8, cy, cx + 16, cy + 16, Right(cell), 1);
        }
        ASSERT_TRUE(WriteFramePng("media/tekitama.png"));
        ClearScreen();
        ASSERT_TRUE(LoadTypeTables());
        ASSERT_NE(boltTypes[0].pictures, nullptr);
    }
};

TEST_F(BoltDrawing, CellDirectionBlinkAndCamera) {
    camera.camX = 100;
    SpawnBolt(0, 110, 20, DirRight, 0, nullptr); // row 1: cells 6..11
    bolts[0].frame = 2;                          // cell 8
    SpawnBolt(0, 150, 20, DirLeft, 0, nullptr);
    bolts[1].frame = 1; // cell 7, mirrored
    SpawnBolt(0, 190, 20, DirUp, 0, nullptr);
    SpawnBolt(0, 230, 20, DirRight, 0, nullptr);
    bolts[3].blink = 1; // odd: not drawn
    SpawnBolt(0, 270, 20, DirRight, 0, nullptr);
    bolts[4].frame = 30;                         // cell 36: beyond the sheet, not drawn
    SpawnBolt(1, 300, 20, DirRight, 0, nullptr); // no pictures
    ClearScreen();
    DrawBolts();
    EXPECT_EQ(Pixel(12, 25), Left(8));
    EXPECT_EQ(Pixel(20, 25), Right(8));
    EXPECT_EQ(Pixel(52, 25), Right(7)); // mirrored
    EXPECT_EQ(Pixel(60, 25), Left(7));
    EXPECT_EQ(Pixel(92, 25), Right(6)); // dir 3 is mirrored too
    EXPECT_EQ(Pixel(135, 25), 0u);
    EXPECT_EQ(Pixel(175, 25), 0u);
    EXPECT_EQ(Pixel(205, 25), 0u);
}

TEST_F(BoltDrawing, NoShakeOffsetAndNegativeScreenPositionsTruncate) {
    SpawnBolt(0, 0, 0, DirRight, 0, nullptr);
    bolts[0].x = -7.5f; // screen x -7 after truncation: the right half shows at 1..8
    bolts[0].y = 30.9f;
    bolts[0].frame = 0;
    ClearScreen();
    DrawBolts();
    EXPECT_EQ(Pixel(0, 30), Left(6));
    EXPECT_EQ(Pixel(1, 30), Right(6));
    EXPECT_EQ(Pixel(1, 45), Right(6));
    EXPECT_EQ(Pixel(1, 46), 0u);
}

} // namespace
