// Stage map files: file names, the first line, rows, the object layer and the area parameters,
// and what a missing or broken file leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/state_hash.h"
#include "support.h"
#include "world/map.h"

namespace fs = std::filesystem;

namespace {

const fs::path FixtureDir = fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/world";

// Runs each test inside a fresh game folder.
class MapFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        folder.emplace("map");
        dir = folder->Path();
        ASSERT_FALSE(dir.empty());
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        folder.reset();
        ResetKitForTests();
        ResetAllGameState();
    }
    // Writes data/<name> with CR LF line ends.
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        testsupport::WriteCrLfLines(dir / "data" / name, lines);
    }
    // A map file: first line, 15 tile rows, separator, 15 object rows (cut to `count` lines).
    static std::vector<std::string> MapLines(const std::string& first, const std::string& tileRow,
                                             const std::string& objectRow0, size_t count = 32) {
        std::vector<std::string> lines{first};
        for (int r = 0; r < 15; ++r) lines.push_back(tileRow);
        lines.push_back("");
        lines.push_back(objectRow0);
        for (int r = 1; r < 15; ++r) lines.push_back("255,255");
        lines.resize(count);
        return lines;
    }
    int Load(int stage, int area) {
        game.stage = stage;
        game.area = area;
        return LoadStageMap(game);
    }
    std::optional<testsupport::TempFolder> folder;
    fs::path dir;
};

TEST_F(MapFiles, ReadsTilesObjectsAndAreaParameters) {
    fs::copy_file(FixtureDir / "data/map1-2.csv", dir / "data/map1-2.csv");
    tileMap.tiles[0][3] = 42; // beyond the file's columns: kept
    EXPECT_EQ(Load(1, 2), 3);
    EXPECT_EQ(tileMap.width, 3);
    EXPECT_EQ(tileMap.tiles[13][0], 100);
    EXPECT_EQ(tileMap.tiles[13][2], 102);
    EXPECT_EQ(tileMap.tiles[12][1], 118);
    EXPECT_EQ(tileMap.tiles[11][1], 121);
    EXPECT_EQ(tileMap.tiles[0][3], 42);
    EXPECT_EQ(tileMap.objects[5][1], 3);
    // Object row 0 held 7, 2, 1, 300, 4, 11.
    EXPECT_EQ(tileMap.backgroundIndex, 2);
    EXPECT_EQ(game.areaDirection, 1);
    EXPECT_EQ(game.timeLimit, 300);
    EXPECT_EQ(game.startX, 64);
    EXPECT_EQ(game.startY, 176);
    EXPECT_EQ(tileMap.objects[0][0], 7);
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(tileMap.objects[0][c], EmptyCell) << c;
}

TEST_F(MapFiles, FileNameComesFromStageAndArea) {
    Write("map3-s.csv", MapLines("4", "1,2,3,4", "0,0,2,90,1,1"));
    Write("map0-9.csv", MapLines("5", "5", "0,0,2,90,1,1"));
    EXPECT_EQ(Load(3, 9), 4);
    EXPECT_EQ(Load(3, 10), 4);   // both side areas share one file
    EXPECT_EQ(Load(0, 9), 0);    // area 9 is a side area: map0-s.csv does not exist
    EXPECT_EQ(tileMap.width, 4); // ... so nothing changed
}

TEST_F(MapFiles, MissingFileOrUnnamedAreaKeepsThePreviousMap) {
    fs::copy_file(FixtureDir / "data/map1-2.csv", dir / "data/map1-2.csv");
    ASSERT_EQ(Load(1, 2), 3);
    game.startX = 64;
    const struct {
        int stage, area;
    } cases[] = {{1, 3}, {10, 1}, {-1, 1}, {1, 11}, {1, -1}, {INT_MAX, INT_MIN}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Load(c.stage, c.area), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("map.dat読み込みエラー"), std::string::npos) << c.stage << "," << c.area;
        EXPECT_EQ(tileMap.width, 3);
        EXPECT_EQ(tileMap.tiles[13][2], 102);
        EXPECT_EQ(tileMap.backgroundIndex, 2);
        EXPECT_EQ(game.startX, 64);
    }
}

TEST_F(MapFiles, FirstLineGivesTheWidth) {
    const struct {
        const char* first;
        int width;
    } cases[] = {
        {"300,0,0", 300}, {"5000", 1024}, {"1024", 1024}, {"1023", 1023},
        {"12abc,7", 12},  {" 7", 7},      {"0", 1},       {"-4,3", 1},
        {"abc", 1},       {"", 1},        {",,,9", 9},    {"99999999999999", 1024},
    };
    for (const auto& c : cases) {
        Write("map2-1.csv", MapLines(c.first, "1", "0,0,2,90,1,1"));
        EXPECT_EQ(Load(2, 1), c.width) << '"' << c.first << '"';
        EXPECT_EQ(tileMap.width, c.width) << '"' << c.first << '"';
    }
}

