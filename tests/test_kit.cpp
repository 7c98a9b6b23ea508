// The game kit in its headless backend: data files, the generator, the framebuffer, the pad
// script and virtual clock, and virtual sound playback.
#include "platform/kit.h"
#include "platform/kit_internal.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using testsupport::WriteText;

// A fresh temporary folder as the working directory, and a clean headless kit.
class KitTest : public ::testing::Test {
  protected:
    // The folder comes first because the tests name their files by relative path, and a failed
    // folder must stop the test before it writes elsewhere. The default config set here has no pad
    // script and no shots. A test that needs those calls UseHeadless again with its own config.
    void SetUp() override {
        folder_.emplace("kit");
        ASSERT_FALSE(folder_->Path().empty());
        HeadlessConfig config;
        ASSERT_TRUE(UseHeadless(config));
        ResetKitForTests();
    }
    // GoogleTest calls this even when an assertion in SetUp or in the test body has failed, so it
    // cannot assume that the test got far. The kit is ended and reset while its working folder
    // still exists, and the folder goes last.
    void TearDown() override {
        EndKit();
        ResetKitForTests();
        folder_.reset();
    }

    // Optional, so that the folder is made in SetUp and removed at a chosen point of TearDown,
    // after the kit has ended, instead of with the fixture's own construction and destruction.
    std::optional<testsupport::TempFolder> folder_;
};

// ---- Data files ----

std::vector<std::string> ReadAll(const char* path, int size, int* endResult = nullptr) {
    std::vector<std::string> lines;
    int file = OpenDataFile(path);
    EXPECT_NE(file, 0);
    // The buffer is eight bytes longer than the size ReadLine is told, and is filled with 'Z'.
    // After each call the eight extra bytes must still be 'Z', which catches a terminator or a
    // piece written past the end.
    std::vector<char> buffer(static_cast<size_t>(size) + 8, 'Z');
    // The count bounds the loop if ReadLine should never report an end. In that case endResult
    // keeps the caller's value, 0 in the split test, and its check for -1 fails instead of the
    // test hanging.
    for (int guard = 0; guard < 100000; ++guard) {
        int result = ReadLine(buffer.data(), size, file);
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], 'Z') << "ReadLine wrote past its buffer";
        }
        // The buffer of the call that reports the end is not collected. A last line without CR LF
        // must therefore come back with result 0 first, and the end with the call after it.
        if (result != 0) {
            if (endResult != nullptr) *endResult = result;
            break;
        }
        lines.emplace_back(buffer.data());
    }
    CloseDataFile(file);
    return lines;
}

// size is the whole buffer with room for the terminator, so a size of 4 gives pieces of at most
// three characters. lines holds what successive ReadLine calls must return before the end.
struct LineCase {
    const char* name;
    std::string content;
    int size;
    std::vector<std::string> lines;
};

TEST_F(KitTest, ReadLineSplitsOnCrLfOnly) {
    const std::vector<LineCase> cases = {
        {"crlf", "a,b\r\nc\r\n", 100, {"a,b", "c"}},
        {"lone lf stays in the line", "one\ntwo\r\nthree", 100, {"one\ntwo", "three"}},
        {"lone cr stays in the line", "x\ry\r\n", 100, {"x\ry"}},
        {"empty lines", "\r\n\r\na\r\n", 100, {"", "", "a"}},
        {"last line without crlf", "a\r\nlast", 100, {"a", "last"}},
        {"empty file", "", 100, {}},
        {"long line in pieces", "abcdefg\r\nhi", 4, {"abc", "def", "g", "hi"}},
        {"piece ending at the crlf", "abc\r\nd", 4, {"abc", "d"}},
        {"cr at a piece boundary", "abc\rdef\r\n", 4, {"abc", "\rde", "f"}},
        {"buffer of one byte", "\r\n", 1, {""}},
    };
    // Two rows worth tracing have size 4. "abc\r\nd" fills the piece exactly, and the CR LF after
    // it must be swallowed without giving an empty line. In "abc\rdef\r\n" the CR after the first
    // piece has no LF behind it, so it begins the next piece: "abc", "\rde", "f". The one-byte
    // buffer holds just a terminator, yet an empty line still gets through it.
    for (const LineCase& c : cases) {
        WriteText("case.txt", c.content);
        int end = 0;
        EXPECT_EQ(ReadAll("case.txt", c.size, &end), c.lines) << c.name;
        EXPECT_EQ(end, -1) << c.name;
    }
}

TEST_F(KitTest, ReadLineCrossesItsInternalBufferAndKeepsReturningEnd) {
    // The CR LF straddles the reader's 4096-byte buffer.
    std::string first(4095, 'q');
    // With 4095 letters in front, the CR is the last byte of the first block and the LF the first
    // byte of the second. This line starts at offset 4097 and its 9000 letters run over two more
    // block boundaries, so it has to be put together from three blocks.
    std::string second(9000, 'r');
    WriteText("big.txt", first + "\r\n" + second + "\r\n");
    EXPECT_EQ(ReadAll("big.txt", 20000), (std::vector<std::string>{first, second}));

    // The file is opened again to call ReadLine by hand, since ReadAll stops at the first end. The
    // buffer of 16000 holds either line in one piece, so exactly two calls succeed and the end
    // must then repeat.
    int file = OpenDataFile("big.txt");
    char buffer[16000];
    EXPECT_EQ(ReadLine(buffer, sizeof buffer, file), 0);
    EXPECT_EQ(ReadLine(buffer, sizeof buffer, file), 0);
    EXPECT_EQ(ReadLine(buffer, sizeof buffer, file), -1);
    EXPECT_EQ(ReadLine(buffer, sizeof buffer, file), -1);
    CloseDataFile(file);
    EXPECT_EQ(ReadLine(buffer, sizeof buffer, file), -1) << "a closed file reads as ended";
}

TEST_F(KitTest, OpenDataFileTakesGamePathsAndFailsWithZero) {
    ASSERT_EQ(mkdir("data", 0755), 0);
    WriteText("data/t.csv", "1\r\n");
    EXPECT_EQ(ReadAll("data\\t.csv", 10), std::vector<std::string>{"1"});
    EXPECT_EQ(OpenDataFile("data\\missing.csv"), 0);
    EXPECT_EQ(OpenDataFile(nullptr), 0);

    // Eight bytes hold seven characters and the terminator, so the converted path is cut to
    // "data/ma". The result must be terminated even when it does not fit.
    char native[8];
    NativePath("data\\map1-1.csv", native, sizeof native);
    EXPECT_STREQ(native, "data/ma");

    // The table of open files is fixed; closing frees a slot.
    std::vector<int> open;
    // Opens the same file until the table is full and OpenDataFile answers 0. The limit of 1000
    // ends the loop if the table were not fixed. With the table full, the slot closed below is the
    // one free slot, so the next open must return the same number.
    for (int id = OpenDataFile("data/t.csv"); id != 0; id = OpenDataFile("data/t.csv")) {
        EXPECT_GT(id, 0);
        open.push_back(id);
        ASSERT_LT(open.size(), 1000u);
    }
    EXPECT_GE(open.size(), 8u);
    CloseDataFile(open.back());
    EXPECT_EQ(OpenDataFile("data/t.csv"), open.back());
}

