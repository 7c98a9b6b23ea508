// The shipped stage maps (built from assets/maps by the content compiler): the file format the
// game reads, sane area parameters, only valid markers, a start on firm ground, and a way from
// the start to every exit. Also: every row of the two type tables is documented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <queue>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/state_hash.h"
#include "world/collision.h"
#include "world/map.h"

namespace fs = std::filesystem;

namespace {

// The code checks stage map files from three sides: the finished CSV maps, the documentation of
// the two type tables, and the compiler that turns text sources into maps. For a finished map,
// Load parses the text into an Area and also runs the game's loader, which fills the shared map
// state. Reach then takes markers from the Area but tile classes from TileClassAt, which is given
// no map, so Load has to come first and no other map may be loaded while a Reach is in use. From
// searches outward from the start cell, and the tests look for exits among the spots it returns.
// The compiler tests work in their own temporary folder and run the tool as a separate process,
// judging it by exit status, error text and output bytes.
constexpr int Rows = 15;

// Binary mode keeps CR LF pairs as they are on disk, which SplitCrLf depends on. A file that
// cannot be opened gives an empty string, so callers notice it through a line count or a row count
// of 0.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<fs::path> ShippedMaps() {
    std::vector<fs::path> maps;
    for (const auto& entry : fs::directory_iterator(fs::path(GRANDULO_GAME_DIR) / "data")) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        if (name.rfind("map", 0) == 0 && entry.path().extension() == ".csv")
            maps.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes failures come out in the same order on each
    // run.
    std::sort(maps.begin(), maps.end());
    return maps;
}

// The file split into its CR LF lines; false (with a reason) when a line ends otherwise.
bool SplitCrLf(const std::string& text, std::vector<std::string>& lines, std::string& why) {
    // Empty text returns true with no lines added, so the caller has to check the line count
    // itself. A blank line is kept as an empty string, which preserves the separator's place in
    // the numbering.
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            why = "the last line does not end in CR LF";
            return false;
        }
        std::string line = text.substr(at, end - at);
        // The search stops at the first full CR LF, so a stray half is still inside the piece. For
        // "a", CR, CR, LF the piece is "a" plus one CR, and it is refused.
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) {
            why = "a lone CR or LF inside line " + std::to_string(lines.size() + 1);
            return false;
        }
        lines.push_back(line);
        at = end + 2;
    }
    return true;
}

// Empty fields count here: "1,,2" gives 1, 0, 2, while the game's reader skips the empty field. A
// trailing comma adds no value, and text without a leading number becomes 0.
std::vector<int> Values(const std::string& line) {
    std::vector<int> values;
    std::stringstream in(line);
    for (std::string token; std::getline(in, token, ',');)
        values.push_back(std::atoi(token.c_str()));
    return values;
}

// Codes 80, 81 and 83 are accepted in row 0 only, while 82 and the ranges above are accepted in
// any row. 255 is the empty cell.
bool ValidMarker(int code, int row) {
    if (code == 255) return true;
    if (code >= 0 && code <= 24) return true;
    if (code >= 32 && code <= 38) return true;
    if (code >= 40 && code <= 45) return true;
    if (code >= 48 && code <= 72) return true;
    if (code == 82) return true;
    return (code == 80 || code == 81 || code == 83) && row == 0;
}

// The map as its text gives it, indexed [row][column]. Object row 0 still holds the area
// parameters in columns 0 to 5, whereas the loader blanks columns 1 to 5 in its own copy.
struct Area {
    std::string name;
    int stage = 0;
    int area = 0;
    int width = 0;
    std::vector<std::vector<int>> tiles, objects;
};

