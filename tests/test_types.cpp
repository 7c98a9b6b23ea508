// The type tables: tekidata.csv and boltdata.csv read with one set of rules, and the
// picture sets their rows point at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "enemies/types.h"
#include "fixtures/world/png_writer.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "shell/state_hash.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

const fs::path FixtureDir = fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/world";
// The label is followed by 17 value columns. The loader takes this line by position and not by
// content: TokensAreReadByTheirDecimalPrefix puts "anything, at all" here and still loads.
const std::string Header = "label,b,p,r,h,d,l,k,s,e,w,h,hw,hh,tw,th,ox,oy";
const std::string Example = "walker,2,0,1,3,1,2,0,100,4,16,16,12,12,1,1,0,0";

// The type tables and the kit are process-wide globals, so every test starts and ends by clearing
// them, and works on files in its own temporary folder. LoadTypeTables takes no path and reports
// only true or false, so a test first writes the csv files, then loads, then looks at enemyTypes
// and boltTypes.
class TypeTables : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        // Rows the loader doesn't reach keep what they held, so without this fill a value from an
        // earlier test could pass for a loaded one.
        enemyTypes.fill(TypeRow{});
        boltTypes.fill(TypeRow{});
        folder.emplace("types");
        dir = folder->Path();
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is written under an
        // empty path; TearDown still runs.
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "media");
    }
    void TearDown() override {
        folder.reset();
        enemyTypes.fill(TypeRow{});
        boltTypes.fill(TypeRow{});
        ResetKitForTests();
        ResetAllGameState();
    }
    // The name is taken relative to data/. Writing a name again replaces that file, which lets one
    // test load several versions of it.
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        testsupport::WriteCrLfLines(dir / "data" / name, lines);
    }
    // copy_file without options throws when the target exists, so call this at most once in a test
    // and before anything else creates these two files.
    void CopyFixtures() {
        fs::copy_file(FixtureDir / "data/tekidata.csv", dir / "data/tekidata.csv");
        fs::copy_file(FixtureDir / "data/boltdata.csv", dir / "data/boltdata.csv");
    }
    // Loads with a tekidata.csv of the given lines and the fixture boltdata.csv; returns the
    // loader's result and leaves the captured error text in `err`.
    bool LoadEnemyFile(const std::vector<std::string>& lines, bool withBolts = true) {
        Write("tekidata.csv", lines);
        // The fixture is copied only when no bolt file is there. A test that wrote its own
        // boltdata.csv beforehand keeps it, and a second call in the same test doesn't throw on
        // the existing copy.
        if (withBolts && !fs::exists(dir / "data/boltdata.csv"))
            fs::copy_file(FixtureDir / "data/boltdata.csv", dir / "data/boltdata.csv");
        // gtest allows one stderr capture at a time, so a test must not have its own capture open
        // when it calls LoadEnemyFile.
        testing::internal::CaptureStderr();
        bool ok = LoadTypeTables();
        err = testing::internal::GetCapturedStderr();
        return ok;
    }
    std::optional<testsupport::TempFolder> folder;
    fs::path dir;
    std::string err;
};

// The 17 fields of a row in CSV column order (pictures as the set it points at).
std::vector<int> Columns(const TypeRow& r, const int* const* sets, int setCount) {
    // A row holds a pointer to its picture set, not the set's number, so the number is found again
    // by comparing pointers. The result stays -1 for a null pointer as well as for one that
    // matches no set.
    int set = -1;
    for (int s = 0; s < setCount; ++s)
        if (r.pictures == sets[s]) set = s;
    return {r.behaviour, set,         r.pictureRow,    r.hitClass,    r.damage,     r.life,
            r.dropKind,  r.score,     r.explosionKind, r.width,       r.height,     r.hitWidth,
            r.hitHeight, r.tilesWide, r.tilesHigh,     r.drawOffsetX, r.drawOffsetY};
}

std::vector<int> EnemyColumns(const TypeRow& r) {
    const int* sets[10];
    // Enemy sets are numbered 0 to 9; the bolt tests build the same kind of list from five sets.
    for (int s = 0; s < 10; ++s) sets[s] = EnemyPictureSet(s);
    return Columns(r, sets, 10);
}

