// The built pictures: every picture the game loads is in the game folder's media with the size
// that its cell grid needs; the picture build is repeatable byte for byte; a broken sprite
// source is refused with a message naming the file and line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::ScratchDir;

const fs::path GameDir = GRANDULO_GAME_DIR;
const fs::path SourceDir = GRANDULO_SOURCE_DIR;
const fs::path Contentc = GameDir / ".." / "tools" / "content" / "contentc";

struct Picture {
    const char* file;
    int width, height; // whole picture
    int cellW, cellH;  // one cell; the picture is a whole grid of them
};

// Every picture the game loads, with the size its loader cuts it by.
constexpr std::array<Picture, 94> Pictures = {{
    // hero, attacks
    {"Brenmor.png", 144, 56, 16, 28},
    {"sword.png", 56, 48, 56, 16},
    {"pctama.png", 16, 16, 16, 16},
    // enemy picture sets
    {"teki1.png", 48, 64, 16, 16},
    {"teki2.png", 48, 384, 16, 32},
    {"teki3.png", 96, 16, 32, 16},
    {"teki4.png", 96, 96, 32, 32},
    {"boss1.png", 96, 96, 32, 48},
    {"boss2.png", 144, 32, 48, 32},
    {"boss3.png", 96, 128, 32, 64},
    {"chest.png", 16, 16, 16, 16},
    {"lift.png", 96, 32, 32, 16},
    {"boss4.png", 57, 34, 19, 34},
    // bolt picture sets
    {"tekitama.png", 96, 80, 16, 16},
    {"tekitama2x2.png", 192, 96, 32, 32},
    {"tekitama1x2.png", 96, 32, 16, 32},
    {"item.png", 96, 112, 16, 16},
    {"kakusi.png", 384, 32, 64, 32},
    // world
    {"mapchip.png", 256, 144, 16, 16},
    {"obj.png", 192, 48, 16, 16},
    {"kblo.png", 48, 16, 16, 16},
    {"haikei0.png", 320, 240, 320, 240},
    {"haikei1.png", 320, 240, 320, 240},
    {"haikei2.png", 320, 240, 320, 240},
    {"haikei3.png", 320, 240, 320, 240},
    {"haikei4.png", 320, 240, 320, 240},
    {"haikei5.png", 320, 240, 320, 240},
    {"bakuen.png", 48, 16, 16, 16},
    // shell
    {"cockpit.png", 320, 32, 320, 32},
    {"life.png", 12, 8, 4, 8},
    {"bullet.png", 112, 8, 8, 8},
    {"title.png", 320, 240, 320, 240},
    {"owari.png", 64, 64, 64, 64},
    // the window's icon and the small desktop sizes
    {"icon.png", 32, 32, 32, 32},
    {"icon-small.png", 16, 16, 16, 16},
    {"pause.png", 64, 56, 64, 56},
    // boss portraits
    {"tp_b1_de.png", 128, 48, 128, 48},
    {"tp_b2_de.png", 128, 48, 128, 48},
    {"tp_b3_de.png", 128, 48, 128, 48},
    {"tp_b4_de1.png", 128, 48, 128, 48},
    {"tp_b4_de2.png", 128, 48, 128, 48},
    {"tp_b5_de.png", 128, 48, 128, 48},
    {"tp_b6_de1.png", 128, 48, 128, 48},
    {"tp_b6_de2.png", 128, 48, 128, 48},
    {"tp_b1_op.png", 128, 48, 128, 48},
    {"tp_b2_op.png", 128, 48, 128, 48},
    {"tp_b3_op.png", 128, 48, 128, 48},
    {"tp_b4_op.png", 128, 48, 128, 48},
    {"tp_b5_op.png", 128, 48, 128, 48},
    {"tp_b6_op.png", 128, 48, 128, 48},
    {"tp_b1_sk.png", 128, 48, 128, 48},
    {"tp_b3_sk1.png", 128, 48, 128, 48},
    {"tp_b3_sk2.png", 128, 48, 128, 48},
    {"tp_b5_sk1.png", 128, 48, 128, 48},
    {"tp_b5_sk2.png", 128, 48, 128, 48},
    {"tp_b5_sk3.png", 128, 48, 128, 48},
    {"tp_b6_sk1.png", 128, 48, 128, 48},
    {"tp_b6_sk2.png", 128, 48, 128, 48},
    {"tp_b6_sk3.png", 128, 48, 128, 48},
    {"tp_b6_sk4.png", 128, 48, 128, 48},
    {"tp_b6_sk5.png", 128, 48, 128, 48},
    // text labels and menu items: one row of 8x8 font cells; the width is what they say, plus
    // the lead-in of the two status-panel labels that line up under LIFE
    {"st.png", 40, 8, 8, 8},
    {"score.png", 56, 8, 8, 8},
    {"hi-score.png", 64, 8, 8, 8},
    {"enemy.png", 56, 8, 8, 8},
    {"clear.png", 40, 8, 8, 8},
    {"speedbonus.png", 88, 8, 8, 8},
    {"avobonus.png", 88, 8, 8, 8},
    {"livebonus.png", 88, 8, 8, 8},
    {"finalresult.png", 96, 8, 8, 8},
    {"totaltime.png", 80, 8, 8, 8},
    {"totaldc.png", 96, 8, 8, 8},
    {"gamestart.png", 80, 8, 8, 8},
    {"practice.png", 64, 8, 8, 8},
    {"replay.png", 48, 8, 8, 8},
    {"bossrush.png", 72, 8, 8, 8},
    {"keyconfig.png", 80, 8, 8, 8},
    {"gameover.png", 72, 8, 8, 8},
    {"continue.png", 64, 8, 8, 8},
    {"saverep.png", 88, 8, 8, 8},
    {"giveup.png", 56, 8, 8, 8},
    {"end.png", 24, 8, 8, 8},
    {"options.png", 56, 8, 8, 8},
    {"quit.png", 32, 8, 8, 8},
    {"optwindow.png", 48, 8, 8, 8},
    {"optdisplay.png", 56, 8, 8, 8},
    {"optmusic.png", 40, 8, 8, 8},
    {"opteffects.png", 56, 8, 8, 8},
    {"optfocus.png", 88, 8, 8, 8},
    {"optback.png", 32, 8, 8, 8},
    {"optfull.png", 32, 8, 8, 8},
    {"opton.png", 16, 8, 8, 8},
    {"optoff.png", 24, 8, 8, 8},
    {"cursor.png", 12, 8, 12, 8},
}};