// Where the hero can stand (feet on row r, column c) and how he gets from one spot to another,
// judged by whole tiles: walk, fall, jump (2 tiles up at most), ladders, lifts.
class Reach {
  public:
    // Builds liftFloor, the cells that count as floor because something movable can carry the hero
    // there. It calls Solid, so the map must already be loaded when the object is made.
    explicit Reach(const Area& a) : area(a), liftFloor(Rows, std::vector<bool>(a.width, false)) {
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < a.width; ++c) {
                int code = a.objects[r][c];
                if (code == 40 || code == 41) { // a horizontal lift: its row, wall to wall
                    // Both loops start at the marker and stop before the first solid cell. With
                    // walls in columns 3 and 12 and a lift in column 7, columns 4 to 11 become
                    // floor.
                    for (int cc = c; cc >= 0 && !Solid(r, cc); --cc) liftFloor[r][cc] = true;
                    for (int cc = c; cc < a.width && !Solid(r, cc); ++cc) liftFloor[r][cc] = true;
                }
                // A vertical lift (its two columns, ceiling to floor) or a cycling platform
                // (the whole height, through the map) can hold him at any height.
                // A sagging platform sinks until the ground stops it: a step there.
                if (code == 44) {
                    // The platform is two columns wide and rests on whichever ground it meets
                    // first, hence the smaller row. With ground at row 11 under one column and row
                    // 13 under the other, the columns give 10 and 12, and both are marked at row
                    // 10.
                    int rest = Rows - 1;
                    for (int cc = c; cc <= c + 1 && cc < a.width; ++cc) {
                        int rr = r;
                        while (rr + 1 < Rows && !Solid(rr + 1, cc)) ++rr;
                        rest = std::min(rest, rr);
                    }
                    for (int cc = c; cc <= c + 1 && cc < a.width; ++cc) liftFloor[rest][cc] = true;
                }
                // The crumbling row raises ground along row 8 ahead of its front.
                if (r == 0 && c > 5 && code == 83) {
                    // The mark covers columns 2 to 93, cut short on a narrower map, wherever in
                    // row 0 the marker stands.
                    for (int cc = 2; cc < a.width && cc <= 93; ++cc) liftFloor[8][cc] = true;
                }
                bool vertical = code == 42 || code == 43;
                // Columns 0 to 5 of row 0 hold parameters, so an 81 there is a plain number and
                // not a marker.
                bool cycling = code == 45 || (r == 0 && c > 5 && code == 81);
                if (!vertical && !cycling) continue;
                for (int cc = c; cc <= c + 1 && cc < a.width; ++cc) {
                    // For a vertical lift the span grows from the marker up and down until a solid
                    // cell or the map's edge, separately for each column. A cycling platform
                    // ignores solid cells and takes rows 0 to 14.
                    int top = r, bottom = r;
                    if (vertical) {
                        while (top > 0 && !Solid(top - 1, cc)) --top;
                        while (bottom < Rows - 1 && !Solid(bottom + 1, cc)) ++bottom;
                    } else {
                        top = 0;
                        bottom = Rows - 1;
                    }
                    for (int rr = top; rr <= bottom; ++rr) liftFloor[rr][cc] = true;
                }
            }
        }
    }

    // Rows outside the map are answered with the nearest edge row, but columns are not clamped, so
    // callers keep c in range. Tiles are 16 pixels, and TileClassAt takes the vertical position
    // first.
    int Class(int r, int c) const {
        if (r < 0) r = 0;
        if (r >= Rows) r = Rows - 1;
        return TileClassAt(static_cast<float>(r * 16), static_cast<float>(c * 16));
    }
    // Class 7 and up blocks the body. The row test comes first because Class would otherwise
    // repeat the edge row, making a solid bottom row seem to go on below the map.
    bool Solid(int r, int c) const { return r >= 0 && r < Rows && Class(r, c) >= 7; }
    bool Free(int r, int c) const { return r < 0 || !Solid(r, c); }
    bool Floor(int r, int c) const {
        if (r < 0 || r >= 13 + 2) return false;
        int k = Class(r, c);
        // Class 8 blocks the body but is not counted as something to stand on. Class 4 is the
        // reverse: a ladder cell he can pass through and also stand on.
        return (k >= 7 && k != 8) || k == 4 || liftFloor[static_cast<size_t>(r)][c];
    }
    // Takes column before row, unlike Class, Solid and Floor. The row is the one under his feet,
    // and his body fills the two rows above it: with ground at row 11 he occupies rows 9 and 10,
    // which is why r must be at least 2.
    bool Stand(int c, int r) const {
        return c >= 0 && c < area.width && r >= 2 && r < Rows && Floor(r, c) && Free(r - 1, c) &&
               Free(r - 2, c) && !(Class(r - 1, c) >= 7);
    }
    // The first standing row at or below `from` in column c, or -1 (a fall out of the map).
    int Land(int c, int from) const {
        // For a fall from row 8 onto ground at row 11, rows 8 to 10 are not floor and 11 is
        // returned. The scan starts no higher than row 2 so that both body cells lie inside the
        // map.
        for (int r = std::max(from, 2); r < Rows; ++r) {
            if (Floor(r, c) && Free(r - 1, c) && Free(r - 2, c)) return r;
            // A solid cell just above r means the column is blocked before a landing was found.
            // This also ends a fall onto class 8, which Floor does not accept.
            if (Solid(r - 1, c)) return -1;
        }
        return -1;
    }
    bool Ladder(int r, int c) const {
        int k = Class(r, c);
        return k == 3 || k == 4;
    }

    // Every spot reachable from the start.
    std::set<std::pair<int, int>> From(int c0, int r0) const {
        // Pairs are (column, feet row). The set both holds the result and stops the search from
        // going round in circles, since a spot is queued only when it is first inserted.
        std::set<std::pair<int, int>> seen;
        std::queue<std::pair<int, int>> todo;
        auto add = [&](int c, int r) {
            if (c < 0 || c >= area.width || r < 0) return;
            if (seen.insert({c, r}).second) todo.push({c, r});
        };
        // The start goes in without a Stand test, so a start on a ladder works; the caller checks
        // that the start is acceptable.
        add(c0, r0);
        while (!todo.empty()) {
            auto [c, r] = todo.front();
            todo.pop();
            for (int d : {-1, 1}) {
                // Walk, or walk off the edge and fall.
                int nc = c + d;
                // The neighbouring column needs room for his body at the present height. A step up
                // therefore fails here and is left to the jump below.
                if (nc >= 0 && nc < area.width && Free(r - 1, nc) && Free(r - 2, nc)) {
                    if (Stand(nc, r))
                        add(nc, r);
                    else if (int land = Land(nc, r); land >= 0)
                        add(nc, land);
                }
                // Jump: a gap of 5 tiles at the same height or lower (6 columns on), 4 tiles when
                // the landing is 2 tiles higher (a running jump covers about 78 pixels).
                for (int dx = 1; dx <= 6; ++dx) {
                    int tc = c + d * dx;
                    if (tc < 0 || tc >= area.width) break;
                    bool blocked = false;
                    // Only the columns between take-off and landing are tested here; the landing
                    // column is judged by Stand or Land.
                    for (int k = 1; k < dx && !blocked; ++k) {
                        int mc = c + d * k;
                        // He clears what stands at most two tiles above his feet.
                        bool low = Free(r - 1, mc) && Free(r - 2, mc);
                        // Rows r-3 and r-4 are where his body is with the feet raised two rows. An
                        // obstacle filling r-1 and r-2 fails the low test but can still be jumped.
                        bool high = Free(r - 3, mc) && Free(r - 4, mc);
                        blocked = !low && !high;
                    }
                    // Longer jumps in this direction cross the same blocked column, so there is no
                    // point in trying them.
                    if (blocked) break;
                    // Up to 5 columns away, landings two rows and one row higher are tried; at 6
                    // columns only one row higher. Land then covers the same height and anything
                    // below.
                    for (int up = (dx <= 5 ? 2 : 1); up >= 1; --up)
                        if (Stand(tc, r - up)) add(tc, r - up);
                    if (int land = Land(tc, r); land >= 0) add(tc, land);
                }
            }
            // Ladders: the hero's column holds ladder cells from his waist or below his feet.
            if (Ladder(r, c) || Ladder(r - 1, c) || Ladder(r - 2, c)) {
                int top = r;
                while (top - 1 >= 0 && Ladder(top - 1, c)) --top;
                if (!Ladder(top, c) && top < r) ++top;
                // Stops on the first cell that is not a ladder. For ladder rows 5 to 10 entered at
                // row 5, bottom becomes 11 and the loop below tries rows 5 to 12, adding only
                // those where Stand succeeds.
                int bottom = r;
                while (bottom + 1 < Rows && Ladder(bottom, c)) ++bottom;
                for (int rr = top; rr <= bottom + 1 && rr < Rows; ++rr)
                    if (Stand(c, rr)) add(c, rr);
            }
        }
        return seen;
    }

  private:
    // Held by reference, so the Area must outlive this object.
    const Area& area;
    std::vector<std::vector<bool>> liftFloor;
};

