// Palette, font and PNG files of the sprite compiler.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sprites.h"

namespace sprites {

namespace {

// Strips spaces, tabs and carriage returns from both ends, so files with Windows line ends parse
// alike. A string of nothing else comes back empty, because the first search then returns npos and
// there is no last character to look for.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

} // namespace

// Reads one "key colour" pair a line and stops at the first bad one, with path and line number in
// err. Colours are appended to pal.colours without clearing it, so pass in a fresh Palette.
bool LoadPalette(const std::string& path, Palette& pal, std::string& err) {
    std::ifstream in(path);
    if (!in) {
        err = path + ": cannot open";
        return false;
    }
    // In byChar, -1 marks a key not given, -2 the transparent key, and 0 or more an index into
    // colours.
    pal.byChar.fill(-1);
    pal.charOf.fill('?');
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        line = Trim(line);
        // A line that starts with ';' is a comment, so ';' cannot serve as a palette key.
        if (line.empty() || line[0] == ';') continue;
        std::istringstream ss(line);
        std::string ch, hex;
        ss >> ch >> hex;
        // Keys below 128 only: the character is used directly as an index into byChar.
        if (ch.size() != 1 || static_cast<unsigned char>(ch[0]) >= 128) {
            err = path + ":" + std::to_string(n) + ": key must be one ASCII character";
            return false;
        }
        unsigned char c = static_cast<unsigned char>(ch[0]);
        // A transparent key holds -2, so this catches repeats of both kinds of key.
        if (pal.byChar[c] != -1) {
            err = path + ":" + std::to_string(n) + ": key '" + ch + "' given twice";
            return false;
        }
        if (hex == "transparent") {
            // The transparent key takes no slot in colours and does not count towards the limit of
            // 32.
            pal.byChar[c] = -2;
            continue;
        }
        unsigned v = 0;
        if (hex.size() != 6 || std::sscanf(hex.c_str(), "%6x", &v) != 1) {
            err = path + ":" + std::to_string(n) + ": colour must be six hex digits";
            return false;
        }
        // The casts keep the low eight bits of each shift: ff8000 gives r 255, g 128, b 0.
        Rgb rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        // WritePng writes clear pixels as 255,0,255, so a palette colour of that value could not
        // be told from a hole.
        if (rgb.r == 255 && rgb.g == 0 && rgb.b == 255) {
            err = path + ":" + std::to_string(n) + ": magenta is reserved for transparency";
            return false;
        }
        if (pal.colours.size() >= 32) {
            err = path + ": more than 32 colours";
            return false;
        }
        // The size before push_back is the index the new colour will get: the first colour is 0,
        // and the limit above keeps the last at 31.
        pal.byChar[c] = int(pal.colours.size());
        pal.charOf[pal.colours.size()] = char(c);
        pal.colours.push_back(rgb);
    }
    if (pal.colours.empty()) {
        err = path + ": no colours";
        return false;
    }
    return true;
}

bool LoadFont(const std::string& path, Font& font, std::string& err) {
    std::ifstream in(path);
    if (!in) {
        err = path + ": cannot open";
        return false;
    }
    std::string line;
    int n = 0;
    char current = 0;
    int row = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(":glyph ", 0) == 0) {
            std::string name = Trim(line.substr(7));
            // A glyph named by its code point (U+8AAD) is the kit's alone: labels are ASCII.
            if (name.size() > 2 && name.rfind("U+", 0) == 0) {
                current = 0;
                continue;
            }
            current = name == "space" ? ' ' : name.size() == 1 ? name[0] : 0;
            if (current == 0) {
                err = path + ":" + std::to_string(n) +
                      ": glyph name must be one character, 'space' or a code point U+XXXX";
                return false;
            }
            font.glyphs[current] = {};
            row = 0;
            continue;
        }
        if (current == 0 || Trim(line).empty() || line[0] == ';') continue;
        if (row >= 7 || line.size() > 7) {
            err = path + ":" + std::to_string(n) + ": glyphs are at most 7x7";
            return false;
        }
        uint8_t bits = 0;
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == 'x') bits |= uint8_t(0x80 >> i);
        font.glyphs[current][size_t(row++)] = bits;
    }
    return true;
}

namespace {

// 8-bit RGB (3 bytes a pixel) or RGBA (4) rows to a PNG file.
bool WritePngRows(const std::string& path, int w, int h, const std::vector<uint8_t>& pixels,
                  int channels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(
            png, const_cast<png_bytep>(pixels.data() + size_t(y) * size_t(w) * size_t(channels)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

} // namespace

bool WritePngRgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    return WritePngRows(path, w, h, rgb, 3);
}

bool WritePngRgba(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    return WritePngRows(path, w, h, rgba, 4);
}

bool WritePng(const std::string& path, const Image& img, const Palette& pal, std::string& err) {
    std::vector<uint8_t> rgb(size_t(img.w) * size_t(img.h) * 3);
    for (size_t i = 0; i < img.px.size(); ++i) {
        Rgb c{255, 0, 255};
        if (img.px[i] != kClear) c = pal.colours[img.px[i]];
        rgb[i * 3] = c.r;
        rgb[i * 3 + 1] = c.g;
        rgb[i * 3 + 2] = c.b;
    }
    // Write beside the target and rename, so a reader never sees half a file.
    std::string tmp = path + ".tmp";
    if (!WritePngRgb(tmp, img.w, img.h, rgb) || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        err = path + ": cannot write";
        return false;
    }
    return true;
}

bool ReadPngRgb(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    w = int(png_get_image_width(png, info));
    h = int(png_get_image_height(png, info));
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    rgb.assign(size_t(w) * size_t(h) * 3, 0);
    for (int y = 0; y < h; ++y) png_read_row(png, rgb.data() + size_t(y) * size_t(w) * 3, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

// Ordered-dither thresholds from 0 to 15, repeating every four pixels. The mask also wraps
// negative coordinates, which :ball passes in: x = -1 reads column 3.
int Bayer(int x, int y) {
    static constexpr int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return m[y & 3][x & 3];
}

// Counts eight pixels a character, glyph or not, to match the step in DrawText: three characters
// are 24 wide.
int TextWidth(const std::string& text) {
    return int(text.size()) * 8;
}

// Draws glyph row gy in rows[gy], or in the last colour when there are fewer, so rows must hold at
// least one. A negative shadow means none.
void DrawText(const Pen& pen, const Font& font, int x, int y, const std::string& text,
              const std::vector<uint8_t>& rows, int shadow) {
    // The shadow goes down first, one pixel right and down, so the letters cover it where they
    // overlap.
    for (int pass = shadow >= 0 ? 0 : 1; pass < 2; ++pass) {
        int cx = x;
        for (char ch : text) {
            auto it = font.glyphs.find(ch);
            if (it != font.glyphs.end()) {
                for (int gy = 0; gy < 7; ++gy)
                    for (int gx = 0; gx < 7; ++gx) {
                        if (!(it->second[size_t(gy)] & (0x80 >> gx))) continue;
                        if (pass == 0)
                            pen.Put(cx + gx + 1, y + gy + 1, uint8_t(shadow));
                        else
                            pen.Put(cx + gx, y + gy,
                                    rows[size_t(std::min<int>(gy, int(rows.size()) - 1))]);
                    }
            }
            // Characters without a glyph still take their space.
            cx += 8;
        }
    }
}

} // namespace sprites