TEST_F(TypeTables, ReadsBothFilesColumnByColumn) {
    CopyFixtures();
    ASSERT_TRUE(LoadTypeTables());
    EXPECT_EQ(EnemyColumns(enemyTypes[0]),
              (std::vector<int>{2, 0, 1, 3, 1, 2, 0, 100, 4, 16, 16, 12, 12, 1, 1, 0, 0}));
    EXPECT_EQ(EnemyColumns(enemyTypes[1]),
              (std::vector<int>{5, 1, 4, 2, 2, 1, 3, 200, 1, 16, 32, 10, 20, 1, 2, -2, 3}));
    EXPECT_EQ(enemyTypes[2].pictures, EnemyPictureSet(8));
    EXPECT_EQ(enemyTypes[2].hitClass, 7);
    EXPECT_EQ(enemyTypes[3].pictures, nullptr); // rows past N stay zero
    EXPECT_EQ(enemyTypes[3].width, 0);

    const int* boltSets[5];
    for (int s = 0; s < 5; ++s) boltSets[s] = BoltPictureSet(s);
    EXPECT_EQ(Columns(boltTypes[1], boltSets, 5),
              (std::vector<int>{3, 3, 0, 5, 0, 1, 1, 0, 0, 16, 16, 16, 16, 1, 1, 0, 0}));
    EXPECT_EQ(boltTypes[0].pictures, BoltPictureSet(0));
    // Five is the first number past the bolt sets and -1 lies just before the enemy sets; both
    // give null, not a neighbouring set.
    EXPECT_EQ(BoltPictureSet(5), nullptr);
    EXPECT_EQ(EnemyPictureSet(-1), nullptr);
}

TEST_F(TypeTables, EmptyFieldsShiftTheRestLeft) {
    // Two commas in place of the 0 before the score: every later value moves one column left,
    // and the last column keeps the working row's value (none before: 0).
    ASSERT_TRUE(LoadEnemyFile({"1", Header, "walker,2,0,1,3,1,2,,100,4,16,16,12,12,1,1,0,0"}));
    // The six values before the gap stay in place, from behaviour 2 to life 2. The 100 meant for
    // the score then lands in dropKind, the 4 in score and the first 16 in explosionKind.
    EXPECT_EQ(enemyTypes[0].dropKind, 100);
    EXPECT_EQ(enemyTypes[0].score, 4);
    EXPECT_EQ(enemyTypes[0].explosionKind, 16);
    EXPECT_EQ(enemyTypes[0].width, 16);
    EXPECT_EQ(enemyTypes[0].drawOffsetX, 0);
    EXPECT_EQ(enemyTypes[0].drawOffsetY, 0);
}

TEST_F(TypeTables, ShortRowsCarryTheWorkingRowOver) {
    ASSERT_TRUE(LoadEnemyFile({"3", Header, Example, "short,7,1,2", "bare"}));
    // Only the first three values are given, so 7, 1 and 2 replace behaviour, set and pictureRow
    // while the other 14 columns come from the row before, not from zero.
    EXPECT_EQ(EnemyColumns(enemyTypes[1]),
              (std::vector<int>{7, 1, 2, 3, 1, 2, 0, 100, 4, 16, 16, 12, 12, 1, 1, 0, 0}));
    // A line with a label and no values repeats the whole previous row, including what that row
    // had itself carried over.
    EXPECT_EQ(EnemyColumns(enemyTypes[2]), EnemyColumns(enemyTypes[1]));
}