class ShippedMapsTest : public ::testing::Test {
  protected:
    fs::path previous;
    void SetUp() override {
        // The loader is told only a stage and an area, so it finds its files from the current
        // folder. The old folder is saved because the change affects the whole process, and
        // TearDown puts it back for later tests.
        previous = fs::current_path();
        fs::current_path(GRANDULO_GAME_DIR);
        ResetAllGameState();
    }
    void TearDown() override {
        ResetAllGameState();
        ResetKitForTests();
        fs::current_path(previous);
    }

    // Reads the file as the game does (the loader) and as text (every line checked).
    ::testing::AssertionResult Load(const fs::path& path, Area& a) {
        // Rows are appended to the Area, so each call needs a fresh one. The checks go from the
        // file's layout to its rows and end with the game's own loader.
        a.name = path.filename().string();
        std::vector<std::string> lines;
        std::string why;
        if (!SplitCrLf(ReadWhole(path), lines, why)) return ::testing::AssertionFailure() << why;
        if (lines.size() != 2 * Rows + 2)
            return ::testing::AssertionFailure() << lines.size() << " lines, not 32";
        a.width = std::atoi(lines[0].c_str());
        for (int r = 0; r < Rows; ++r) {
            for (int layer = 0; layer < 2; ++layer) {
                const std::string& line = lines[static_cast<size_t>(1 + r + layer * (Rows + 1))];
                // A longer line would be read in two pieces, and the second piece would be taken
                // as the next row.
                if (line.size() > 1023)
                    return ::testing::AssertionFailure()
                           << "row " << r << " is " << line.size() << " bytes; the game reads 1023";
                std::vector<int> v = Values(line);
                if (static_cast<int>(v.size()) != a.width)
                    return ::testing::AssertionFailure()
                           << "row " << r << " has " << v.size() << " values for width " << a.width;
                (layer == 0 ? a.tiles : a.objects).push_back(v);
            }
        }
        // In "map1-2.csv" character 3 is the stage and character 5 the area. An "s" there becomes
        // 9, one of the area numbers for which the loader opens the side file.
        a.stage = a.name[3] - '0';
        a.area = a.name[5] == 's' ? 9 : a.name[5] - '0';
        game.stage = a.stage;
        game.area = a.area;
        // The loader returns the width it accepted, limited to 1024, or 0 on failure, so the
        // comparison catches both a refused file and a changed width.
        if (LoadStageMap(game) != a.width)
            return ::testing::AssertionFailure() << "the game's loader did not take it";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ShippedMapsTest, EveryStageHasItsThreeAreas) {
    std::set<std::string> names;
    for (const fs::path& p : ShippedMaps()) names.insert(p.filename().string());
    ASSERT_FALSE(names.empty());
    for (int stage = 1; stage <= 6; ++stage) {
        bool any = false;
        for (const char* a : {"1", "2", "3", "s"})
            any = any || names.count("map" + std::to_string(stage) + "-" + a + ".csv") != 0;
        // Stage 1 must exist. A later stage is passed over only when it has no files at all; a
        // single one, even just the side area, makes areas 1 to 3 required.
        if (!any && stage > 1) continue; // not drawn yet
        for (const char* a : {"1", "2", "3"}) {
            EXPECT_TRUE(names.count("map" + std::to_string(stage) + "-" + a + ".csv"))
                << "stage " << stage << " area " << a;
        }
    }
}

TEST_F(ShippedMapsTest, FormatParametersAndMarkers) {
    for (const fs::path& path : ShippedMaps()) {
        SCOPED_TRACE(path.filename().string());
        Area a;
        ASSERT_TRUE(Load(path, a));
        EXPECT_GE(a.width, 20);
        // Cells 0 to 5 are the boss mark, background, exit side, time limit, start column and
        // start row, as in "0,2,1,300,4,9".
        const std::vector<int>& p = a.objects[0];
        EXPECT_GE(p[1], 0);
        EXPECT_LE(p[1], 5);
        EXPECT_GE(p[2], 0);
        EXPECT_LE(p[2], 2);
        EXPECT_GE(p[3], 10) << "time limit";
        EXPECT_LE(p[3], 999);
        EXPECT_GE(p[4], 0);
        EXPECT_LT(p[4], a.width);
        EXPECT_GE(p[5], 0);
        // The start row is the upper of the hero's two body rows, so 11 puts his feet on row 13.
        EXPECT_LE(p[5], 11);
        // Boss areas, and only they, carry the boss mark.
        EXPECT_EQ(p[0] == 0, a.area == 3) << "cell [0][0] is " << p[0];
        if (a.area != 3) {
            EXPECT_EQ(p[0], 255);
        }
        for (int r = 0; r < Rows; ++r) {
            // Row 0 starts at column 6 because its first six cells are parameters and would not
            // pass as markers.
            for (int c = (r == 0 ? 6 : 0); c < a.width; ++c)
                EXPECT_TRUE(ValidMarker(a.objects[r][c], r))
                    << "marker " << a.objects[r][c] << " at row " << r << " column " << c;
        }
        // Scan-ahead lifts need a marker 81 before them (or in their own column, which the scan
        // ahead visits first) and a stop marker after.
        for (int c = 0; c < a.width; ++c) {
            for (int r = 0; r < Rows; ++r) {
                int code = a.objects[r][c];
                if ((r == 0 && c <= 5) || code < 40 || code > 45) continue;
                bool start = false, stop = false;
                for (int cc = 0; cc <= c; ++cc) start = start || a.objects[0][cc] == 81;
                for (int cc = c; cc < a.width; ++cc)
                    for (int rr = 0; rr < Rows; ++rr) stop = stop || a.objects[rr][cc] == 82;
                EXPECT_TRUE(start && stop) << "map object " << code << " at column " << c;
            }
        }
    }
}

TEST_F(ShippedMapsTest, StartOnFirmGroundAndEveryExitReachable) {
    for (const fs::path& path : ShippedMaps()) {
        SCOPED_TRACE(path.filename().string());
        Area a;
        ASSERT_TRUE(Load(path, a));
        // Built after Load for the same path, since its tile answers come from the map loaded
        // last.
        Reach reach(a);
        const int startCol = a.objects[0][4];
        // The start cell is the top of his body and Reach works with the row under his feet: start
        // row 9 gives 11. Subtracting 2 on the next line looks for a ladder in the start cell
        // itself.
        const int feet = a.objects[0][5] + 2;
        const bool onLadder = reach.Ladder(feet - 2, startCol);
        ASSERT_TRUE(onLadder || reach.Stand(startCol, feet))
            << "the hero does not start on firm ground at column " << startCol;
        auto spots = reach.From(startCol, feet);

        const int exitSide = a.objects[0][2];
        int exits = 0;
        if (exitSide != 0) {
            // Exit side 2 is the right edge and 1 the left; 0 means no edge exit. Reaching the
            // edge column at any height is enough.
            int edge = exitSide == 2 ? a.width - 1 : 0;
            bool found = false;
            for (auto [c, r] : spots) found = found || c == edge;
            // Starts from the opposite side so that the first spot replaces it. The value is used
            // only in the failure message, to show where the way breaks off.
            int furthest = exitSide == 2 ? 0 : a.width;
            for (auto [c, r] : spots)
                furthest = exitSide == 2 ? std::max(furthest, c) : std::min(furthest, c);
            EXPECT_TRUE(found) << "the " << (exitSide == 2 ? "right" : "left")
                               << " edge cannot be reached; the furthest column reached is "
                               << furthest;
            ++exits;
        }
        // Goals and doors (touched at the middle of the hero's box) must be reachable too.
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < a.width; ++c) {
                int k = reach.Class(r, c);
                if (k != 5 && k != 6) continue;
                ++exits;
                // Spots store the row under the feet, so the cell lies in his body when that row
                // is one or two below it. A door at row 10 needs a spot at row 11 or 12.
                bool found = spots.count({c, r + 1}) || spots.count({c, r + 2});
                EXPECT_TRUE(found) << (k == 5 ? "goal" : "door") << " at row " << r << " column "
                                   << c << " cannot be reached";
            }
        }
        // Unreachable goals and doors are counted too, so this fails only when an area has no exit
        // of any kind. Area 3 is allowed to have none.
        EXPECT_TRUE(exits > 0 || a.area == 3) << "no way out";
    }
}