// ---- Random numbers ----

// The 1998 reference seeding, written out here independently of the kit.
std::mt19937 ReferenceGenerator(uint32_t seed) {
    // The generator is set up through its text form, because std::mt19937's own seeding
    // constructor fills the state by another formula. The words are written one after the other,
    // separated by spaces, and read back with the stream operator.
    std::ostringstream state;
    for (int i = 0; i < 624; ++i) {
        // A word takes its high half from the top 16 bits of the current seed and its low half
        // from the top 16 bits of the next one, so the seed moves two steps a word. With seed 1
        // the high half is 0, the next seed is 69070 (0x10DCE), and the first word is 1.
        uint32_t word = seed & 0xffff0000u;
        seed = 69069u * seed + 1u;
        word |= (seed & 0xffff0000u) >> 16;
        seed = 69069u * seed + 1u;
        state << word << ' ';
    }
    // libstdc++ reads a position after the 624 words. 624 means that the whole block is used up,
    // so the first draw mixes a new block instead of handing out the raw seed words.
    state << 624;
    std::mt19937 generator;
    std::istringstream in(state.str());
    in >> generator;
    return generator;
}

TEST_F(KitTest, RandomIsMt19937WithThe1998Seeding) {
    const int maxima[] = {INT_MAX, 0, 1, 5, 99, 1000000, INT_MAX - 1};
    for (uint32_t seed : {0u, 1u, 4357u, 123456789u, 0xffffffffu}) {
        SeedRandom(seed);
        std::mt19937 reference = ReferenceGenerator(seed);
        for (int i = 0; i < 2000; ++i) {
            uint64_t u = reference();
            int max = maxima[i % 7];
            // The draw is scaled by taking the high 32 bits of a 64-bit product. For max 5, a draw
            // of 0x80000000 gives 2^31 * 6 / 2^32 = 3. max is widened before the 1 is added, since
            // INT_MAX + 1 would overflow an int. For INT_MAX the result is simply the draw shifted
            // right by one.
            int expected = static_cast<int>((u * (static_cast<uint64_t>(max) + 1)) >> 32);
            ASSERT_EQ(Random(max), expected) << "seed " << seed << " draw " << i;
        }
    }
}

TEST_F(KitTest, RandomStaysInRangeAndSpreadsEvenly) {
    // A fixed seed makes the counts below the same in each run, so the tolerance cannot fail by
    // chance. 60000 draws over six values make 10000 expected for each.
    SeedRandom(42);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(Random(0), 0);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) {
        int r = Random(5);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 5);
        ++counts[r];
    }
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
    // A generator with too few bits, or a sum that overflows near INT_MAX, would stay in the lower
    // half of the range or go negative. One draw out of 100 above the middle is enough here.
    bool highHalf = false;
    for (int i = 0; i < 100; ++i) {
        int r = Random(INT_MAX - 1);
        ASSERT_GE(r, 0);
        highHalf = highHalf || r > INT_MAX / 2;
    }
    EXPECT_TRUE(highHalf);
}

TEST_F(KitTest, SaveAndRestoreRandomRepeatTheSequence) {
    SeedRandom(7);
    for (int i = 0; i < 700; ++i) Random(10); // past one regeneration of the state
    // After 700 draws the generator stands 76 words into its second block, so the snapshot has to
    // carry the position as well as the words. The 1000 draws that follow pass into further
    // blocks, which shows that the restored words are complete too.
    RandomSnapshot snapshot;
    SaveRandom(snapshot);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) first.push_back(Random(1000));
    RestoreRandom(snapshot);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(Random(1000), first[i]);
}

// ---- Pictures and the framebuffer ----

constexpr uint32_t Magenta = 0xff00ff;
// One bit above the 24-bit colour range, so it cannot be mistaken for a picture colour. Its low 24
// bits are 0, and WritePng therefore stores such a pixel as black with alpha 0.
constexpr uint32_t Clear = 0x1000000; // alpha 0 in the fixtures below