TEST_F(MapFiles, RowsFollowTheFieldRules) {
    for (auto& row : tileMap.tiles)
        for (auto& t : row) t = 77;
    std::vector<std::string> lines = MapLines("6", "1", "0,0,2,90,1,1");
    lines[1] = "1,,2";             // empty field takes no column
    lines[2] = "12abc,x,-3,+4, 5"; // decimal prefixes
    lines[3] = ",,,8,";            // leading separators skipped
    lines[4] = "";                 // an empty line changes nothing
    Write("map2-1.csv", lines);
    ASSERT_EQ(Load(2, 1), 6);
    EXPECT_EQ(tileMap.tiles[0][0], 1);
    EXPECT_EQ(tileMap.tiles[0][1], 2);
    EXPECT_EQ(tileMap.tiles[0][2], 77); // short row keeps the old value
    const int row1[] = {12, 0, -3, 4, 5, 77};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(tileMap.tiles[1][c], row1[c]) << c;
    EXPECT_EQ(tileMap.tiles[2][0], 8);
    EXPECT_EQ(tileMap.tiles[2][1], 77);
    EXPECT_EQ(tileMap.tiles[3][0], 77);
}

TEST_F(MapFiles, OverlongRowLineSpillsIntoTheNextRowButNeverPastTheStorage) {
    for (auto& row : tileMap.tiles)
        for (auto& t : row) t = 77;
    // 600 values of "1," are 1200 bytes: the reader returns 1023 bytes, then the rest.
    std::string longRow;
    for (int i = 0; i < 600; ++i) longRow += "1,";
    std::vector<std::string> lines = MapLines("700", "3", "0,0,2,90,1,1");
    lines[1] = longRow;
    Write("map2-1.csv", lines);
    ASSERT_EQ(Load(2, 1), 700);
    EXPECT_EQ(tileMap.tiles[0][511], 1);
    EXPECT_EQ(tileMap.tiles[0][512], 77);
    EXPECT_EQ(tileMap.tiles[1][0], 1); // the second piece became row 1
    EXPECT_EQ(tileMap.tiles[2][0], 3);
}

TEST_F(MapFiles, ShortFileKeepsWhatItDidNotReach) {
    fs::copy_file(FixtureDir / "data/map1-2.csv", dir / "data/map1-2.csv");
    ASSERT_EQ(Load(1, 2), 3);
    const struct {
        size_t lines;
        int width;
    } cases[] = {{0, 3}, {1, 9}, {10, 9}, {16, 9}, {17, 9}, {25, 9}};
    for (const auto& c : cases) {
        // Reload the full fixture, then a cut copy of another map over it.
        ASSERT_EQ(Load(1, 2), 3);
        Write("map2-1.csv", MapLines("9", "5,5,5,5", "0,4,2,77,3,3", c.lines));
        EXPECT_EQ(Load(2, 1), 0) << c.lines;
        EXPECT_EQ(tileMap.width, c.width) << c.lines;
        // Rows read hold the new values, the others the old ones.
        int rowsRead = c.lines > 1 ? static_cast<int>(std::min<size_t>(c.lines - 1, 15)) : 0;
        for (int r = 0; r < 15; ++r) {
            int expected = r < rowsRead ? 5 : (r >= 13 ? 100 : 255);
            EXPECT_EQ(tileMap.tiles[r][0], expected) << c.lines << " row " << r;
        }
        // The area parameters are not taken.
        EXPECT_EQ(tileMap.backgroundIndex, 2) << c.lines;
        EXPECT_EQ(game.areaDirection, 1) << c.lines;
        EXPECT_EQ(game.timeLimit, 300) << c.lines;
        EXPECT_EQ(game.startX, 64) << c.lines;
        EXPECT_EQ(game.startY, 176) << c.lines;
    }
}

TEST_F(MapFiles, MissingSeparatorLineOnlyShiftsTheObjectRows) {
    // Without the separator line the file ends one line early: the last object row is missing.
    std::vector<std::string> lines = MapLines("4", "1", "0,3,2,60,1,2");
    lines.erase(lines.begin() + 16);
    Write("map2-1.csv", lines);
    EXPECT_EQ(Load(2, 1), 0);
    EXPECT_EQ(tileMap.width, 4);
}

TEST_F(MapFiles, StartCellsAreHeldInsideTheGrid) {
    const struct {
        const char* params;
        int32_t x, y;
    } cases[] = {
        {"0,3,2,60,2147483647,-2147483648", 1023 * 16, 0},
        {"0,3,2,60,-2147483648,2147483647", 0, 14 * 16},
        {"0,3,2,60,1023,14", 1023 * 16, 14 * 16},
        {"0,3,2,60,1024,15", 1023 * 16, 14 * 16},
        {"0,3,2,60,-1,-1", 0, 0},
    };
    for (const auto& c : cases) {
        Write("map2-1.csv", MapLines("4", "1", c.params));
        ASSERT_EQ(Load(2, 1), 4) << c.params;
        EXPECT_EQ(tileMap.backgroundIndex, 3);
        EXPECT_EQ(game.startX, c.x) << c.params;
        EXPECT_EQ(game.startY, c.y) << c.params;
    }
}

} // namespace
