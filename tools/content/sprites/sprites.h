// Pictures of the sprite compiler: palette-indexed images, the sheet language, generators.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sprites {

constexpr uint8_t kClear = 255; // transparent: written as magenta (255, 0, 255)

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// One palette of up to 32 colours, each named by one character of the sources.
struct Palette {
    std::vector<Rgb> colours;
    std::array<int, 128> byChar{}; // -1 unknown, -2 transparent, else colour index
    std::array<char, 32> charOf{};
};

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px; // palette indices, kClear for transparent
    Image() = default;
    Image(int width, int height)
        : w(width), h(height), px(size_t(width) * size_t(height), kClear) {}
    uint8_t At(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? kClear
                                                    : px[size_t(y) * size_t(w) + size_t(x)];
    }
    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
};

// A picture being built: its file name and its cell grid.
struct Sheet {
    std::string name;
    Image img;
    int cellW = 0, cellH = 0;
    int Across() const { return img.w / cellW; }
    int Cells() const { return (img.w / cellW) * (img.h / cellH); }
};

// The bitmap font: 8x8 cells, glyph art in the top-left 7x7.
struct Font {
    std::map<char, std::array<uint8_t, 8>> glyphs; // one byte per row, bit 7 = left pixel
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Drawing context: an origin and a clip rectangle inside the sheet (the current cell).
struct Pen {
    Image* img = nullptr;
    Rect clip;
    int ox = 0, oy = 0;
    void Put(int x, int y, uint8_t c) const {
        x += ox;
        y += oy;
        if (x < clip.x || y < clip.y || x >= clip.x + clip.w || y >= clip.y + clip.h) return;
        img->Set(x, y, c);
    }
    uint8_t Get(int x, int y) const { return img->At(x + ox, y + oy); }
};

bool LoadPalette(const std::string& path, Palette& pal, std::string& err);
bool LoadFont(const std::string& path, Font& font, std::string& err);
bool WritePng(const std::string& path, const Image& img, const Palette& pal, std::string& err);
bool ReadPngRgb(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb);
bool WritePngRgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);
bool WritePngRgba(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);

// Runs every sheet file under dir; returns false with a message naming file and line.
bool CompileSheets(const std::string& assetDir, const Palette& pal, const Font& font,
                   std::vector<Sheet>& out, std::string& err);
// One sheet source given as text (`name` names it in messages), as CompileSheets runs a file.
bool CompileSheetText(const std::string& name, const std::string& text, const Palette& pal,
                      const Font& font, std::vector<Sheet>& out, std::string& err);

// Text in the pixel font: each glyph row painted with rows[y], with a drop shadow.
void DrawText(const Pen& pen, const Font& font, int x, int y, const std::string& text,
              const std::vector<uint8_t>& rows, int shadow);
int TextWidth(const std::string& text);

// Procedural pieces; args are the words after the generator's name. Returns false on bad args.
bool RunGenerator(const std::string& name, const std::vector<std::string>& args, const Pen& pen,
                  const Palette& pal, std::string& err);

// Ordered dithering: 4x4 Bayer threshold 0..15.
int Bayer(int x, int y);

} // namespace sprites