// Writes an RGBA PNG; Clear marks a fully transparent pixel.
void WritePng(const char* path, int width, int height, const std::vector<uint32_t>& pixels) {
    FILE* f = std::fopen(path, "wb");
    // In a helper, a failed ASSERT leaves just the helper. The calling test runs on and meets the
    // trouble again when it loads the picture.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            row[x * 4] = static_cast<uint8_t>(p >> 16);
            row[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(p);
            row[x * 4 + 3] = p == Clear ? 0 : 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Reads one pixel as 0xRRGGBB. The coordinates are not checked, so callers must stay within 0 to
// ScreenWidth - 1 and 0 to ScreenHeight - 1.
uint32_t At(int x, int y) {
    return FramePixels()[y * ScreenWidth + x];
}

// Goes through DrawFilledBox and so obeys the current blend mode. Under BlendMultiply it would
// scale the old frame instead of replacing it, so tests return to BlendNone before they fill.
void FillScreen(uint32_t colour) {
    DrawFilledBox(0, 0, ScreenWidth, ScreenHeight, colour, 1);
}

// A 4 x 2 picture: row 0 = red, magenta, green, clear; row 1 = blue, white, grey, yellow.
int LoadSample() {
    WritePng("sample.png", 4, 2,
             {0xff0000, Magenta, 0x00ff00, Clear, 0x0000ff, 0xffffff, 0x808080, 0xffff00});
    return LoadImage("sample.png");
}

TEST_F(KitTest, DrawImageKeysOutMagentaAndClearPixelsOnlyWhenTransparent) {
    int h = LoadSample();
    ASSERT_GE(h, 0);
    int w = 0, ht = 0;
    EXPECT_EQ(ImageSize(h, &w, &ht), 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(ht, 2);

    // The background is neither black nor a colour of the sample. A skipped pixel can thus be told
    // from one painted black or painted magenta.
    FillScreen(0x123456);
    DrawImage(10, 20, h, 1);
    EXPECT_EQ(At(10, 20), 0xff0000u);
    EXPECT_EQ(At(11, 20), 0x123456u) << "magenta is skipped";
    EXPECT_EQ(At(12, 20), 0x00ff00u);
    EXPECT_EQ(At(13, 20), 0x123456u) << "alpha 0 is skipped";
    EXPECT_EQ(At(14, 20), 0x123456u) << "nothing right of the picture";
    EXPECT_EQ(At(13, 21), 0xffff00u);

    DrawImage(10, 20, h, 0);
    EXPECT_EQ(At(11, 20), Magenta) << "drawn as a colour without transparency";
}

TEST_F(KitTest, DrawImageMirroredFlipsOverTheSameRectangle) {
    int h = LoadSample();
    FillScreen(0);
    // Screen column 100 + i shows source column 3 - i: red from column 0 lands at 103 and the
    // clear pixel from column 3 at 100. Columns 99 and 104 show that the rectangle itself does not
    // move.
    DrawImageMirrored(100, 50, h, 1);
    EXPECT_EQ(At(100, 50), 0u) << "the clear pixel lands first and is skipped";
    EXPECT_EQ(At(101, 50), 0x00ff00u);
    EXPECT_EQ(At(102, 50), 0u);
    EXPECT_EQ(At(103, 50), 0xff0000u);
    EXPECT_EQ(At(100, 51), 0xffff00u);
    EXPECT_EQ(At(103, 51), 0x0000ffu);
    EXPECT_EQ(At(99, 50), 0u);
    EXPECT_EQ(At(104, 50), 0u);
}

TEST_F(KitTest, DrawImageClipsAtEveryEdge) {
    int h = LoadSample();
    FillScreen(0);
    // At -2, -1 the first two columns and the first row are cut off, which leaves grey at 0,0 and
    // yellow at 1,0. The mirrored draw at -3 covers columns -3 to 0, so just its last column is
    // seen.
    DrawImage(-2, -1, h, 0);   // top-left: only green/grey... row 1 columns 2, 3
    DrawImage(318, 238, h, 0); // bottom-right: row 0 and 1, columns 0, 1
    DrawImageMirrored(-3, 100, h, 0);
    EXPECT_EQ(At(0, 0), 0x808080u);
    EXPECT_EQ(At(1, 0), 0xffff00u);
    EXPECT_EQ(At(318, 238), 0xff0000u);
    EXPECT_EQ(At(319, 239), 0xffffffu);
    EXPECT_EQ(At(0, 100), 0xff0000u) << "mirrored: the rightmost visible column is source 0";
    EXPECT_EQ(At(1, 100), 0u);

    std::vector<uint32_t> before(FramePixels(), FramePixels() + ScreenWidth * ScreenHeight);
    // The first four positions put the 4 x 2 picture exactly beside an edge, where a comparison
    // wrong by one would paint a row or column. The last two lie far outside, where an unchecked
    // offset would leave the frame.
    const int offScreen[][2] = {{-4, 0}, {320, 0}, {0, -2}, {0, 240}, {-1000, -1000}, {5000, 5}};
    for (const auto& p : offScreen) {
        DrawImage(p[0], p[1], h, 0);
        DrawImageMirrored(p[0], p[1], h, 1);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), FramePixels()));
}

// Every way of drawing a cell, at positions that clip it on each side, against a pixel-by-pixel
// model: the row copies (opaque cells, keyed rows, mirrored rows) must agree with it exactly,
// whatever the width left after clipping.
TEST_F(KitTest, EveryDrawMatchesAPixelByPixelModel) {
    // 7 x 5 with scattered key pixels (one row all key, one row none), and a 9 x 3 strip of
    // three opaque 3 x 3 cells.
    std::vector<uint32_t> keyed(7 * 5);
    for (int i = 0; i < 7 * 5; ++i) {
        const int row = i / 7;
        // Row 1 is all key and row 3 has none. In the other rows a pixel is a key when i is a
        // multiple of 3. Keys alternate between magenta and alpha 0. The remaining colours are
        // multiples of 0x010203 from 1 to 35, so they are never black, and black in the model can
        // stand for alpha 0 alone.
        bool key = row == 1 || (row != 3 && (i * 5) % 3 == 0);
        keyed[static_cast<size_t>(i)] = key ? (i % 2 == 0 ? Magenta : Clear) : 0x010203u * (i + 1);
    }
    WritePng("keyed.png", 7, 5, keyed);
    std::vector<uint32_t> strip(9 * 3);
    // The multiples run from 7 to 33, so no pixel is black or magenta and the cells are fully
    // opaque. Neighbouring pixels differ, which shows a copy that starts one column off.
    for (int i = 0; i < 9 * 3; ++i) strip[static_cast<size_t>(i)] = 0x030201u * (i + 7);
    WritePng("strip.png", 9, 3, strip);
    const int keyedHandle = LoadImage("keyed.png");
    int cells[3];
    ASSERT_EQ(LoadImageStrip("strip.png", 3, 3, 1, 3, 3, cells), 0);
    ASSERT_GE(keyedHandle, 0);

    // stride is the width of the whole picture and left the column where the cell begins. For the
    // middle strip cell, row 1 and column 2 are found at 1 * 9 + 3 + 2 = 14.
    struct Source {
        int handle;
        const std::vector<uint32_t>* pixels;
        int stride, left, width, height;
    };
    const Source sources[] = {{keyedHandle, &keyed, 7, 0, 7, 5}, {cells[1], &strip, 9, 3, 3, 3}};
    // The model starts as a copy of the frame and is never reset, so it gathers the same draws in
    // the same order as the frame does. Comparing after each draw names the first one that
    // differs.
    std::vector<uint32_t> model(FramePixels(), FramePixels() + ScreenWidth * ScreenHeight);
    // Chosen for both widths. For the picture of 7 columns, -6 leaves one column, 313 fits
    // exactly, 314 loses one, 319 leaves one, and -8 and 320 leave none. For the 3-column cell, -3
    // is the position that just misses the screen and 317 the last that fits.
    const int xs[] = {-8, -6, -3, -1, 0, 1, 150, 313, 314, 317, 319, 320};
    const int ys[] = {-5, -2, 0, 100, 236, 239, 240};
    int n = 0;
    for (const Source& s : sources) {
        for (int x : xs) {
            for (int y : ys) {
                // The four ways are the pairs of two switches: the upper bit chooses mirroring,
                // the lower one transparency. Way 3, for example, is mirrored with the key
                // skipped.
                for (int way = 0; way < 4; ++way) {
                    const bool mirrored = way >= 2;
                    const int transparent = way % 2;
                    if (mirrored) {
                        DrawImageMirrored(x, y, s.handle, transparent);
                    } else {
                        DrawImage(x, y, s.handle, transparent);
                    }
                    for (int cy = 0; cy < s.height; ++cy) {
                        for (int cx = 0; cx < s.width; ++cx) {
                            const int sx = x + cx, sy = y + cy;
                            if (sx < 0 || sx >= ScreenWidth || sy < 0 || sy >= ScreenHeight)
                                continue;
                            const int col = mirrored ? s.width - 1 - cx : cx;
                            uint32_t p =
                                (*s.pixels)[static_cast<size_t>(cy * s.stride + s.left + col)];
                            if (p == Clear) p = 0; // alpha 0 keeps the colour it had: black
                            if (transparent != 0 && (p == Magenta || p == 0)) continue;
                            model[static_cast<size_t>(sy * ScreenWidth + sx)] = p;
                        }
                    }
                    ++n;
                    ASSERT_TRUE(std::equal(model.begin(), model.end(), FramePixels()))
                        << "draw " << n << " at " << x << "," << y << " way " << way;
                }
            }
        }
    }
}

// ClearScreen leaves the frame black wherever the next pictures do not paint; only a picture
// that covers the whole screen without a see-through pixel may stand in for it.
TEST_F(KitTest, TheClearShowsWhereverTheFrameIsNotCovered) {
    std::vector<uint32_t> full(ScreenWidth * ScreenHeight, 0x405060);
    WritePng("full.png", ScreenWidth, ScreenHeight, full);
    // The hole is at column 9 of row 7, the pixel that the see-through and plain cases look at.
    // The rest of the picture is opaque, so a check of size alone would wrongly let it replace the
    // clear.
    full[static_cast<size_t>(7 * ScreenWidth + 9)] = Magenta;
    WritePng("holed.png", ScreenWidth, ScreenHeight, full);
    const int opaque = LoadImage("full.png");
    const int holed = LoadImage("holed.png");
    ASSERT_GE(opaque, 0);
    ASSERT_GE(holed, 0);

    struct Case {
        const char* name;
        void (*draw)(int opaque, int holed);
        int x, y;          // a pixel to look at
        uint32_t expected; // after the draw over a frame left white
    };
    const Case cases[] = {
        {"nothing drawn", [](int, int) {}, 5, 5, 0},
        {"a box", [](int, int) { DrawFilledBox(0, 0, 4, 4, 0x0000ff, 1); }, 5, 5, 0},
        {"text", [](int, int) { DrawText(0, 0, "A", 0xffffff); }, 319, 239, 0},
        {"the opaque picture keyed", [](int o, int) { DrawImage(0, 0, o, 1); }, 9, 7, 0x405060},
        {"mirrored", [](int o, int) { DrawImageMirrored(0, 0, o, 1); }, 319, 239, 0x405060},
        {"a key pixel is seen through", [](int, int h) { DrawImage(0, 0, h, 1); }, 9, 7, 0},
        {"drawn plainly, the key pixel is a colour", [](int, int h) { DrawImage(0, 0, h, 0); }, 9,
         7, Magenta},
        {"shaken down a row", [](int o, int) { DrawImage(0, 1, o, 1); }, 100, 0, 0},
        {"shaken left", [](int o, int) { DrawImage(-1, 0, o, 1); }, 319, 100, 0},
        {"multiplied over black",
         [](int o, int) {
             // Black times the picture stays black. If this full-screen draw were taken as a
             // reason to skip the clear, the white left underneath would turn into the picture's
             // own colour, 0x405060.
             SetBlend(BlendMultiply, 255);
             DrawImage(0, 0, o, 1);
             SetBlend(BlendNone, 0);
         },
         50, 50, 0},
    };
    for (const Case& c : cases) {
        // White is what an earlier frame left behind. A pixel where the clear was put off and then
        // forgotten reads as white, which no case expects.
        FillScreen(0xffffff);
        ClearScreen();
        c.draw(opaque, holed);
        EXPECT_EQ(At(c.x, c.y), c.expected) << c.name;
    }
    // The shot of a pass reads the frame too.
    FillScreen(0xffffff);
    ClearScreen();
    ASSERT_TRUE(WriteFramePng("cleared.png"));
    const int shot = LoadImage("cleared.png");
    // Paints the frame first, so that the black read at the end must come from the saved file and
    // not from the cleared frame.
    DrawImage(0, 0, opaque, 0);
    DrawImage(0, 0, shot, 0);
    EXPECT_EQ(At(160, 120), 0u);
}

TEST_F(KitTest, InvalidHandlesDrawNothing) {
    int h = LoadSample();
    FillScreen(0x010203);
    // -1 is what a failed load returns, and h + 1 is the first number after the newest picture,
    // where a bound wrong by one would show. The others are far out of range on both sides.
    for (int bad : {-1, h + 1, 4095, 100000, INT_MIN}) {
        DrawImage(0, 0, bad, 0);
        DrawImageMirrored(0, 0, bad, 1);
        // The starting value 7 shows that ImageSize sets both sizes to 0 when it fails, instead of
        // leaving the caller's values in place.
        int w = 7, ht = 7;
        EXPECT_EQ(ImageSize(bad, &w, &ht), -1);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(ht, 0);
    }
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) ASSERT_EQ(FramePixels()[i], 0x010203u);
    EXPECT_EQ(LoadImage("media\\missing.png"), -1);
}

