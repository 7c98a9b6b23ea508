// Map strips: every built area drawn whole as one PNG (background, tiles, spawn markers, the
// hero's start and the boss), so a level can be looked at without playing it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../content.h"
#include "../sprites/sprites.h"
#include "world/wall_backing.h"

namespace {

// RenderMapStrips loads the type table and the ten picture sheets once, then passes both to
// RenderStrip for each map file it finds. RenderStrip parses the file into a StripMap, and
// everything after that paints onto one Canvas of 16 pixels per cell. Painting order matters,
// because later layers cover earlier ones: background, tiles, the darkened bottom band, markers,
// boss, then the start box. The type table is indexed by type number and a row's picture index
// selects both the loaded sheet and its cell size, so those tables must keep the same order.
constexpr int Rows = 15;
constexpr int Tile = 16;

// A picture whose w and h are still 0 can be passed to Blit, which then finds every source pixel
// out of range and draws nothing.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool Load(const std::string& path) { return sprites::ReadPngRgb(path, w, h, rgb); }
};

// Three bytes per pixel, rows from the top without padding, starting out black.
struct Canvas {
    int w, h;
    std::vector<uint8_t> rgb;
    Canvas(int width, int height)
        : w(width), h(height), rgb(size_t(width) * size_t(height) * 3, 0) {}
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        // Clipping here lets callers draw partly or wholly off the canvas, as markers near the
        // edges do.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    }
    // A cell of a picture, magenta skipped, optionally mirrored.
    void Blit(const Picture& pic, int sx, int sy, int cw, int ch, int dx, int dy, bool mirror) {
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                int px = sx + x, py = sy + y;
                if (px < 0 || py < 0 || px >= pic.w || py >= pic.h) continue;
                const uint8_t* s = &pic.rgb[(size_t(py) * size_t(pic.w) + size_t(px)) * 3];
                if (s[0] == 255 && s[1] == 0 && s[2] == 255) continue;
                // Mirroring flips the destination, not the source: in a 16-wide cell, source
                // column 0 lands at dx + 15.
                Set(dx + (mirror ? cw - 1 - x : x), dy + y, s[0], s[1], s[2]);
            }
        }
    }
    void Box(int x0, int y0, int bw, int bh, uint8_t r, uint8_t g, uint8_t b) {
        for (int x = x0; x < x0 + bw; ++x) Set(x, y0, r, g, b), Set(x, y0 + bh - 1, r, g, b);
        for (int y = y0; y < y0 + bh; ++y) Set(x0, y, r, g, b), Set(x0 + bw - 1, y, r, g, b);
    }
    // Only the lower end is clipped to the canvas, so y0 must not be negative.
    void Darken(int y0, int y1) {
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)] /= 3;
    }
};

// 3x5 digits for marker numbers.
constexpr std::array<const char*, 10> digitGlyphs = {
    "111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
    "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"};

// The value must not be negative, since a minus sign has no glyph; Marker passes 0 to 83. Digits
// advance 4 pixels, 3 for the glyph and 1 for the gap.
void DrawNumber(Canvas& canvas, int x, int y, int value, uint8_t r, uint8_t g, uint8_t b) {
    std::string text = std::to_string(value);
    for (size_t i = 0; i < text.size(); ++i) {
        const char* glyph = digitGlyphs[size_t(text[i] - '0')];
        int gx = x + int(i) * 4;
        // A black plate one pixel larger than the glyph on each side keeps the number readable
        // over any tile. The next digit's plate begins in the gap column, so it never wipes the
        // digit before it.
        for (int yy = -1; yy <= 5; ++yy)
            for (int xx = -1; xx <= 3; ++xx) canvas.Set(gx + xx, y + yy, 0, 0, 0);
        // Glyph characters run row by row: k = 7 is column 1 of row 2, the centre.
        for (int k = 0; k < 15; ++k)
            if (glyph[k] == '1') canvas.Set(gx + k % 3, y + k / 3, r, g, b);
    }
}

// The defaults stand for a type without usable data: picture -1 makes MarkerPainter::Type draw a
// 16x16 box instead.
struct TypeRow {
    int pictures = -1, pictureRow = 0, width = 16, height = 16, offsetX = 0, offsetY = 0;
};