struct PngHeader {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The signature and the IHDR chunk: the first 29 bytes of every PNG file.
PngHeader ReadHeader(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t b[29] = {};
    PngHeader h;
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return h;
    static constexpr uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (b[i] != sig[i]) return h;
    if (Be32(b + 8) != 13 || std::string(reinterpret_cast<char*>(b + 12), 4) != "IHDR") return h;
    h.width = Be32(b + 16);
    h.height = Be32(b + 20);
    h.bitDepth = b[24];
    h.colourType = b[25];
    h.ok = true;
    return h;
}

// Runs the picture build; returns the exit status and what it printed.
int RunSprites(const fs::path& assets, const fs::path& out, std::string& output) {
    return testsupport::RunCommand("'" + Contentc.string() + "' sprites '" + assets.string() +
                                       "' '" + out.string() + "'",
                                   &output);
}

TEST(ContentPictures, EveryPictureHasItsSizeAndCellGrid) {
    for (const Picture& p : Pictures) {
        SCOPED_TRACE(p.file);
        fs::path file = GameDir / "media" / p.file;
        ASSERT_TRUE(fs::exists(file));
        PngHeader h = ReadHeader(file);
        ASSERT_TRUE(h.ok) << "not a PNG file";
        EXPECT_EQ(h.width, uint32_t(p.width));
        EXPECT_EQ(h.height, uint32_t(p.height));
        EXPECT_EQ(p.width % p.cellW, 0);
        EXPECT_EQ(p.height % p.cellH, 0);
        // 8-bit truecolour, so the colour key (255, 0, 255) is an exact value
        EXPECT_EQ(h.bitDepth, 8);
        EXPECT_EQ(h.colourType, 2);
    }
}

TEST(ContentPictures, LabelsFitTheScreenPositionsTheyAreDrawnAt) {
    // (label, x it is drawn at, first x that something else takes on its row)
    struct Fit {
        const char* file;
        int x, limit;
    };
    const Fit fits[] = {
        {"st.png", 132, 180},        // stage card: the stage digit
        {"st.png", 112, 160},        // stage result: the stage digit
        {"score.png", 0, 56},        // score digits, last at 104
        {"score.png", 136, 192},     // during a boss fight, digits last at 240
        {"hi-score.png", 144, 216},  // high-score digits, last at 264
        {"enemy.png", 0, 64},        // boss gauge from x 64
        {"speedbonus.png", 80, 176}, // six digits, last at 224
        {"avobonus.png", 80, 176},   //
        {"livebonus.png", 80, 176},  //
        {"totaltime.png", 68, 180},  // hours, last at 196
        {"totaldc.png", 68, 212},    // four digits, last at 244
        {"continue.png", 68, 212},   //
        {"gamestart.png", 120, 320}, //
        {"cursor.png", 104, 120},    // the items start 16 pixels to the right
        {"cursor.png", 96, 112},     // save-replay menu
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.file);
        PngHeader h = ReadHeader(GameDir / "media" / f.file);
        ASSERT_TRUE(h.ok);
        EXPECT_LE(f.x + int(h.width), f.limit);
    }
}