TEST_F(KitTest, StripCellsAreNumberedAcrossThenDownAndOutsideCellsAreInvalid) {
    // 3 x 2 cells of 4 x 4, each filled with colour 10 * (index + 1).
    std::vector<uint32_t> pixels(12 * 8);
    for (int y = 0; y < 8; ++y) {
        // For x = 5 and y = 6 the cell is row 1, column 1: 10 * (1 * 3 + 1 + 1) = 50. Each cell
        // has one flat colour, so a corner pixel tells which cell was cut.
        for (int x = 0; x < 12; ++x) pixels[y * 12 + x] = 10u * ((y / 4) * 3 + x / 4 + 1);
    }
    WritePng("strip.png", 12, 8, pixels);
    int handles[10];
    ASSERT_EQ(LoadImageStrip("strip.png", 8, 3, 2, 4, 4, handles), 0);
    FillScreen(0);
    for (int i = 0; i < 6; ++i) {
        ASSERT_GE(handles[i], 0) << i;
        int w = 0, h = 0;
        ImageSize(handles[i], &w, &h);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 4);
        DrawImage(i * 10, 0, handles[i], 0);
        EXPECT_EQ(At(i * 10, 0), 10u * (i + 1)) << "cell " << i;
        EXPECT_EQ(At(i * 10 + 3, 3), 10u * (i + 1)) << "cell " << i;
    }
    EXPECT_EQ(handles[6], -1) << "beyond across x down";
    EXPECT_EQ(handles[7], -1);

    // Cut wider or taller than the picture: the cells outside it get -1.
    ASSERT_EQ(LoadImageStrip("strip.png", 6, 3, 1, 4, 8, handles), 0);
    EXPECT_GE(handles[2], 0);
    EXPECT_EQ(handles[3], -1);
    // Four columns of 4 need 16 pixels but the picture has 12, so cell 3 begins outside it. Such a
    // cell still uses up its number: cell 4 is the first of the second row, and cell 7 falls
    // outside again. The call still reports success.
    ASSERT_EQ(LoadImageStrip("strip.png", 8, 4, 2, 4, 4, handles), 0);
    EXPECT_GE(handles[2], 0);
    EXPECT_EQ(handles[3], -1) << "column 3 lies outside a 12-pixel picture";
    EXPECT_GE(handles[4], 0);
    EXPECT_EQ(handles[7], -1);

    // The value 99 shows that a failed load writes -1 into all ten places, so no old handle stays
    // behind to be drawn.
    for (int& h : handles) h = 99;
    EXPECT_EQ(LoadImageStrip("nothing.png", 10, 5, 2, 4, 4, handles), -1);
    for (int h : handles) EXPECT_EQ(h, -1);
}

