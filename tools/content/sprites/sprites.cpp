// contentc sprites / gallery: the pictures of media/ from assets/sprites/.
#include <cstdio>
#include <filesystem>

#include "../content.h"
#include "sprites.h"

namespace {

using namespace sprites;

// Order matters: CompileSheets takes the palette and font that the first two calls fill in. The ||
// chain stops at the first failure, so err holds the message of the step that failed.
bool LoadAll(const std::string& assets, Palette& pal, Font& font, std::vector<Sheet>& sheets) {
    std::string err;
    std::string dir = assets + "/sprites";
    if (!LoadPalette(dir + "/palette.txt", pal, err) || !LoadFont(dir + "/font.txt", font, err) ||
        !CompileSheets(dir, pal, font, sheets, err)) {
        std::fprintf(stderr, "contentc sprites: %s\n", err.c_str());
        return false;
    }
    return true;
}

} // namespace

int BuildSprites(const char* assetDir, const char* outDir) {
    Palette pal;
    Font font;
    std::vector<Sheet> sheets;
    if (!LoadAll(assetDir, pal, font, sheets)) return 1;
    std::string media = std::string(outDir) + "/media";
    std::error_code ec;
    std::filesystem::create_directories(media, ec);
    // Stops at the first picture that fails, leaving those already written in place.
    for (auto& s : sheets) {
        std::string err;
        if (!WritePng(media + "/" + s.name, s.img, pal, err)) {
            std::fprintf(stderr, "contentc sprites: %s\n", err.c_str());
            return 1;
        }
    }
    std::printf("contentc sprites: %zu pictures\n", sheets.size());
    return 0;
}