TEST_F(TypeTables, TokensAreReadByTheirDecimalPrefix) {
    // The count goes by the same rule as the values: "5 enemies and more" means five rows, which
    // the check on row 4 confirms.
    ASSERT_TRUE(LoadEnemyFile(
        {"5 enemies and more", "anything, at all",
         "a,12ab,0,xyz,-3,+4, 7,0,0,0,0,0,0,0,0,0,0,2147483648",
         "b,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-99999999999", "c,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
         "d,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "e,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"}));
    EXPECT_EQ(enemyTypes[0].behaviour, 12);
    // "xyz" has no digits at all and reads as 0, yet it still fills its column; only an empty
    // field is passed over.
    EXPECT_EQ(enemyTypes[0].pictureRow, 0);
    EXPECT_EQ(enemyTypes[0].hitClass, -3);
    EXPECT_EQ(enemyTypes[0].damage, 4);
    EXPECT_EQ(enemyTypes[0].life, 7);
    // Saturated, not wrapped, then held in the column's range.
    EXPECT_EQ(enemyTypes[0].drawOffsetY, 1024);
    // The first row's 2147483648 is one more than INT32_MAX. Had it wrapped, it would have turned
    // negative and been held at -1024 instead of 1024.
    EXPECT_EQ(enemyTypes[1].drawOffsetY, -1024);
    EXPECT_EQ(enemyTypes[4].behaviour, 1);
}

TEST_F(TypeTables, MeasuresAreHeldInTheirRangesAndCodesKeptWhole) {
    const std::string high = "2147483647", low = "-2147483648";
    // Puts the same value in all 17 columns, so one row tests every column's limit at once.
    auto row = [](const std::string& v) {
        std::string line = "x";
        for (int c = 0; c < 17; ++c) line += "," + v;
        return line;
    };
    constexpr int Max = INT32_MAX, Min = INT32_MIN;
    // behaviour, set, pictureRow, hitClass, damage, life, dropKind, score, explosionKind,
    // width, height, hitWidth, hitHeight, tilesWide, tilesHigh, drawOffsetX, drawOffsetY.
    const std::vector<int> highest = {Max,  -1,   41,   Max,  9999, 9999, Max,  999999, Max,
                                      1024, 1024, 1024, 1024, 20,   15,   1024, 1024};
    // Negative measures rise to 0, tile counts to 1, and only the draw offsets may go below zero,
    // down to -1024. The set becomes -1 because an unknown set number leaves the picture pointer
    // null.
    const std::vector<int> lowest = {Min, -1, 0, Min, 0, 0, Min,   0,    Min,
                                     0,   0,  0, 0,   1, 1, -1024, -1024};
    // Must come before LoadEnemyFile, which would otherwise copy the fixture bolt file in.
    Write("boltdata.csv", {"2", Header, row(high), row(low)});
    ASSERT_TRUE(LoadEnemyFile({"3", Header, row(high), row(low), row("0")}));
    EXPECT_EQ(EnemyColumns(enemyTypes[0]), highest);
    EXPECT_EQ(EnemyColumns(enemyTypes[1]), lowest);
    const int* boltSets[5];
    for (int s = 0; s < 5; ++s) boltSets[s] = BoltPictureSet(s);
    EXPECT_EQ(Columns(boltTypes[0], boltSets, 5), highest);
    EXPECT_EQ(Columns(boltTypes[1], boltSets, 5), lowest);
    // A body always spans at least one tile.
    EXPECT_EQ(enemyTypes[2].tilesWide, 1);
    EXPECT_EQ(enemyTypes[2].tilesHigh, 1);
    // Values inside the ranges are kept as they are.
    ASSERT_TRUE(
        LoadEnemyFile({"1", Header, "y,0,0,41,0,9999,1,0,999999,0,1024,0,7,1024,20,15,-1024,5"}));
    // Many of these values sit exactly on a limit, such as 41, 9999, 20 and 15, so a bound that is
    // one too tight shows up here.
    EXPECT_EQ(EnemyColumns(enemyTypes[0]), (std::vector<int>{0, 0, 41, 0, 9999, 1, 0, 999999, 0,
                                                             1024, 0, 7, 1024, 20, 15, -1024, 5}));
}

TEST_F(TypeTables, PictureSetOutOfRangeLeavesNoPictures) {
    // Ten is one past the last enemy set, -1 one before the first, and 9 the last valid one. A bad
    // set number costs the row its pictures but doesn't fail the load.
    ASSERT_TRUE(LoadEnemyFile({"3", Header, "a,1,10,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                               "b,1,-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                               "c,1,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"}));
    EXPECT_EQ(enemyTypes[0].pictures, nullptr);
    EXPECT_EQ(enemyTypes[1].pictures, nullptr);
    EXPECT_EQ(enemyTypes[2].pictures, EnemyPictureSet(9));
    // In the bolt file only sets 0..4 exist.
    Write("boltdata.csv", {"2", Header, "a,1,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                           "b,1,4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"});
    ASSERT_TRUE(LoadTypeTables());
    EXPECT_EQ(boltTypes[0].pictures, nullptr);
    EXPECT_EQ(boltTypes[1].pictures, BoltPictureSet(4));
}

TEST_F(TypeTables, ExtraValuesAndExtraRowsAreCut) {
    std::vector<std::string> lines{"75", Header};
    for (int r = 0; r < 75; ++r) {
        lines.push_back("r," + std::to_string(r) + ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,5,99,98");
    }
    ASSERT_TRUE(LoadEnemyFile(lines));
    EXPECT_EQ(enemyTypes[69].behaviour, 69);
    EXPECT_EQ(enemyTypes[69].drawOffsetY, 5); // values 18 and 19 dropped
    // Only the 70 rows that fit are read: a file cut after them is still complete.
    lines.resize(2 + 70);
    // The count still says 75 while 70 rows remain. Compare BrokenFilesFail, where a file that
    // ends before a row the table has room for is refused.
    ASSERT_TRUE(LoadEnemyFile(lines));
    // The bolt table has room for 35.
    std::vector<std::string> bolts{"40", Header};
    for (int r = 0; r < 35; ++r) bolts.push_back("b," + std::to_string(r + 100));
    Write("boltdata.csv", bolts);
    ASSERT_TRUE(LoadTypeTables());
    // Row 34 is the last of the 35 and carries 34 + 100 = 134.
    EXPECT_EQ(boltTypes[34].behaviour, 134);
}

TEST_F(TypeTables, EmptyTableIsFine) {
    ASSERT_TRUE(LoadEnemyFile({"0", Header}));
    EXPECT_EQ(enemyTypes[0].behaviour, 0);
    EXPECT_EQ(enemyTypes[0].pictures, nullptr);
    // A negative count acts like 0: no rows are wanted, so a file that ends after its header is
    // complete.
    ASSERT_TRUE(LoadEnemyFile({"-3", Header}));
}

TEST_F(TypeTables, BrokenFilesFail) {
    // `message` tells whether the failure must also print an error. A file that ends too early
    // fails silently; a first line that doesn't begin with a number is reported.
    const struct {
        std::vector<std::string> lines;
        bool message;
    } cases[] = {
        {{}, false},                                   // no first line
        {{"2"}, false},                                // no header
        {{"2", Header, Example}, false},               // ends before row 2
        {{"rows: 2", Header, Example, Example}, true}, // no count
        {{"", Header}, true},
    };
    for (const auto& c : cases) {
        // Passing false keeps boltdata.csv out of the folder, so any attempt to open it would show
        // in the captured text.
        EXPECT_FALSE(LoadEnemyFile(c.lines, false));
        EXPECT_EQ(err.find("tekidata.dat読み込みエラー") != std::string::npos, c.message)
            << (c.lines.empty() ? "" : c.lines[0]);
        // The bolt file is not read after a failure (it is missing here: no message for it).
        EXPECT_EQ(err.find("boltdata"), std::string::npos);
    }
}

TEST_F(TypeTables, MissingFilesShowTheirMessage) {
    // Nothing has been written yet, so the enemy file is missing. Unlike a file that is cut short,
    // a missing one does print its message.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadTypeTables());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tekidata.dat読み込みエラー"), std::string::npos);
    EXPECT_EQ(err.find("boltdata"), std::string::npos);

    fs::copy_file(FixtureDir / "data/tekidata.csv", dir / "data/tekidata.csv");
    testing::internal::CaptureStderr();
    // The load now gets past the enemy file and stops at the bolts. A false result therefore
    // doesn't mean the tables are untouched: enemy rows already read stay.
    EXPECT_FALSE(LoadTypeTables());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("boltdata.dat読み込みエラー"), std::string::npos);
    EXPECT_EQ(enemyTypes[0].behaviour, 2); // the enemy table was read
}

TEST_F(TypeTables, PictureSetsAreCutAsTheTablesSay) {
    CopyFixtures();
    // The checks below look at sizes only, so the colour merely has to differ from cell to cell.
    auto colour = [](int cell, int, int) { return static_cast<uint32_t>(0x102030 + cell); };
    // The numbers are cells across, cells down, cell width and cell height. The pictures must be
    // on disk before LoadTypeTables, which fills the sets.
    ASSERT_TRUE(testpng::WriteStrip((dir / "media/teki3.png").string(), 3, 1, 32, 16, colour));
    ASSERT_TRUE(testpng::WriteStrip((dir / "media/teki2.png").string(), 3, 12, 16, 32, colour));
    ASSERT_TRUE(testpng::WriteStrip((dir / "media/chest.png").string(), 1, 1, 24, 20, colour));
    ASSERT_TRUE(testpng::WriteStrip((dir / "media/item.png").string(), 6, 7, 16, 16, colour));
    ASSERT_TRUE(LoadTypeTables());

    const int* teki3 = EnemyPictureSet(2);
    for (int c = 0; c < 3; ++c) {
        int w = 0, h = 0;
        EXPECT_EQ(ImageSize(teki3[c], &w, &h), 0) << c;
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 16);
    }
    for (int c = 3; c < 6; ++c) EXPECT_EQ(teki3[c], -1) << c; // outside the picture
    const int* teki2 = EnemyPictureSet(1);
    int w = 0, h = 0;
    // Three cells across and twelve down make 36, so index 35 is the last cell.
    EXPECT_EQ(ImageSize(teki2[35], &w, &h), 0);
    EXPECT_EQ(h, 32);
    const int* chest = EnemyPictureSet(7);
    EXPECT_EQ(ImageSize(chest[0], &w, &h), 0);
    EXPECT_EQ(w, 24); // the whole picture
    EXPECT_EQ(h, 20);
    // The item strip has 6 * 7 = 42 cells, so index 41 is its last.
    EXPECT_EQ(ImageSize(BoltPictureSet(3)[41], &w, &h), 0);
    // The set itself is still a valid array, and the load succeeded without this file; only its
    // entries are -1.
    EXPECT_EQ(EnemyPictureSet(0)[0], -1); // teki1.png is missing: not detected, no picture
}

} // namespace