TEST_F(KitTest, MultiplyBlendScalesEveryChannel) {
    FillScreen(MakeColor(200, 100, 50));
    SetBlend(BlendMultiply, 255);
    DrawFilledBox(0, 0, 10, 10, MakeColor(128, 255, 0), 1);
    // The blend mode holds until it is set again, so each multiplied draw is followed by a return
    // to plain drawing. Otherwise the next box or fill would be multiplied as well.
    SetBlend(BlendNone, 0);
    EXPECT_EQ(At(0, 0), MakeColor(200 * 128 / 255, 100, 0));
    EXPECT_EQ(At(0, 0), MakeColor(100, 100, 0));
    EXPECT_EQ(At(10, 0), MakeColor(200, 100, 50));
    SetBlend(BlendMultiply, 255);
    DrawFilledBox(10, 0, 11, 1, MakeColor(200, 200, 200), 1);
    SetBlend(BlendNone, 0);
    EXPECT_EQ(At(10, 0), MakeColor(156, 78, 39)) << "200 * 200 / 255 = 156.9 truncates";

    int h = LoadSample();
    SetBlend(BlendMultiply, 255);
    DrawImage(20, 0, h, 1);
    SetBlend(BlendNone, 0);
    EXPECT_EQ(At(20, 0), MakeColor(200, 0, 0));
    EXPECT_EQ(At(21, 0), MakeColor(200, 100, 50)) << "the key is still skipped";
    // Grey 128 over 200, 100, 50 gives 100.4, 50.2 and 25.1, which truncate to 100, 50 and 25.
    // This pixel lies outside the boxes above, so it still had the fill colour.
    EXPECT_EQ(At(22, 1), MakeColor(200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255));

    DrawFilledBox(0, 0, 10, 10, MakeColor(9, 9, 9), 1);
    EXPECT_EQ(At(0, 0), MakeColor(9, 9, 9)) << "plain drawing again";
}

// A multiplied box gives every channel value times the box's channel / 255, truncated, for all
// 256 x 256 pairs: the lost-life flash (channels 0 or 255) and the fades (greys) alike.
TEST_F(KitTest, MultipliedBoxesTruncateEveryChannelProduct) {
    const uint32_t colours[] = {MakeColor(255, 0, 0),     MakeColor(128, 128, 128),
                                MakeColor(1, 254, 200),   MakeColor(0, 0, 0),
                                MakeColor(255, 255, 255), MakeColor(37, 99, 171)};
    for (uint32_t colour : colours) {
        // Every channel value 0..255 in every column, a different mix of them in every row.
        SetBlend(BlendNone, 0);
        for (int y = 0; y < ScreenHeight; ++y) {
            for (int x = 0; x < ScreenWidth; ++x) {
                // The 320 columns are more than 256, so each row takes every channel through all
                // its values. That holds for blue too, since 7 is odd and x * 7 reaches each
                // remainder of 256. The boxes are single pixels because the pattern has no flat
                // areas.
                DrawFilledBox(x, y, x + 1, y + 1,
                              MakeColor(x & 255, (x + y) & 255, (x * 7 + y * 3) & 255), 1);
            }
        }
        SetBlend(BlendMultiply, 255);
        DrawFilledBox(0, 0, ScreenWidth, ScreenHeight, colour, 1);
        SetBlend(BlendNone, 0);
        const uint32_t cr = colour >> 16, cg = (colour >> 8) & 0xff, cb = colour & 0xff;
        for (int y = 0; y < ScreenHeight; ++y) {
            for (int x = 0; x < ScreenWidth; ++x) {
                const uint32_t r = x & 255, g = (x + y) & 255, b = (x * 7 + y * 3) & 255;
                ASSERT_EQ(At(x, y), MakeColor(r * cr / 255, g * cg / 255, b * cb / 255))
                    << std::hex << "colour " << colour << " at " << std::dec << x << "," << y;
            }
        }
    }
}

TEST_F(KitTest, BoxesCoverUpToButNotIncludingTheirRightAndBottomEdges) {
    const uint32_t c = 0xabcdef;
    FillScreen(0);
    DrawFilledBox(2, 3, 6, 7, c, 0);
    EXPECT_EQ(At(2, 3), c);
    EXPECT_EQ(At(5, 3), c);
    EXPECT_EQ(At(2, 6), c);
    EXPECT_EQ(At(5, 6), c);
    EXPECT_EQ(At(3, 4), 0u) << "outline only";
    EXPECT_EQ(At(6, 3), 0u);
    EXPECT_EQ(At(2, 7), 0u);

    DrawFilledBox(10, 10, 14, 12, c, 1);
    int count = 0;
    // Counts over the whole frame, so stray pixels anywhere would show. A 4 x 4 outline has 16 - 4
    // = 12 pixels, and a filled box of 4 x 2 has 8.
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) count += FramePixels()[i] == c;
    EXPECT_EQ(count, 12 + 8) << "outline of 12 pixels plus a 4 x 2 fill";
    EXPECT_EQ(At(13, 11), c);
    EXPECT_EQ(At(14, 11), 0u);

    FillScreen(0);
    DrawFilledBox(-50, -50, 5000, 5000, c, 0); // every edge off-screen: nothing visible
    DrawFilledBox(5, 5, 5, 9, c, 1);           // empty
    DrawFilledBox(9, 9, 3, 3, c, 1);           // inverted
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) ASSERT_EQ(FramePixels()[i], 0u);
    DrawFilledBox(-50, -50, 5000, 5000, c, 1);
    EXPECT_EQ(At(0, 0), c);
    EXPECT_EQ(At(319, 239), c);
    ClearScreen();
    EXPECT_EQ(At(319, 239), 0u);
}

TEST_F(KitTest, FramePngRoundTripsThroughTheLoader) {
    FillScreen(0);
    // The two marks sit in opposite corners and their three channels differ, so a shifted row, a
    // flipped picture or swapped red and blue would be noticed.
    DrawFilledBox(0, 0, 1, 1, 0x010203, 1);
    DrawFilledBox(319, 239, 320, 240, 0xfefdfc, 1);
    ASSERT_TRUE(WriteFramePng("frame.png"));
    EXPECT_FALSE(WriteFramePng("no/such/folder/frame.png"));
    int h = LoadImage("frame.png");
    int w = 0, ht = 0;
    ImageSize(h, &w, &ht);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(ht, 240);
    ClearScreen();
    DrawImage(0, 0, h, 0);
    EXPECT_EQ(At(0, 0), 0x010203u);
    EXPECT_EQ(At(319, 239), 0xfefdfcu);
}

TEST_F(KitTest, TextIsMeasuredAndDrawnWithoutAntiAliasing) {
    ClearScreen();
    int abc = TextWidth("ABC", 3);
    ASSERT_GT(abc, 0) << "a font is installed with the game's packages";
    EXPECT_EQ(TextWidth("ABCDEF", 3), abc) << "only byteCount bytes count";
    EXPECT_GT(TextWidth("tekidata.dat読み込みエラー", -1), TextWidth("tekidata.dat", -1));
    DrawText(100, 100, "ABC", 0xffffff);
    int lit = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            uint32_t p = At(x, y);
            ASSERT_TRUE(p == 0 || p == 0xffffff) << "no blended edge pixels";
            if (p != 0) {
                ++lit;
                EXPECT_GE(x, 100);
                EXPECT_LT(x, 100 + abc + 2);
                EXPECT_GE(y, 100);
                EXPECT_LT(y, 100 + 24);
            }
        }
    }
    EXPECT_GT(lit, 10);
    DrawText(-5, 235, "clipped at the edges", 0xffffff); // must not write outside
}