// Contact sheets: every picture enlarged three times over a checkerboard (the transparent
// parts), cell borders drawn, each cell numbered with the game's own digit glyphs.
int BuildGallery(const char* gameDir, const char* galleryDir) {
    Palette pal;
    Font font;
    std::vector<Sheet> sheets;
    // The sources are compiled again for the names, sizes, cell grids and digit glyphs. The
    // contact sheets take their pixels from the PNG files in gameDir, while the hero poses further
    // down use the compiled image.
    if (!LoadAll(CONTENT_ASSET_DIR, pal, font, sheets)) return 1;
    std::error_code ec;
    std::filesystem::create_directories(galleryDir, ec);
    constexpr int k = 3;
    int written = 0;
    for (auto& s : sheets) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        std::string file = std::string(gameDir) + "/media/" + s.name;
        // The sizes must agree because the compiled sheet's cell grid is laid over the file's
        // pixels.
        if (!ReadPngRgb(file, w, h, rgb) || w != s.img.w || h != s.img.h) {
            std::fprintf(stderr, "contentc gallery: %s is missing or has the wrong size\n",
                         file.c_str());
            return 1;
        }
        int W = w * k, H = h * k;
        std::vector<uint8_t> out(size_t(W) * H * 3);
        // Drops pixels outside the picture, since a cell number can be wider or taller than a
        // small cell at the edge.
        auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
            if (x < 0 || y < 0 || x >= W || y >= H) return;
            uint8_t* p = &out[(size_t(y) * W + x) * 3];
            p[0] = r, p[1] = g, p[2] = b;
        };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Integer division repeats each source pixel k times both ways: output x 6, 7 and
                // 8 all read source column 2.
                const uint8_t* p = &rgb[(size_t(y / k) * w + x / k) * 3];
                if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
                    // Squares are 6 output pixels wide, or 2 source pixels. At (6, 0) the sum is
                    // 1, giving 52; at (6, 6) it is 2, giving 40.
                    uint8_t v = ((x / 6 + y / 6) & 1) ? 52 : 40;
                    put(x, y, v, v, uint8_t(v + 8));
                } else {
                    put(x, y, p[0], p[1], p[2]);
                }
            }
        int across = s.img.w / s.cellW, down = s.img.h / s.cellH;
        if (across * down > 1) {
            for (int cy = 0; cy < down; ++cy)
                for (int cx = 0; cx < across; ++cx) {
                    int x0 = cx * s.cellW * k, y0 = cy * s.cellH * k;
                    // Only the top and left edges are drawn; the neighbouring cells supply the
                    // others.
                    for (int i = 0; i < s.cellW * k; ++i) put(x0 + i, y0, 0, 200, 200);
                    for (int i = 0; i < s.cellH * k; ++i) put(x0, y0 + i, 0, 200, 200);
                    // Cells count from 0, row by row: with 9 across, column 2 of row 1 is 11. The
                    // pose table below uses the same numbering.
                    std::string no = std::to_string(cy * across + cx);
                    for (size_t d = 0; d < no.size(); ++d) {
                        auto g = font.glyphs.find(no[d]);
                        if (g == font.glyphs.end()) continue;
                        // Running from -1 to 7 puts a black rim one pixel wide around the 7x7
                        // glyph, keeping it readable on any picture. Digits are 8 pixels apart, so
                        // adjacent rims share a column.
                        for (int gy = -1; gy < 8; ++gy)
                            for (int gx = -1; gx < 8; ++gx) {
                                // The range tests must come first: they keep the rim's -1 and 7
                                // away from the row index and the shift.
                                bool on = gy >= 0 && gy < 7 && gx >= 0 && gx < 7 &&
                                          (g->second[size_t(gy)] & (0x80 >> gx));
                                int px = x0 + 2 + int(d) * 8 + gx, py = y0 + 2 + gy;
                                if (on)
                                    put(px, py, 255, 255, 96);
                                else
                                    put(px, py, 0, 0, 0);
                            }
                    }
                }
        }
        // Cuts a four-character extension, so names must end in one such as .png.
        std::string stem = s.name.substr(0, s.name.size() - 4);
        if (!WritePngRgb(std::string(galleryDir) + "/" + stem + "_x3.png", W, H, out)) {
            std::fprintf(stderr, "contentc gallery: cannot write into %s\n", galleryDir);
            return 1;
        }
        ++written;
    }
    // The hero as the game composes him: lower half at y+16, upper half at y-6 drawn over it.
    for (auto& s : sheets) {
        if (s.name != "Brenmor.png") continue;
        // Each pair is {upper cell, lower cell}. The loop reads it through 1 - half, so the lower
        // half is painted first.
        const int pairs[][2] = {{0, 9},  {0, 10}, {2, 9},  {3, 10}, {3, 12}, {1, 11},
                                {4, 15}, {1, 14}, {5, 13}, {6, 16}, {7, 17}};
        constexpr int n = int(sizeof(pairs) / sizeof(pairs[0]));
        int W = n * 24 * k, H = 48 * k;
        std::vector<uint8_t> out(size_t(W) * H * 3, 60);
        for (int i = 0; i < n; ++i)
            for (int half = 0; half < 2; ++half) {
                int cell = pairs[i][1 - half];
                // Assumes 9 cells of 16x28 per row, whatever the sheet's own grid says: cell 10
                // starts at (16, 28).
                int cx = (cell % 9) * 16, cy = (cell / 9) * 28;
                int dy = half == 0 ? 8 + 16 : 8 - 6; // box top at y 8
                for (int y = 0; y < 28; ++y)
                    for (int x = 0; x < 16; ++x) {
                        uint8_t c = s.img.At(cx + x, cy + y);
                        // Skipping clear pixels lets the lower half show through the upper, and
                        // keeps kClear from being used as a palette index.
                        if (c == kClear) continue;
                        Rgb rgb = pal.colours[c];
                        for (int yy = 0; yy < k; ++yy)
                            for (int xx = 0; xx < k; ++xx) {
                                int px = (i * 24 + 4 + x) * k + xx, py = (dy + y) * k + yy;
                                // The lower half spans rows 24 to 51 of a 48-row picture, so its
                                // last four rows are cut here.
                                if (py < 0 || py >= H) continue;
                                uint8_t* p = &out[(size_t(py) * W + px) * 3];
                                p[0] = rgb.r, p[1] = rgb.g, p[2] = rgb.b;
                            }
                    }
            }
        // the 16x32 box, as a faint frame
        for (int i = 0; i < n; ++i)
            for (int y = 8 * k; y < 40 * k; ++y)
                for (int x = (i * 24 + 4) * k; x < (i * 24 + 20) * k; ++x)
                    if (y == 8 * k || y == 40 * k - 1 || x == (i * 24 + 4) * k ||
                        x == (i * 24 + 20) * k - 1) {
                        uint8_t* p = &out[(size_t(y) * W + x) * 3];
                        p[0] = 0, p[1] = 160, p[2] = 160;
                    }
        WritePngRgb(std::string(galleryDir) + "/Brenmor_poses_x3.png", W, H, out);
    }
    // The count covers the contact sheets only, not the poses picture.
    std::printf("contentc gallery: %d contact sheets in %s\n", written, galleryDir);
    return 0;
}
