// contentc sprites / gallery: the pictures of media/ from assets/sprites/.
#include <cstdio>
#include <filesystem>

#include "../content.h"
#include "sprites.h"

namespace {

using namespace sprites;

// The three loads run in this order because CompileSheets takes the palette and font filled by the
// first two. The `||` chain stops at the first failure, so err holds that step's message when it
// is printed.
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
    // Passing ec picks the overload that reports a failure there instead of throwing; a folder
    // that already exists is not an error.
    std::error_code ec;
    std::filesystem::create_directories(media, ec);
    // The first picture that cannot be written ends the build with status 1; those written before
    // it stay on disk.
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
namespace {

constexpr int GalleryScale = 3;

// An RGB picture being drawn for the gallery; pixels outside it are dropped.
struct RgbCanvas {
    // Three bytes per pixel, rows from the top with no padding. The constructor puts `fill` in all
    // three channels, so a new canvas is an even grey.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    RgbCanvas(int width, int height, uint8_t fill)
        : w(width), h(height), px(size_t(width) * size_t(height) * 3, fill) {}
    void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        // Must come before the index is computed: callers such as DrawCellNumber and DrawHeroHalf
        // draw past the edges and rely on this to clip.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    }
};

// The built picture enlarged, its transparency as a dark checkerboard.
void EnlargePicture(const std::vector<uint8_t>& rgb, int w, RgbCanvas& out) {
    constexpr int k = GalleryScale;
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            // Integer division repeats each source pixel in a 3x3 block: output (7, 4) reads
            // source (2, 1). This needs `out` to be exactly k times the picture's size.
            const uint8_t* p = &rgb[(size_t(y / k) * size_t(w) + size_t(x / k)) * 3];
            // Magenta is how kClear is stored in the PNG, which has no other mark for transparency
            // here.
            if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
                // Squares are six output pixels wide, two picture pixels: (0, 0) gives 40, (6, 0)
                // gives 52, (6, 6) gives 40 again.
                uint8_t v = ((x / 6 + y / 6) & 1) ? 52 : 40;
                out.Put(x, y, v, v, uint8_t(v + 8));
            } else {
                out.Put(x, y, p[0], p[1], p[2]);
            }
        }
}

// A cell's number in the font, yellow on a black box, at the cell's top-left corner.
void DrawCellNumber(const Font& font, int number, int x0, int y0, RgbCanvas& out) {
    std::string no = std::to_string(number);
    for (size_t d = 0; d < no.size(); ++d) {
        auto g = font.glyphs.find(no[d]);
        // A digit without a glyph leaves a gap, since the position comes from d and not from what
        // was drawn.
        if (g == font.glyphs.end()) continue;
        // From -1 to 7 is the 7x7 glyph plus a one-pixel black border. Digits are 8 apart, so
        // neighbouring boxes share one border column.
        for (int gy = -1; gy < 8; ++gy)
            for (int gx = -1; gx < 8; ++gx) {
                // The range tests come first so that the border never indexes a row or shifts by
                // -1. Bit 7 is the left pixel: gx 2 tests 0x20.
                bool on = gy >= 0 && gy < 7 && gx >= 0 && gx < 7 &&
                          (g->second[size_t(gy)] & (0x80 >> gx));
                int px = x0 + 2 + int(d) * 8 + gx, py = y0 + 2 + gy;
                if (on)
                    out.Put(px, py, 255, 255, 96);
                else
                    out.Put(px, py, 0, 0, 0);
            }
    }
}

// Cyan lines along the cell grid, every cell numbered.
void DrawCellGrid(const Sheet& s, const Font& font, RgbCanvas& out) {
    constexpr int k = GalleryScale;
    int across = s.img.w / s.cellW, down = s.img.h / s.cellH;
    // A picture of a single cell gets neither lines nor a number.
    if (across * down <= 1) return;
    for (int cy = 0; cy < down; ++cy)
        for (int cx = 0; cx < across; ++cx) {
            int x0 = cx * s.cellW * k, y0 = cy * s.cellH * k;
            // Only the top and left edges are drawn; the next cell's lines close the other two
            // sides.
            for (int i = 0; i < s.cellW * k; ++i) out.Put(x0 + i, y0, 0, 200, 200);
            for (int i = 0; i < s.cellH * k; ++i) out.Put(x0, y0 + i, 0, 200, 200);
            DrawCellNumber(font, cy * across + cx, x0, y0, out);
        }
}