TEST_F(KitTest, WithoutAnyFontThePixelFontDrawsAndMessagesStayReadable) {
    // The variable is set before CloseFont, because the font is chosen when it is next needed. At
    // the end the same two steps run again with the variable removed, so later tests get the
    // normal font back.
    setenv("GRANDULO_PIXEL_FONT", "1", 1);
    kit::CloseFont(); // the font is looked for again
    ClearScreen();
    // 7 pixels a character; small letters as capitals; anything else as '?'.
    EXPECT_EQ(TextWidth("PAUSE", -1), 35);
    EXPECT_EQ(TextWidth("pause", -1), 35);
    DrawText(10, 10, "Ab", 0xffffff);
    uint32_t* frame = const_cast<uint32_t*>(FramePixels());
    // FramePixels gives a pointer to the live frame, so a drawing has to be copied before the
    // screen is cleared for the next one. The comparisons below also rely on the pointer staying
    // the same from draw to draw.
    std::vector<uint32_t> lower(frame, frame + ScreenWidth * ScreenHeight);
    ClearScreen();
    DrawText(10, 10, "AB", 0xffffff);
    int lit = 0;
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) {
        EXPECT_EQ(frame[i], lower[i]);
        lit += frame[i] != 0;
    }
    EXPECT_GT(lit, 20);
    ClearScreen();
    DrawText(0, 0, "?", 0xffffff);
    std::vector<uint32_t> question(frame, frame + ScreenWidth * ScreenHeight);
    ClearScreen();
    DrawText(0, 0, "\xe3\x81\x82", 0xffffff); // a Japanese letter no message uses
    EXPECT_TRUE(std::equal(question.begin(), question.end(), frame));

    // Every letter of the loaders' messages has its own glyph: none shows as '?'.
    for (const char* message :
         {"tekidata.dat読み込みエラー", "boltdata.dat読み込みエラー", "map.dat読み込みエラー"}) {
        for (const char* p = message; *p != '\0';) {
            // Finds the length of one UTF-8 letter: the bytes after the first have the form
            // 10xxxxxx. A Latin letter gives 1 and a Japanese one here 3. The closing zero does
            // not have that form, so the scan cannot run past the text.
            int length = 1;
            while ((static_cast<unsigned char>(p[length]) & 0xC0) == 0x80) ++length;
            const std::string letter(p, static_cast<size_t>(length));
            p += length;
            SCOPED_TRACE(letter);
            ClearScreen();
            DrawText(0, 0, letter.c_str(), 0xffffff);
            EXPECT_FALSE(std::equal(question.begin(), question.end(), frame));
            EXPECT_GE(TextWidth(letter.c_str(), -1), 7);
        }
    }
    // The seven-column letters keep a column clear of the next.
    EXPECT_EQ(TextWidth("読A", -1), 15);
    unsetenv("GRANDULO_PIXEL_FONT");
    kit::CloseFont();
}

TEST_F(KitTest, NoRasterKeepsHandlesButDrawsNothing) {
    HeadlessConfig config;
    config.noRaster = true;
    ASSERT_TRUE(UseHeadless(config));
    // Without raster the picture is still read for its size and text is still measured, so code
    // that lays things out by these numbers behaves the same. Just the frame stays black.
    int h = LoadSample();
    EXPECT_GE(h, 0);
    int w = 0, ht = 0;
    EXPECT_EQ(ImageSize(h, &w, &ht), 0);
    EXPECT_EQ(w, 4);
    DrawImage(0, 0, h, 0);
    DrawFilledBox(0, 0, 320, 240, 0xffffff, 1);
    DrawText(0, 0, "x", 0xffffff);
    EXPECT_GT(TextWidth("x", 1), 0);
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) ASSERT_EQ(FramePixels()[i], 0u);
}

// ---- Headless passes, pad script, clock and shots ----

TEST_F(KitTest, PadScriptDrivesEachPass) {
    WriteText("pad.txt", "10\n0x20*3\n# a comment line\n\n  esc  \nESC*2\n8 # trailing comment\n"
                         "FFFFFFFF\n");
    HeadlessConfig config;
    config.padPath = "pad.txt";
    config.frames = 12;
    ASSERT_TRUE(UseHeadless(config));
    EXPECT_EQ(ReadPad(), 0) << "before the first pass";
    struct Expect {
        int32_t pad;
        int esc;
    };
    // The blank and comment lines take no pass, so the nine entries up to -1 come from six script
    // lines, and the last three passes have no input left. Escape also sets 0x1000 in the pad, but
    // that does not work backwards: FFFFFFFF contains the bit and the key still reads as up.
    const Expect expected[] = {{0x10, 0},   {0x20, 0},   {0x20, 0},   {0x20, 0},
                               {0x1000, 1}, {0x1000, 1}, {0x1000, 1}, {0x8, 0},
                               {-1, 0},     {0, 0},      {0, 0},      {0, 0}};
    for (const Expect& e : expected) {
        ASSERT_EQ(ProcessWindowMessages(), 0);
        EXPECT_EQ(ReadPad(), e.pad) << "pass " << KitPasses();
        EXPECT_EQ(IsKeyDown(KeyEscape), e.esc) << "pass " << KitPasses();
        EXPECT_EQ(IsKeyDown(2), 0);
    }
    EXPECT_EQ(ProcessWindowMessages(), -1) << "after --frames passes";
    EXPECT_EQ(ProcessWindowMessages(), -1);
    EXPECT_EQ(KitPasses(), 12);
}

TEST_F(KitTest, PadScriptLinesPastTheLastPassAreCheckedButNotKept) {
    // The run's passes read as written, whatever follows them.
    std::string text = "4*2\n";
    // Written out pass by pass, these lines would need some 20 trillion entries, and frames sets
    // no useful limit here. The script must therefore be held in a form that does not grow with
    // the repeat counts, or be cut at some length.
    for (int i = 0; i < 20; ++i) text += "1*999999999999\n";
    WriteText("pad.txt", text);
    HeadlessConfig config;
    config.padPath = "pad.txt";
    config.frames = INT64_MAX;
    ASSERT_TRUE(UseHeadless(config));
    ASSERT_EQ(ProcessWindowMessages(), 0);
    EXPECT_EQ(ReadPad(), 4);
    ASSERT_EQ(ProcessWindowMessages(), 0);
    ASSERT_EQ(ProcessWindowMessages(), 0);
    EXPECT_EQ(ReadPad(), 1);
    // A broken line after the last pass still refuses the script.
    WriteText("pad.txt", "4*5\n1\nzz\n");
    // Three passes are already covered by the first line, which lasts five. The script must be
    // refused all the same for its third line, so the check reads to the end of the file.
    config.frames = 3;
    EXPECT_FALSE(UseHeadless(config));
}

