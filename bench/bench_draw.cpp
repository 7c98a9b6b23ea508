// One full frame of drawing into the framebuffer, as a busy Play scene draws it: background,
// a screen of tiles, sprites (half mirrored, colour-keyed) and the status panel.
#include "platform/kit.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Asks colour for every pixel and streams the picture one row at a time, so only a single row is
// held in memory. The value is read as 0xRRGGBB and anything above bit 23 is dropped.
void WriteRgbPng(const std::string& path, int width, int height, uint32_t (*colour)(int, int)) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = colour(x, y);
            row[x * 3] = static_cast<uint8_t>(p >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

struct Pictures {
    // Stays negative until a load fills it in; BM_DrawFullFrame takes a negative handle as a
    // failed load.
    int background = -1;
    int panel = -1;
    int tiles[16] = {};
    int sprites[9] = {};
};

Pictures LoadPictures() {
    char pattern[] = "/tmp/grandulo_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    std::string dir = pattern;
    WriteRgbPng(dir + "/haikei.png", 320, 240, [](int x, int y) {
        // The products outgrow their bytes and wrap into bands: x = 86 gives 258, stored as red 2.
        // From y = 128 the green product reaches 256, whose carry is ORed into red's lowest bit.
        return static_cast<uint32_t>((x * 3) << 16 | (y * 2) << 8 | 90);
    });
    WriteRgbPng(dir + "/cockpit.png", 320, 32,
                [](int x, int y) { return static_cast<uint32_t>(0x202040 + ((x ^ y) & 15)); });
    WriteRgbPng(dir + "/mapchip.png", 64, 64,
                [](int x, int y) { return static_cast<uint32_t>((x * 4) << 8 | (y * 4)); });
    // Sprites: a round figure on magenta.
    WriteRgbPng(dir + "/teki.png", 96, 96, [](int x, int y) {
        // Offsets from the centre of each 32-pixel cell, so the 96 x 96 sheet holds nine discs.
        // 196 is 14 squared, which leaves a magenta rim in every cell. Adding x (at most 95) to
        // 0x20 stays within the blue byte.
        int dx = x % 32 - 16, dy = y % 32 - 16;
        return dx * dx + dy * dy < 196 ? static_cast<uint32_t>(0xc04020 + x) : 0xff00ffu;
    });
    Pictures p;
    p.background = LoadImage((dir + "/haikei.png").c_str());
    p.panel = LoadImage((dir + "/cockpit.png").c_str());
    LoadImageStrip((dir + "/mapchip.png").c_str(), 16, 4, 4, 16, 16, p.tiles);
    LoadImageStrip((dir + "/teki.png").c_str(), 9, 3, 3, 32, 32, p.sprites);
    // The files are needed only while loading; the frames draw through the handles.
    std::system(("rm -rf '" + dir + "'").c_str());
    return p;
}

void BM_DrawFullFrame(benchmark::State& state) {
    ResetKitForTests();
    SetTransparentColor(255, 0, 255);
    Pictures p = LoadPictures();
    // For the strips the last entry stands for the whole array.
    if (p.background < 0 || p.panel < 0 || p.tiles[15] < 0 || p.sprites[8] < 0) {
        state.SkipWithError("pictures did not load");
        return;
    }
    int scroll = 0;
    for (auto _ : state) {
        ClearScreen();
        DrawImage(0, 0, p.background, 0);
        // 21 x 15 tiles, shifted by the scroll so that the edge columns are clipped.
        int shift = scroll % 16;
        for (int row = 0; row < 15; ++row) {
            for (int col = 0; col < 21; ++col) {
                DrawImage(col * 16 - shift, row * 16, p.tiles[(row + col) & 15], 1);
            }
        }
        for (int i = 0; i < 60; ++i) {
            // x runs from -16 to 335 and y from -8 to 211, so some sprites hang over the screen
            // edges. With i = 59 and scroll 0, 3127 % 352 - 16 = 295.
            int x = (i * 53 + scroll) % 352 - 16;
            int y = (i * 37) % 220 - 8;
            if (i % 2 == 0) {
                DrawImage(x, y, p.sprites[i % 9], 1);
            } else {
                DrawImageMirrored(x, y, p.sprites[i % 9], 1);
            }
        }
        // Drawn last, so the panel covers the tiles and sprites that reach below y = 208.
        DrawImage(0, 208, p.panel, 0);
        // Reading a pixel keeps the frame's result in use; the modulo holds the index inside the
        // framebuffer.
        benchmark::DoNotOptimize(FramePixels()[scroll % (ScreenWidth * ScreenHeight)]);
        ++scroll;
    }
    ResetKitForTests();
}
BENCHMARK(BM_DrawFullFrame);

} // namespace