std::vector<TypeRow> ReadTypes(const std::string& path) {
    std::vector<TypeRow> rows;
    std::ifstream in(path);
    std::string line;
    // Two heading lines come before the data; the first line after them is type 0.
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string token;
        std::vector<int> v;
        // The label is read but not stored, so v[0] is the file's second column.
        std::getline(fields, token, ','); // label
        while (std::getline(fields, token, ',')) v.push_back(std::atoi(token.c_str()));
        TypeRow row;
        if (v.size() >= 17) {
            row.pictures = v[1];
            row.pictureRow = v[2];
            row.width = v[9];
            row.height = v[10];
            row.offsetX = v[15];
            row.offsetY = v[16];
        }
        // A short line still adds a row of defaults. Skipping it would shift the number of each
        // type after it.
        rows.push_back(row);
    }
    return rows;
}

struct PictureSet {
    const char* file;
    int cellW, cellH; // 0: the whole picture is one cell
};
// Indexed by TypeRow::pictures, and RenderMapStrips loads the sheets in this same order, so moving
// an entry changes what the type table refers to.
constexpr std::array<PictureSet, 10> enemySets = {{
    {"teki1.png", 16, 16},
    {"teki2.png", 16, 32},
    {"teki3.png", 32, 16},
    {"teki4.png", 32, 32},
    {"boss1.png", 32, 48},
    {"boss2.png", 48, 32},
    {"boss3.png", 32, 64},
    {"chest.png", 0, 0},
    {"lift.png", 32, 16},
    {"boss4.png", 19, 34},
}};

// Where each stage's boss stands when its area starts.
constexpr std::array<std::array<int, 2>, 6> bossSpots = {
    {{288, 128}, {272, 144}, {64, 144}, {160, 160}, {216, 112}, {272, 112}}};

// Empty fields are dropped, so a trailing comma adds no cell, with or without a carriage return
// after it. The result has fewer than count rows if the file ends early, and rows may differ in
// length.
std::vector<std::vector<int>> ReadRows(std::ifstream& in, int count) {
    std::vector<std::vector<int>> rows;
    std::string line;
    for (int r = 0; r < count && std::getline(in, line); ++r) {
        std::vector<int> values;
        std::stringstream fields(line);
        std::string token;
        while (std::getline(fields, token, ','))
            if (!token.empty() && token != "\r") values.push_back(std::atoi(token.c_str()));
        rows.push_back(values);
    }
    return rows;
}

// A built map file read back: its width and its two grids.
struct StripMap {
    int width = 0;
    std::vector<std::vector<int32_t>> tiles, objects;
};

// The layout is a width line, 15 tile rows, one separator line and 15 object rows. Success
// guarantees both grids have all 15 rows, but not that each row reaches the full width, so readers
// must also check the row's own size.
bool ReadStripMap(const std::string& path, StripMap& map) {
    std::ifstream in(path);
    std::string first;
    if (!std::getline(in, first)) return false;
    map.width = std::atoi(first.c_str());
    // The limit also bounds the canvas, at most 16384 pixels wide.
    if (map.width < 1 || map.width > 1024) return false;
    map.tiles = ReadRows(in, Rows);
    std::string separator;
    std::getline(in, separator);
    map.objects = ReadRows(in, Rows);
    return int(map.tiles.size()) == Rows && int(map.objects.size()) == Rows;
}