TEST_F(KitTest, BadPadScriptsAreRefused) {
    // In order: not hexadecimal, a count of zero, a missing count, a count that is no number, nine
    // digits where 32 bits hold eight, two values on one line, a negative count, and a prefix with
    // no digits.
    const char* bad[] = {"zz\n",        "10*0\n",  "10*\n",    "10*x\n",
                         "123456789\n", "10 20\n", "esc*-1\n", "0x\n"};
    for (const char* text : bad) {
        WriteText("bad.txt", text);
        HeadlessConfig config;
        config.padPath = "bad.txt";
        EXPECT_FALSE(UseHeadless(config)) << text;
    }
    HeadlessConfig config;
    config.padPath = "missing.txt";
    EXPECT_FALSE(UseHeadless(config));
}

TEST_F(KitTest, VirtualClockAdvancesSixteenPerPassAndSeedsTheGenerator) {
    HeadlessConfig config;
    config.clockStart = 1000;
    ASSERT_TRUE(UseHeadless(config));
    ASSERT_EQ(StartKit(), 0);
    std::mt19937 reference = ReferenceGenerator(1000);
    EXPECT_EQ(Random(INT_MAX), static_cast<int>(reference() >> 1)) << "seeded from clockStart";
    EXPECT_EQ(NowMs(), 1000);
    // The first pass leaves the clock at its start, so pass n runs at clockStart + 16 * (n - 1).
    // The twelve passes of this part end at 1000 + 176 = 1176.
    ProcessWindowMessages();
    EXPECT_EQ(NowMs(), 1000);
    ProcessWindowMessages();
    EXPECT_EQ(NowMs(), 1016);
    for (int i = 0; i < 10; ++i) ProcessWindowMessages();
    EXPECT_EQ(NowMs(), 1000 + 16 * 11);
    EXPECT_EQ(NowUs(), int64_t{1000 + 16 * 11} * 1000);
    SleepMs(5000);
    SleepUntilUs(NowUs() + 5000000);
    EXPECT_EQ(NowMs(), 1000 + 16 * 11) << "sleeping takes no virtual time";
    EndKit();

    // Sixteen below 2^31, so the second pass reaches 0x80000000. NowMs keeps the low 31 bits and
    // reads 0, while NowUs goes on counting.
    config.clockStart = 0x7ffffff0;
    ASSERT_TRUE(UseHeadless(config));
    ProcessWindowMessages();
    ProcessWindowMessages();
    EXPECT_EQ(NowMs(), 0);
    EXPECT_EQ(NowUs(), int64_t{0x80000000} * 1000) << "the pacing clock does not wrap";
    ProcessWindowMessages();
    EXPECT_EQ(NowMs(), 0x10) << "31-bit wrap";
}

// The window's frame pacing sleeps on the real clock to an absolute time: it never wakes
// before it, and a time already past does not wait.
TEST(RealClock, SleepsUntilTheDeadlineAndNeverWakesBeforeIt) {
    for (int64_t wait : {0, 1, 999, 2500, 16000}) {
        const int64_t deadline = kit::MonotonicUs() + wait;
        kit::SleepUntilMonotonicUs(deadline);
        EXPECT_GE(kit::MonotonicUs(), deadline) << wait << " us";
    }
    const int64_t before = kit::MonotonicUs();
    kit::SleepUntilMonotonicUs(before - 1000000);
    kit::SleepUntilMonotonicUs(0);
    EXPECT_GE(kit::MonotonicUs(), before)
        << "a past deadline returns and the clock never goes back";
}

TEST_F(KitTest, ShotsShowThePresentedPassWithTheMessageLog) {
    HeadlessConfig config;
    config.shotCount = 2;
    config.shotPass[0] = 2;
    config.shotPath[0] = "two.png";
    config.shotPass[1] = 3;
    config.shotPath[1] = "three.png";
    ASSERT_TRUE(UseHeadless(config));
    ProcessWindowMessages();
    ClearScreen();
    PresentFrame();
    EXPECT_NE(access("two.png", F_OK), 0) << "no shot asked for pass 1";
    ProcessWindowMessages();
    // The screen is not cleared again after pass 1, so the box is still in the frame at pass 3.
    // That is why the check below allows green beside black.
    DrawFilledBox(300, 200, 310, 210, 0x00ff00, 1);
    PresentFrame();
    ProcessWindowMessages();
    ShowMessage("tekidata.dat読み込みエラー");
    PresentFrame();
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) {
        ASSERT_TRUE(FramePixels()[i] == 0 || FramePixels()[i] == 0x00ff00u)
            << "the log is drawn over the presented copy only";
    }

    ClearScreen();
    int two = LoadImage("two.png");
    int three = LoadImage("three.png");
    ASSERT_GE(two, 0);
    ASSERT_GE(three, 0);
    DrawImage(0, 0, two, 0);
    EXPECT_EQ(At(305, 205), 0x00ff00u);
    int litTopLeft = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 100; ++x) litTopLeft += At(x, y) != 0;
    }
    EXPECT_EQ(litTopLeft, 0);
    // A plain draw of a full-screen shot replaces all of the second one, so the count, still 0
    // from that shot, now holds the lit pixels of the third alone.
    DrawImage(0, 0, three, 0);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 100; ++x) litTopLeft += At(x, y) != 0;
    }
    EXPECT_GT(litTopLeft, 20) << "the message shows in the top-left corner";
    HoldMessages(); // returns at once when headless
}

// ---- Virtual sound ----