// The pixels come from the built PNG in the game folder, while `s` supplies the expected size and
// the cell grid. The size check keeps the two in step, as the grid is computed from s.img.
bool WriteContactSheet(const Sheet& s, const Font& font, const char* gameDir,
                       const char* galleryDir) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    std::string file = std::string(gameDir) + "/media/" + s.name;
    if (!ReadPngRgb(file, w, h, rgb) || w != s.img.w || h != s.img.h) {
        std::fprintf(stderr, "contentc gallery: %s is missing or has the wrong size\n",
                     file.c_str());
        return false;
    }
    RgbCanvas out(w * GalleryScale, h * GalleryScale, 0);
    EnlargePicture(rgb, w, out);
    DrawCellGrid(s, font, out);
    // Drops a four-character extension: "Brenmor.png" becomes "Brenmor_x3.png".
    std::string stem = s.name.substr(0, s.name.size() - 4);
    if (!WritePngRgb(std::string(galleryDir) + "/" + stem + "_x3.png", out.w, out.h, out.px)) {
        std::fprintf(stderr, "contentc gallery: cannot write into %s\n", galleryDir);
        return false;
    }
    return true;
}

// One half of the hero (a 16x28 cell) enlarged at pose i, dy pixels below the strip's top.
void DrawHeroHalf(const Sheet& s, const Palette& pal, int cell, int i, int dy, RgbCanvas& out) {
    constexpr int k = GalleryScale;
    // The hero's cells lie nine to a row: cell 12 starts at (48, 28).
    int cx = (cell % 9) * 16, cy = (cell / 9) * 28;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t c = s.img.At(cx + x, cy + y);
            // Skipping clear pixels lets the half drawn earlier show through, and keeps 255 from
            // being used as a colour index.
            if (c == kClear) continue;
            Rgb rgb = pal.colours[c];
            for (int yy = 0; yy < k; ++yy)
                for (int xx = 0; xx < k; ++xx)
                    out.Put((i * 24 + 4 + x) * k + xx, (dy + y) * k + yy, rgb.r, rgb.g, rgb.b);
        }
}

// The hero as the game composes him: lower half at y+16, upper half at y-6 drawn over it,
// in his 16x32 box (a faint frame).
void WriteHeroPoses(const Sheet& s, const Palette& pal, const char* galleryDir) {
    constexpr int k = GalleryScale;
    // Each pair is {upper cell, lower cell}. The loop below reads it backwards, through 1 - half,
    // so that the lower half is painted first.
    const int pairs[][2] = {{0, 9},  {0, 10}, {2, 9},  {3, 10}, {3, 12}, {1, 11},
                            {4, 15}, {1, 14}, {5, 13}, {6, 16}, {7, 17}};
    constexpr int n = int(sizeof(pairs) / sizeof(pairs[0]));
    // Each pose has a slot 24 wide and 48 high. The box starts at (4, 8) in it, so the lower half
    // begins at row 24 and the upper at row 2; the lower half's last four rows fall outside and
    // are dropped.
    RgbCanvas out(n * 24 * k, 48 * k, 60);
    for (int i = 0; i < n; ++i)
        for (int half = 0; half < 2; ++half)
            DrawHeroHalf(s, pal, pairs[i][1 - half], i, half == 0 ? 8 + 16 : 8 - 6, out);
    // Drawn after all the poses so that the frame stays visible over them. The loops walk the
    // whole 16x32 box but paint just its outline, one output pixel thick.
    for (int i = 0; i < n; ++i)
        for (int y = 8 * k; y < 40 * k; ++y)
            for (int x = (i * 24 + 4) * k; x < (i * 24 + 20) * k; ++x)
                if (y == 8 * k || y == 40 * k - 1 || x == (i * 24 + 4) * k ||
                    x == (i * 24 + 20) * k - 1)
                    out.Put(x, y, 0, 160, 160);
    WritePngRgb(std::string(galleryDir) + "/Brenmor_poses_x3.png", out.w, out.h, out.px);
}

} // namespace

// The pictures must already be built into gameDir: the sheets are compiled again from
// CONTENT_ASSET_DIR, but only for their layout and for the hero's poses. The first contact sheet
// that fails ends the run with 1.
int BuildGallery(const char* gameDir, const char* galleryDir) {
    Palette pal;
    Font font;
    std::vector<Sheet> sheets;
    if (!LoadAll(CONTENT_ASSET_DIR, pal, font, sheets)) return 1;
    std::error_code ec;
    std::filesystem::create_directories(galleryDir, ec);
    int written = 0;
    for (const auto& s : sheets) {
        if (!WriteContactSheet(s, font, gameDir, galleryDir)) return 1;
        ++written;
    }
    // The poses are drawn from the compiled image and palette, not from the PNG in the game
    // folder.
    for (const auto& s : sheets)
        if (s.name == "Brenmor.png") WriteHeroPoses(s, pal, galleryDir);
    std::printf("contentc gallery: %d contact sheets in %s\n", written, galleryDir);
    return 0;
}