TEST(ContentPictures, BuildIsRepeatableByteForByte) {
    ASSERT_TRUE(fs::exists(Contentc)) << Contentc;
    ScratchDir a("content-a"), b("content-b");
    std::string out;
    ASSERT_EQ(RunSprites(SourceDir / "assets", a.path, out), 0) << out;
    ASSERT_EQ(RunSprites(SourceDir / "assets", b.path, out), 0) << out;
    size_t files = 0;
    for (auto& e : fs::directory_iterator(a.path / "media")) {
        SCOPED_TRACE(e.path().filename().string());
        std::vector<uint8_t> first = ReadBytes(e.path());
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, ReadBytes(b.path / "media" / e.path().filename()));
        // and the game folder holds the same build of the same sources
        EXPECT_EQ(first, ReadBytes(GameDir / "media" / e.path().filename()));
        ++files;
    }
    EXPECT_EQ(files, Pictures.size()); // nothing more, nothing less
}

// A skyline drawn into a cell narrower than some of its towers (the fuzzer found a tower exactly
// as wide as the cell dividing by zero) still builds its picture.
TEST(ContentPictures, TowersWiderThanTheirCellStillBuild) {
    ASSERT_TRUE(fs::exists(Contentc)) << Contentc;
    ScratchDir assets("content-towers"), out("content-towers-out");
    fs::create_directories(assets.path / "sprites");
    for (const char* f : {"palette.txt", "font.txt"})
        fs::copy_file(SourceDir / "assets" / "sprites" / f, assets.path / "sprites" / f);
    // 16 wide: of 64 towers of 10..25 pixels some are exactly 16, some wider
    std::ofstream(assets.path / "sprites" / "towers.spr")
        << ":sheet x.png 16 16\n:cell 0\n:gen towers 7 64 12 k a\n";
    std::string msg;
    EXPECT_EQ(RunSprites(assets.path, out.path, msg), 0) << msg;
    EXPECT_TRUE(fs::exists(out.path / "media" / "x.png"));
}

TEST(ContentPictures, BrokenSourcesAreRefusedWithFileAndLine) {
    ASSERT_TRUE(fs::exists(Contentc)) << Contentc;
    struct Case {
        const char* source;
        const char* expect; // part of the message
    };
    const Case cases[] = {
        {":sheet x.png 16 16\n:cell 0\nkk\nkZ\n", "bad.spr:4"},        // a key not in the palette
        {":cell 0\nkk\n", "bad.spr:1"},                                // no sheet yet
        {":sheet x.png 20 16 16 16\n", "bad.spr:1"},                   // not a whole grid
        {":sheet x.png 16 16\n:cell 1\n", "bad.spr:2"},                // a cell outside the sheet
        {":sheet x.png 16 16\n:gen nosuch 1\n", "unknown generator"},  //
        {":sheet x.png 16 16\n:sheet x.png 16 16\n", "defined twice"}, //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ScratchDir assets("content-bad"), out("content-out");
        fs::create_directories(assets.path / "sprites");
        fs::copy_file(SourceDir / "assets" / "sprites" / "palette.txt",
                      assets.path / "sprites" / "palette.txt");
        fs::copy_file(SourceDir / "assets" / "sprites" / "font.txt",
                      assets.path / "sprites" / "font.txt");
        std::ofstream(assets.path / "sprites" / "bad.spr") << c.source;
        std::string msg;
        EXPECT_NE(RunSprites(assets.path, out.path, msg), 0);
        EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        EXPECT_FALSE(fs::exists(out.path / "media" / "x.png"));
    }
}

// Generators pick places by dividing by the area's width and the sizes they are given: stars
// and spikes in an area of no width, and heights past any sheet, once divided by zero or
// overflowed. Each must build (drawing what fits), never crash the compiler.
TEST(ContentPictures, GeneratorsBuildInDegenerateAreas) {
    ASSERT_TRUE(fs::exists(Contentc)) << Contentc;
    const std::string empty = ":area 0 0 0 32\n";
    const std::string cases[] = {
        empty + ":gen stars 1 9 0 30 y w\n",
        empty + ":gen spikes 1 9 1 20 k l\n",
        empty + ":gen towers 1 9 30 k y\n:gen trees 1 9 30 4 12 k\n:gen clouds 1 9 0 30 k l w\n",
        ":gen trees 1 3 30 2147483647 2147483647 k\n:gen trees 1 3 30 -5 -9 k\n",
        ":gen spikes 1 3 0 2147483647 k\n",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        ScratchDir assets("content-gen"), out("content-gen-out");
        fs::create_directories(assets.path / "sprites");
        for (const char* f : {"palette.txt", "font.txt"})
            fs::copy_file(SourceDir / "assets" / "sprites" / f, assets.path / "sprites" / f);
        std::ofstream(assets.path / "sprites" / "gen.spr") << ":sheet x.png 32 32\n" + body;
        std::string msg;
        EXPECT_EQ(RunSprites(assets.path, out.path, msg), 0) << msg;
        EXPECT_TRUE(fs::exists(out.path / "media" / "x.png"));
    }
}

} // namespace