// Every row of both type tables appears in the content table of docs/content.md.
TEST(ContentTable, EveryTypeRowIsDocumented) {
    const std::string doc = ReadWhole(fs::path(GRANDULO_SOURCE_DIR) / "docs/content.md");
    auto documented = [&](const std::string& section) {
        std::set<int> rows;
        size_t at = doc.find(section);
        // A missing heading gives an empty set, which then fails for every table row instead of
        // passing unnoticed.
        if (at == std::string::npos) return rows;
        size_t end = doc.find("\n## ", at + 1);
        std::istringstream in(doc.substr(at, end == std::string::npos ? end : end - at));
        // Matches a table line whose first cell is a number or a range: "| 3 |" gives 3, and "|
        // 4..7 |" gives 4, 5, 6 and 7. Headings and divider lines have no digit there and are
        // skipped.
        std::regex first(R"(^\|\s*(\d+)(?:\.\.(\d+))?\s*\|)");
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, first)) continue;
            int lo = std::stoi(m[1]);
            int hi = m[2].matched ? std::stoi(m[2]) : lo;
            for (int i = lo; i <= hi; ++i) rows.insert(i);
        }
        return rows;
    };
    auto rowCount = [](const char* file) {
        // atoi stops after the leading number, so this is the count stated at the top of the file,
        // not a count of its lines. A missing file gives 0 and fails the assertions below.
        return std::atoi(ReadWhole(fs::path(GRANDULO_SOURCE_DIR) / "data" / file).c_str());
    };
    const std::set<int> enemyRows = documented("## Enemy rows");
    const std::set<int> boltRows = documented("## Bolt rows");
    const int enemyCount = rowCount("tekidata.csv");
    const int boltCount = rowCount("boltdata.csv");
    ASSERT_GT(enemyCount, 0);
    ASSERT_GT(boltCount, 0);
    for (int i = 0; i < enemyCount; ++i) EXPECT_TRUE(enemyRows.count(i)) << "tekidata row " << i;
    for (int i = 0; i < boltCount; ++i) EXPECT_TRUE(boltRows.count(i)) << "boltdata row " << i;
    // The loops above prove that no row is left out. Equal sizes then prove that nothing extra is
    // documented.
    EXPECT_EQ(static_cast<int>(enemyRows.size()), enemyCount)
        << "rows documented that do not exist";
    EXPECT_EQ(static_cast<int>(boltRows.size()), boltCount) << "kinds documented that do not exist";
}

} // namespace