std::string Le(uint32_t v, int bytes) {
    // Lowest byte first, as RIFF files store numbers: Le(0x1234, 2) gives the bytes 34 12.
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// A mono 16-bit WAV of `ms` milliseconds at `rate`, with an extra chunk before the data.
std::string Wav(int rate, int ms) {
    // Two bytes a sample: 22050 Hz for 1000 ms makes 44100 bytes. The product is formed in 32 bits
    // before the division, so rate * 2 * ms must stay below 2^32.
    uint32_t dataBytes = static_cast<uint32_t>(rate) * 2 * ms / 1000;
    std::string fmt = "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(rate, 4) + Le(rate * 2, 4) +
                      Le(2, 2) + Le(16, 2);
    // The chunk has an odd length of 3, and RIFF pads such a chunk with one byte that its length
    // does not count. A reader that skips exactly 3 bytes would miss the data chunk after it.
    std::string list = "LIST" + Le(3, 4) + "abc" + std::string(1, '\0');
    std::string data = "data" + Le(dataBytes, 4) + std::string(dataBytes, '\0');
    std::string body = "WAVE" + fmt + list + data;
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

// An MP3 of `frames` MPEG-1 layer III frames (44100 Hz, 128 kbit/s, 1152 samples each), after
// an ID3v2 tag and a Xing frame; payloads are silent zeros, the headers are what counts.
std::string Mp3(int frames, bool lameTag = false) {
    // The four size bytes of an ID3v2 tag carry seven bits each, so 00 00 01 00 means 128, the
    // number of filler letters that follow. Read as a plain number it would be 256, and the search
    // would start inside the frames.
    std::string tag = "ID3" + std::string("\x03\x00\x00", 3) + std::string("\x00\x00\x01\x00", 4) +
                      std::string(128, 'T');
    auto frame = [lameTag](bool xing) {
        // The frame length follows from the header: 144 * 128000 / 44100 = 417.9, cut to 417,
        // which is 4 header bytes and 413 of payload. The next header must lie exactly there for
        // the frames to form a chain.
        std::string f = std::string("\xff\xfb\x90\x00", 4) + std::string(413, '\0');
        // The mark stands after the 4 header bytes and the 32 bytes of side information of a
        // stereo frame. In the LAME field below, the bytes 24 03 e8 split into 0x240 = 576 and
        // 0x3e8 = 1000.
        if (xing) f.replace(4 + 32, 4, "Xing");
        // Encoder delay 576 and padding 1000 samples, 12 bits each.
        if (xing && lameTag)
            f.replace(156, 24, "LAME3.100" + std::string(12, '\0') + "\x24\x03\xe8");
        return f;
    };
    std::string out = tag + frame(true);
    for (int i = 0; i < frames; ++i) out += frame(false);
    // An ID3v1 tag is 128 bytes long, the three letters and 125 more, and must not count towards
    // the length.
    return out + "TAG" + std::string(125, ' ');
}

void Passes(int n) {
    // Virtual time moves with the passes, 16 ms each after the first, so this is how the sound
    // tests let a sound play on.
    for (int i = 0; i < n; ++i) ProcessWindowMessages();
}

TEST_F(KitTest, SoundLengthsComeFromTheFileHeaders) {
    WriteText("one.wav", Wav(22050, 1000));
    WriteText("track.mp3", Mp3(100));         // 100 * 1152 / 44100 s = 2612 ms
    WriteText("trimmed.mp3", Mp3(100, true)); // (115200 - 1576) / 44100 s = 2576 ms
    WriteText("junk.wav", "not a sound at all");
    EXPECT_EQ(LoadSound("junk.wav", 3), -1);
    // One stray frame header inside other data is not an MP3.
    WriteText("junk.mp3",
              std::string(300, 'x') + std::string("\xff\xfb\x90\x00", 4) + std::string(1000, 'y'));
    EXPECT_EQ(LoadSound("junk.mp3", 3), -1);
    EXPECT_EQ(LoadSound("sound\\missing.wav", 3), -1);

    // An hz of 0 leaves the file's own rate. At 44100 Hz a sound recorded at 22050 runs twice as
    // fast, which halves 1000 ms to 500.
    struct Case {
        const char* file;
        int hz;
        int lengthMs;
    };
    const Case cases[] = {{"one.wav", 0, 1000},
                          {"one.wav", 44100, 500},
                          {"track.mp3", 0, 2612},
                          {"trimmed.mp3", 0, 2576}};
    for (const Case& c : cases) {
        Passes(1);
        int h = LoadSound(c.file, 3);
        ASSERT_GE(h, 0) << c.file;
        if (c.hz != 0) SetSoundFrequency(c.hz, h);
        StartSound(h, SoundOnce, 1);
        int32_t start = NowMs();
        while (IsSoundPlaying(h) != 0 && NowMs() - start < 10000) Passes(1);
        int32_t heard = NowMs() - start;
        // The end is noticed at a pass, so the time heard is the length rounded up to a multiple
        // of 16: 1000 ms take 63 passes, or 1008 ms. The trimmed track takes exactly 161 passes,
        // 2576 ms.
        EXPECT_GE(heard, c.lengthMs) << c.file << " at " << c.hz;
        EXPECT_LT(heard, c.lengthMs + 16) << c.file << " at " << c.hz;
        DeleteSound(h);
        EXPECT_EQ(IsSoundPlaying(h), 0);
    }
}

TEST_F(KitTest, LoopsPlayUntilStoppedAndResumeWhereTheyStopped) {
    WriteText("track.mp3", Mp3(100)); // 2612 ms
    Passes(1);
    int h = LoadSound("track.mp3", 3);
    ASSERT_GE(h, 0);
    SetSoundVolume(191, h);
    StartSound(h, SoundLoop, 1);
    Passes(1000); // 16 s: many times round
    EXPECT_EQ(IsSoundPlaying(h), 1);
    StopSound(h);
    EXPECT_EQ(IsSoundPlaying(h), 0);

    // Play once from the start for 1600 ms, stop, wait, resume: 1012 ms remain.
    StartSound(h, SoundOnce, 1);
    Passes(100);
    StopSound(h);
    StopSound(h); // stopping again keeps the position
    // These 50 passes, 800 ms, go by while the sound is stopped. They must not use up any of the
    // 1012 ms that remain.
    Passes(50);
    StartSound(h, SoundOnce, 0);
    int32_t start = NowMs();
    StartSound(h, SoundOnce, 0); // already playing: no effect
    while (IsSoundPlaying(h) != 0 && NowMs() - start < 10000) Passes(1);
    EXPECT_GE(NowMs() - start, 1012);
    EXPECT_LT(NowMs() - start, 1012 + 16);

    // From the start again.
    StartSound(h, SoundOnce, 1);
    start = NowMs();
    while (IsSoundPlaying(h) != 0 && NowMs() - start < 10000) Passes(1);
    EXPECT_GE(NowMs() - start, 2612);
}

TEST_F(KitTest, AnEffectSoundsAtMostThreeTimesAndAFourthRestartsTheOldest) {
    WriteText("fx.wav", Wav(11025, 1000));
    Passes(1);
    int h = LoadSound("fx.wav", 3);
    ASSERT_GE(h, 0);
    int32_t t0 = NowMs();
    for (int i = 0; i < 4; ++i) {
        StartSound(h, SoundOnce, 1);
        EXPECT_EQ(SoundVoicesPlaying(h), i < 3 ? i + 1 : 3);
        Passes(10); // starts at t0, t0 + 160, t0 + 320, t0 + 480
    }
    // Runs the clock up to at least ms after t0, perhaps a few milliseconds beyond, so calls must
    // come with rising times. At 1050 a fourth start that had been refused would leave two voices,
    // and one that added a voice is caught in the loop above.
    auto countAt = [&](int32_t ms) {
        while (NowMs() - t0 < ms) Passes(1);
        return SoundVoicesPlaying(h);
    };
    // The oldest (t0) was restarted: the voices end at t0 + 1160, 1320 and 1480.
    EXPECT_EQ(countAt(1050), 3);
    EXPECT_EQ(countAt(1200), 2);
    EXPECT_EQ(countAt(1400), 1);
    EXPECT_EQ(countAt(1500), 0);

    // The second argument of LoadSound sets how many voices may sound together. With 1, the second
    // start takes over the one voice instead of adding another.
    int one = LoadSound("fx.wav", 1);
    StartSound(one, SoundOnce, 1);
    StartSound(one, SoundOnce, 1);
    EXPECT_EQ(SoundVoicesPlaying(one), 1) << "one buffer";
    // Handles that name no sound are ignored by starting, stopping and setting the volume, and
    // read as not playing.
    StartSound(-1, SoundOnce, 1);
    StopSound(12345);
    SetSoundVolume(10, -1);
    EXPECT_EQ(IsSoundPlaying(-1), 0);
}

} // namespace
