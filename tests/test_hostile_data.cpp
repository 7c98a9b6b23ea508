// Data files at their worst, played by the built program: every type-table column at the
// 32-bit extremes in every row of both tables, and a folder named like a replay. Each run
// plays 3,000 loop passes of the shipped stages headless; under the sanitizers any overflow
// or bad access ends the program with an error instead of the summary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Field;
using testsupport::ReadLines;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WriteCrLfLines;
using testsupport::WriteText;

const fs::path GameDir = GRANDULO_GAME_DIR;
constexpr int Passes = 3000;

// A game folder of its own: the built pictures, sounds and music shared, the data copied (and
// then changed by the test), and a save folder. `progress` 7 offers the boss rush.
fs::path MakeGameFolder(const ScratchDir& scratch, int progress) {
    const fs::path dir = scratch.path;
    for (const char* folder : {"media", "sound", "music"}) {
        fs::create_directory_symlink(GameDir / folder, dir / folder);
    }
    fs::copy(GameDir / "data", dir / "data", fs::copy_options::recursive);
    fs::create_directories(dir / "save");
    WriteText(dir / "save/save.dat", "0\r\n" + std::to_string(progress) + "\r\n");
    return dir;
}

// The lines of a data file without their CR LF.
std::vector<std::string> DataLines(const fs::path& path) {
    std::vector<std::string> lines = ReadLines(path);
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

// Sets CSV column `column` (1..17, after the label) of every row of a type table to `value`.
void SetColumn(const fs::path& table, int column, const std::string& value) {
    std::vector<std::string> lines = DataLines(table);
    ASSERT_GE(lines.size(), 3u) << table;
    for (size_t r = 2; r < lines.size(); ++r) {
        std::vector<std::string> fields;
        std::stringstream in(lines[r]);
        for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
        ASSERT_EQ(fields.size(), 18u) << lines[r];
        fields[static_cast<size_t>(column)] = value;
        std::string joined = fields[0];
        for (size_t f = 1; f < fields.size(); ++f) joined += "," + fields[f];
        lines[r] = joined;
    }
    WriteCrLfLines(table, lines);
}

// Pad scripts (raw pad bits): a normal game that walks right fighting, jumping and casting,
// and a boss rush (two rows down on the title menu) that does the same in the arenas.
std::string FightingPad(bool bossRush) {
    std::string pad = bossRush ? "0*10\n1\n0*5\n1\n0*5\n10\n0*70\n" : "10\n0*70\n";
    for (int i = 0; i < 60; ++i) pad += "4*20\n24*12\n14*4\n0\n14*4\n44*2\n0*2\n2*6\n";
    return pad;
}

struct ExtremeCase {
    int column;
    bool maximum;
    bool bossRush;
};

void PrintTo(const ExtremeCase& c, std::ostream* os) {
    *os << "column " << c.column << (c.maximum ? " at INT32_MAX" : " at INT32_MIN")
        << (c.bossRush ? ", boss rush" : ", normal game");
}

std::string CaseName(const testing::TestParamInfo<ExtremeCase>& info) {
    return "Column" + std::to_string(info.param.column) + (info.param.maximum ? "Max" : "Min") +
           (info.param.bossRush ? "BossRush" : "Game");
}

class ExtremeColumns : public testing::TestWithParam<ExtremeCase> {};

TEST_P(ExtremeColumns, PlayWithoutFault) {
    const ExtremeCase c = GetParam();
    ScratchDir scratch("extreme");
    const fs::path dir = MakeGameFolder(scratch, c.bossRush ? 7 : 0);
    const std::string value = c.maximum ? "2147483647" : "-2147483648";
    SetColumn(dir / "data/tekidata.csv", c.column, value);
    SetColumn(dir / "data/boltdata.csv", c.column, value);
    WriteText(dir / "pad.txt", FightingPad(c.bossRush));

    const auto run = RunProgram(dir, "--headless --no-raster --frames " + std::to_string(Passes) +
                                         " --pad pad.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Field(run.out, "passes"), std::to_string(Passes)) << run.out << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
}

std::vector<ExtremeCase> AllExtremeCases() {
    std::vector<ExtremeCase> cases;
    for (int column = 1; column <= 17; ++column)
        for (bool maximum : {true, false})
            for (bool bossRush : {false, true}) cases.push_back({column, maximum, bossRush});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryColumn, ExtremeColumns, testing::ValuesIn(AllExtremeCases()),
                         CaseName);

// The tile span that used to be probed tile by tile: one row of the shipped table, as wide
// and as tall as a 32-bit number says.
TEST(HugeBody, OneRowWithTheLargestTileSpanPlaysLikeAnyOther) {
    ScratchDir scratch("hugebody");
    const fs::path dir = MakeGameFolder(scratch, 0);
    std::vector<std::string> lines = DataLines(dir / "data/tekidata.csv");
    ASSERT_EQ(lines.at(2).rfind("spear soldier,", 0), 0u) << lines.at(2);
    lines[2] = "spear soldier,1,1,0,2,2,1,0,100,4,16,32,12,28,2147483647,2147483647,0,0";
    WriteCrLfLines(dir / "data/tekidata.csv", lines);
    WriteText(dir / "pad.txt", FightingPad(false));

    const auto run = RunProgram(dir, "--headless --no-raster --frames " + std::to_string(Passes) +
                                         " --pad pad.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Field(run.out, "passes"), std::to_string(Passes)) << run.out << run.err;
}

// Whatever the program does with a replay it cannot read, a folder or a pipe named like a
// replay is treated exactly as a missing file (a pipe must not block the open). The same name
// serves all three.
TEST(ReplayPath, AFolderOrAPipeIsTreatedLikeAMissingFile) {
    ScratchDir scratch("replaydir");
    const fs::path dir = MakeGameFolder(scratch, 0);
    WriteText(dir / "pad.txt", "0*30\n10\n0*100\n4*100\n");
    const std::string command = "--headless --no-raster --frames 400 --pad pad.txt x.rep";

    const auto missing = RunProgram(dir, command);
    ASSERT_EQ(Field(missing.out, "stateHash").size(), 18u) << missing.out << missing.err;
    fs::create_directory(dir / "x.rep");
    const auto folder = RunProgram(dir, command);
    fs::remove(dir / "x.rep");
    ASSERT_EQ(mkfifo((dir / "x.rep").c_str(), 0600), 0);
    const auto pipe = RunProgram(dir, command);
    for (const auto* run : {&folder, &pipe}) {
        EXPECT_EQ(run->status, missing.status);
        EXPECT_EQ(run->out, missing.out);
        // Any message names the file, as for the missing one (the reason may differ).
        EXPECT_EQ(run->err.find("x.rep") != std::string::npos,
                  missing.err.find("x.rep") != std::string::npos)
            << run->err;
    }
}

// A FIFO or a folder in place of any file the game reads: start-up never waits on it, the
// file is named, and the game does what it does without the file (a table ends the program,
// the rest go on). Each case plays into stage 1, so the first map is read too.
TEST(SpecialFiles, APipeOrFolderInPlaceOfAnyFileIsNamedAndNeverWaitedOn) {
    struct Case {
        const char* file;
        int status;       // the exit status expected
        const char* also; // the game's own message beside the path, or ""
    };
    const Case cases[] = {
        {"data/tekidata.csv", 1, "tekidata.dat読み込みエラー"},
        {"data/boltdata.csv", 1, "boltdata.dat読み込みエラー"},
        {"data/baku.dat", 1, ""},
        {"data/map1-1.csv", 0, "map.dat読み込みエラー"},
        {"save/save.dat", 0, ""},
        {"save/keycon.dat", 0, ""},
        {"option.ini", 0, ""},
        {"media/title.png", 0, ""},
        {"sound/bell03.wav", 0, ""},
        {"music/tw067.mp3", 0, ""},
    };
    for (const Case& c : cases) {
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (pipe ? " as a FIFO" : " as a folder"));
            ScratchDir scratch("special");
            const fs::path dir = MakeGameFolder(scratch, 0);
            // The file's own folder as a real one: the built files linked, this one replaced.
            const fs::path folder = dir / fs::path(c.file).parent_path();
            if (fs::is_symlink(folder)) {
                const fs::path built = fs::read_symlink(folder);
                fs::remove(folder);
                fs::create_directory(folder);
                for (const auto& entry : fs::directory_iterator(built))
                    fs::create_symlink(entry.path(), folder / entry.path().filename());
            }
            fs::remove(dir / c.file);
            if (pipe) {
                ASSERT_EQ(mkfifo((dir / c.file).c_str(), 0600), 0);
            } else {
                fs::create_directory(dir / c.file);
            }
            WriteText(dir / "pad.txt", "0*20\n10\n0*200\n");
            const auto run = RunProgram(dir, "--headless --no-raster --frames 200 --pad pad.txt");
            EXPECT_EQ(run.status, c.status) << run.err;
            EXPECT_NE(run.err.find((dir / c.file).string()), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.also), std::string::npos) << run.err;
            // The game went on into stage 1 unless a table stopped it.
            if (c.status == 0) EXPECT_NE(Field(run.out, "scene"), "0") << run.out;
        }
    }
}

} // namespace