// ---- The map compiler (contentc maps), on small sources ----

class MapCompiler : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Leftovers under the same name are removed before the folders are made.
        dir = fs::temp_directory_path() / ("grandulo_mapc_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "assets/maps");
        fs::create_directories(dir / "out/data");
        // Tiles and objects have separate symbols: "." is 0 in the tile grid but 255 in the object
        // grid. "#" opens a comment on the first line, yet is also the tile symbol for 93.
        Write("assets/maps/legend.txt", "# legend\ncommon\n.  0 air\nH  118 ladder\n"
                                        "theme 1\n=  92 grass\n#  93 earth\n"
                                        "objects\n.  255 nothing\n0  0 soldier\n!  80 ambush\n");
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the compiler is started.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // An area source: `tiles` and `objects` rows (15 each) under the given header.
    static std::string Source(const std::string& header, const std::vector<std::string>& tiles,
                              const std::vector<std::string>& objects) {
        // The header must end with a line break, or "tiles" would be joined to its last line.
        std::string text = header + "tiles\n";
        for (const std::string& row : tiles) text += row + "\n";
        text += "objects\n";
        for (const std::string& row : objects) text += row + "\n";
        return text;
    }
    int Compile(std::string& err) {
        const fs::path contentc =
            fs::path(GRANDULO_GAME_DIR).parent_path() / "tools/content/contentc";
        // The paths are quoted so that spaces in them survive the shell. Normal output is dropped
        // and error output goes to a file, which is read back into err.
        const std::string command = "'" + contentc.string() + "' maps '" +
                                    (dir / "assets").string() + "' '" + (dir / "out").string() +
                                    "' > /dev/null 2> '" + (dir / "err.txt").string() + "'";
        int raw = std::system(command.c_str());
        err = ReadWhole(dir / "err.txt");
        // Gives the exit status, or -1 when the command did not end normally, so a crash matches
        // neither 0 nor 1.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

const std::string Header = "theme 1\nbackground 2\nexit left\ntime 300\nstart 4 9\nboss yes\n";

// Rows 0 to 10 get fill and 11 to 14 get ground. With the header's start row 9 the hero's feet are
// on row 11, the first ground row.
std::vector<std::string> Rows15(const std::string& fill, const std::string& ground) {
    std::vector<std::string> rows(Rows, fill);
    for (int r = 11; r < Rows; ++r) rows[static_cast<size_t>(r)] = ground;
    return rows;
}

TEST_F(MapCompiler, WritesTheGamesFormatExactly) {
    auto tiles = Rows15("........", "========");
    tiles[12] = tiles[13] = tiles[14] = "########";
    tiles[10] = ".......H";
    auto objects = Rows15("........", "........");
    // Index 6 is the first cell after the six parameter cells, so the ambush marker comes out as
    // the 80 right behind them.
    objects[0] = "......!.";
    objects[9] = ".......0";
    Write("assets/maps/map1-3.txt", Source(Header, tiles, objects));
    std::string err;
    ASSERT_EQ(Compile(err), 0) << err;
    const std::string csv = ReadWhole(dir / "out/data/map1-3.csv");
    std::string expected = "8\r\n";
    for (int r = 0; r < Rows; ++r) {
        if (r < 10)
            expected += "0,0,0,0,0,0,0,0\r\n";
        else if (r == 10)
            expected += "0,0,0,0,0,0,0,118\r\n";
        else if (r == 11)
            expected += "92,92,92,92,92,92,92,92\r\n";
        else
            expected += "93,93,93,93,93,93,93,93\r\n";
    }
    expected += "\r\n";
    // Row 0: the boss mark, background, exit side, time limit and start cell, then markers.
    expected += "0,2,1,300,4,9,80,255\r\n";
    for (int r = 1; r < Rows; ++r)
        expected +=
            r == 9 ? "255,255,255,255,255,255,255,0\r\n" : "255,255,255,255,255,255,255,255\r\n";
    EXPECT_EQ(csv, expected);
}

TEST_F(MapCompiler, RefusesWhatTheGameWouldMisread) {
    struct Case {
        const char* what;
        std::function<void(std::string&, std::vector<std::string>&, std::vector<std::string>&)>
            edit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"unknown tile", [](auto&, auto& t, auto&) { t[5][2] = 'Z'; }, "not in the legend"},
        {"short row", [](auto&, auto& t, auto&) { t[3].pop_back(); }, "wide"},
        {"marker on a parameter cell", [](auto&, auto&, auto& o) { o[0][3] = '0'; },
         "area parameters"},
        {"ambush off row 0", [](auto&, auto&, auto& o) { o[4][7] = '!'; }, "row 0 only"},
        {"no exit line",
         [](auto& h, auto&, auto&) { h = "theme 1\nbackground 0\ntime 9\nstart 1 1\n"; },
         "no exit line"},
        {"bad background",
         [](auto& h, auto&, auto&) { h.replace(h.find("background 2"), 12, "background 6"); },
         "background must be 0..5"},
        {"start outside",
         [](auto& h, auto&, auto&) { h.replace(h.find("start 4 9"), 9, "start 9 9"); },
         "outside the map"},
        {"over-long row",
         [](auto&, auto& t, auto& o) {
             // At 300 columns the "=" rows still fit, with 600 digits and 299 commas making 899
             // bytes. An object row of 255s needs 900 and 299, which is 1199 and over the limit.
             // Both grids are widened so that the width check does not fail first.
             for (auto& row : t) row = std::string(300, row[0]);
             for (auto& row : o) row = std::string(300, '.');
         },
         "the game reads at most 1023"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh copies for each case, so one edit cannot carry over into the next and hide which
        // rule was broken.
        std::string header = Header;
        auto tiles = Rows15("........", "========");
        auto objects = Rows15("........", "........");
        c.edit(header, tiles, objects);
        // Removed first so that the last check shows this run wrote nothing.
        fs::remove(dir / "out/data/map1-1.csv");
        Write("assets/maps/map1-1.txt", Source(header, tiles, objects));
        std::string err;
        // Exactly 1 is required, since a shell that cannot find the program returns 127, which
        // would otherwise look like a refusal.
        EXPECT_EQ(Compile(err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "out/data/map1-1.csv"));
    }
}