// The background repeated along the strip, then every tile as the game draws them: see-through
// scenery beside a wall behind shows that wall.
void DrawStripTiles(const std::string& gameDir, const StripMap& map, Canvas& canvas) {
    Picture chips, animated, background;
    chips.Load(gameDir + "/media/mapchip.png");
    animated.Load(gameDir + "/media/obj.png");
    // Cell [0][1] of the object grid picks the background; a number outside 0..5 falls back to 0.
    int bg = map.objects[0].size() > 1 ? map.objects[0][1] : 0;
    background.Load(gameDir + "/media/haikei" + std::to_string(bg < 0 || bg > 5 ? 0 : bg) + ".png");
    for (int x0 = 0; x0 < canvas.w; x0 += 320)
        canvas.Blit(background, 0, 0, 320, 240, x0, 0, false);
    const auto& tiles = map.tiles;
    // Gives -1 for cells outside the map or past the end of a short row, so neighbour lookups need
    // no bounds checks of their own.
    auto tileAt = [&](int r, int c) -> int32_t {
        if (r < 0 || r >= Rows || c < 0 || c >= map.width || c >= int(tiles[size_t(r)].size()))
            return -1;
        return tiles[size_t(r)][size_t(c)];
    };
    for (int r = 0; r < Rows; ++r) {
        const auto& row = tiles[size_t(r)];
        for (int c = 0; c < map.width && c < int(row.size()); ++c) {
            int v = row[size_t(c)];
            // The wall goes down first, so it shows through the magenta pixels of the tile drawn
            // over it.
            if (const int32_t w = WallBehindUnder(r, c, tileAt); w >= 0)
                canvas.Blit(chips, (w % 16) * Tile, (w / 16) * Tile, Tile, Tile, c * Tile, r * Tile,
                            false);
            // The sheet is 16 tiles across: tile 35 is column 3, row 2, at pixel (48, 32).
            if (v >= 0 && v < 128) {
                canvas.Blit(chips, (v % 16) * Tile, (v / 16) * Tile, Tile, Tile, c * Tile, r * Tile,
                            false);
            } else if (v >= 128 && v <= 136) {
                // These tiles sit four cells apart on a sheet 12 cells across: 130 gives cell 8 in
                // the first row, 131 gives cell 12, the start of the second.
                int cell = (v - 128) * 4;
                canvas.Blit(animated, (cell % 12) * Tile, (cell / 12) * Tile, Tile, Tile, c * Tile,
                            r * Tile, false);
            }
        }
    }
    // Done before the markers are painted, so those in the bottom two rows keep full brightness.
    canvas.Darken(13 * Tile, Rows * Tile); // under the status panel
}

// Draws the things a marker places: their pictures from the type table.
struct MarkerPainter {
    Canvas& canvas;
    const std::vector<TypeRow>& types;
    std::array<Picture, 10>& sets;

    // Unknown kinds draw nothing, while a known kind without a loaded picture gets a red box of
    // its size.
    void Type(int kind, int x, int y, bool mirror, bool wholeCell) {
        if (kind < 0 || kind >= int(types.size())) return;
        const TypeRow& t = types[size_t(kind)];
        if (t.pictures < 0 || t.pictures > 9 || sets[size_t(t.pictures)].w == 0) {
            canvas.Box(x, y, t.width, t.height, 255, 60, 60);
            return;
        }
        const PictureSet& set = enemySets[size_t(t.pictures)];
        const Picture& pic = sets[size_t(t.pictures)];
        if (set.cellW == 0) {
            canvas.Blit(pic, 0, 0, pic.w, pic.h, x, y, false);
            return;
        }
        // With wholeCell the row number is itself the cell index; otherwise each row stands for
        // three cells and the first is used. On a sheet six cells across, pictureRow 3 gives cell
        // 3 or cell 9, the latter being column 3 of the second row.
        int cell = wholeCell ? t.pictureRow : t.pictureRow * 3;
        int across = pic.w / set.cellW;
        // A sheet narrower than one cell would make the divisions below divide by zero.
        if (across < 1) return;
        canvas.Blit(pic, (cell % across) * set.cellW, (cell / across) * set.cellH, set.cellW,
                    set.cellH, x + t.offsetX, y + t.offsetY, mirror);
    }

    // One marker with its number: enemies white (red from the left), items yellow, map
    // objects cyan, the row-0 scripts as a dotted column.
    void Marker(int v, int x, int y) {
        // Values outside the ranges tested here draw nothing. The number shown is the raw marker
        // value, so 50 draws type 2 but is labelled 50.
        if (v <= 24 && v >= 0) {
            Type(v, x, y, true, false);
            DrawNumber(canvas, x + 1, y + 1, v, 255, 255, 255);
        } else if (v >= 48 && v <= 72) {
            Type(v - 48, x, y, true, false);
            DrawNumber(canvas, x + 1, y + 1, v, 255, 120, 120);
        } else if (v >= 32 && v <= 38) {
            Type(v, x, y, false, true);
            DrawNumber(canvas, x + 1, y + 1, v, 255, 255, 0);
        } else if (v >= 40 && v <= 46) {
            Type(v, x, y, false, false);
            DrawNumber(canvas, x + 1, y + 1, v, 0, 255, 255);
        } else if (v >= 80 && v <= 83) {
            static const uint8_t colours[4][3] = {
                {255, 64, 64}, {64, 255, 255}, {64, 128, 255}, {255, 160, 0}};
            const uint8_t* k = colours[v - 80];
            // The column stops at row 13, where the darkened band begins, and its number sits at
            // the top whatever row the marker is in.
            for (int yy = 0; yy < 13 * Tile; yy += 2) canvas.Set(x + 8, yy, k[0], k[1], k[2]);
            DrawNumber(canvas, x + 2, 2, v, k[0], k[1], k[2]);
        }
    }
};

bool RenderStrip(const std::string& gameDir, const std::string& name, const std::string& out,
                 const std::vector<TypeRow>& types, std::array<Picture, 10>& sets) {
    StripMap map;
    if (!ReadStripMap(gameDir + "/data/" + name, map)) return false;
    Canvas canvas(map.width * Tile, Rows * Tile);
    DrawStripTiles(gameDir, map, canvas);
    MarkerPainter painter{canvas, types, sets};
    const auto& objects = map.objects;
    // The first six cells of row 0 hold parameters, not markers, and must not be painted.
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < map.width && c < int(objects[size_t(r)].size()); ++c)
            if (r != 0 || c > 5) painter.Marker(objects[size_t(r)][size_t(c)], c * Tile, r * Tile);
    // The boss mark is cell [0][0]; the area parameters are cells [0][1..5].
    bool boss = !objects[0].empty() && objects[0][0] == 0;
    // The stage is the digit right after "map" in the file name; other characters fall outside
    // 1..6 and draw no boss.
    int stage = name.size() > 3 ? name[3] - '0' : 1;
    if (boss && stage >= 1 && stage <= 6) {
        const auto& spot = bossSpots[size_t(stage - 1)];
        // Bosses are types 25 to 30, placed in pixels rather than cells.
        painter.Type(24 + stage, spot[0], spot[1], stage != 3, false);
    }
    if (objects[0].size() > 5) {
        // Cells 4 and 5 give the start in tiles; two nested boxes make an outline two pixels
        // thick.
        int sx = objects[0][4] * Tile, sy = objects[0][5] * Tile;
        canvas.Box(sx, sy, 16, 32, 255, 255, 0);
        canvas.Box(sx + 1, sy + 1, 14, 30, 255, 255, 0);
    }
    return sprites::WritePngRgb(out, canvas.w, canvas.h, canvas.rgb);
}

} // namespace

int RenderMapStrips(const char* gameDir, const char* stripDir) {
    const std::string game(gameDir);
    // The result is ignored because the directory may already exist.
    mkdir(stripDir, 0755);
    std::vector<TypeRow> types = ReadTypes(game + "/data/tekidata.csv");
    std::array<Picture, 10> sets;
    for (size_t i = 0; i < enemySets.size(); ++i)
        sets[i].Load(game + "/media/" + enemySets[i].file);

    std::vector<std::string> names;
    if (DIR* dir = opendir((game + "/data").c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // More than 7 characters means at least one between "map" and ".csv", which the stage
            // lookup reads.
            if (name.size() > 7 && name.compare(0, 3, "map") == 0 &&
                name.compare(name.size() - 4, 4, ".csv") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    int failures = 0;
    for (const std::string& name : names) {
        std::string out = std::string(stripDir) + "/" + name.substr(0, name.size() - 4) + ".png";
        // A failed area is reported and counted, and the rest are still drawn; any failure makes
        // the return value 1.
        if (!RenderStrip(game, name, out, types, sets)) {
            std::fprintf(stderr, "strips: cannot draw %s\n", name.c_str());
            ++failures;
        }
    }
    std::printf("strips: %zu areas in %s\n", names.size() - size_t(failures), stripDir);
    return failures == 0 ? 0 : 1;
}
