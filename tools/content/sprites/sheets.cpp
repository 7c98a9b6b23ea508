// The sheet language: text files of commands (':word ...') and pixel rows over the palette.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sprites.h"

namespace sprites {

namespace {

constexpr int MaxSheetSide = 2048;
// Enlargements of :big and :paste; the game's largest is 4.
constexpr int MaxScale = 16;

// The part [a, b) of 0..len whose points, placed at `at` + i, fall inside [from, from + size).
void ClipSpan(int at, int len, int from, int size, int& a, int& b) {
    a = std::max(0, from - at);
    b = std::min(len, from + size - at);
}

// A named text look from :style. rows holds one colour for each of the seven glyph rows, top
// first; shadow is a palette index, or -1 for no shadow.
struct Style {
    std::vector<uint8_t> rows;
    int shadow = -1;
};

struct Compiler {
    const Palette& pal;
    const Font& font;
    std::vector<Sheet>& sheets;
    std::map<std::string, Style> styles;
    // Points into the sheets vector, as pen does to that sheet's image, so the vector must not
    // reallocate while compiling.
    Sheet* cur = nullptr;
    Pen pen;
    int row = -1;             // next pixel row of the current block, -1 when no block is open
    int rowDx = 0, rowDy = 0; // where pixel rows start; shapes always use the cell's own corner
    std::string err;
    // Path and line number of the line being run, set by File and put before each message by Fail.
    std::string where;

    // Returns false so that callers can report and leave in one statement.
    bool Fail(const std::string& msg) {
        err = where + ": " + msg;
        return false;
    }

    // Turns a one-character key into a palette index or kClear. '_' means clear whatever the
    // palette says, and so does the palette's own transparent key. out is left alone on failure.
    bool Colour(const std::string& s, uint8_t& out) {
        if (s.size() != 1 || static_cast<unsigned char>(s[0]) >= 128)
            return Fail("'" + s + "' is not a colour key");
        int v = s[0] == '_' ? -2 : pal.byChar[static_cast<unsigned char>(s[0])];
        if (v == -2) {
            out = kClear;
            return true;
        }
        if (v < 0) return Fail("'" + s + "' is not in the palette");
        out = uint8_t(v);
        return true;
    }

    // Numbers are pixels and cells of a sheet: far larger ones are typos, refused.
    static bool Int(const std::string& s, int& out) {
        char* end = nullptr;
        long v = std::strtol(s.c_str(), &end, 10);
        if (s.empty() || *end != 0 || v < -65536 || v > 65536) return false;
        out = int(v);
        return true;
    }

    // Reads n numbers from w[from] on into out, which must have room for them. Command passes its
    // array of eight, and :paste fills it completely. Words beyond the n are ignored here;
    // commands that care check the word count themselves.
    bool Ints(const std::vector<std::string>& w, size_t from, size_t n, int* out) {
        if (w.size() < from + n)
            return Fail("'" + w[0] + "' needs " + std::to_string(n) + " numbers");
        for (size_t i = 0; i < n; ++i)
            if (!Int(w[from + i], out[i])) return Fail("'" + w[from + i] + "' is not a number");
        return true;
    }

    // File clears cur at the start, so each file has to name a sheet before it draws.
    bool NeedSheet() {
        if (!cur) return Fail("no :sheet yet");
        return true;
    }

    // Cells are numbered from 0, left to right and then down. With four 16x16 cells across, cell 5
    // is column 1 of row 1, at 16,16. n is not checked here; CellNo or CellRange does that first.
    Rect CellRect(int n) const {
        int across = cur->Across();
        return Rect{(n % across) * cur->cellW, (n / across) * cur->cellH, cur->cellW, cur->cellH};
    }

    // Needs a current sheet, since the valid range runs from 0 to its cell count less one.
    bool CellNo(const std::string& s, int& n) {
        if (!Int(s, n)) return Fail("'" + s + "' is not a cell number");
        if (n < 0 || n >= cur->Cells()) return Fail("cell " + s + " is outside " + cur->name);
        return true;
    }

    bool NewSheet(const std::string& name, int w, int h, int cw, int ch) {
        if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0 || w % cw || h % ch)
            return Fail("sheet size must be a whole grid of cells");
        // Far above any picture of the game: a typo never asks for gigabytes.
        if (w > MaxSheetSide || h > MaxSheetSide)
            return Fail("a sheet is at most " + std::to_string(MaxSheetSide) + " pixels a side");
        for (auto& s : sheets)
            if (s.name == name) return Fail(name + " is defined twice");
        if (sheets.size() >= sheets.capacity()) return Fail("too many sheets"); // keeps `cur` valid
        sheets.push_back(Sheet{name, Image(w, h), cw, ch});
        cur = &sheets.back();
        pen = Pen{&cur->img, Rect{0, 0, w, h}, 0, 0};
        row = -1;
        return true;
    }

    static std::string Rest(const std::string& line, size_t words) {
        // The text after the first `words` words, kept with its spaces.
        size_t p = 0;
        // Each turn moves p to the space after one more word. For "label hi gold  A B" and three
        // words, p ends on the first space after "gold", and the result is " A B" with the extra
        // space kept. A line that ends too early gives an empty string.
        for (size_t i = 0; i < words; ++i) {
            p = line.find_first_not_of(' ', p);
            p = line.find(' ', p);
            if (p == std::string::npos) return "";
        }
        return line.substr(p + 1);
    }

    // Paints c on the clear pixels that touch the drawing above, below, left or right; diagonal
    // contact does not count. The pixels are collected first and painted after the scan, so the
    // scan sees the picture as it was.
    void Outline(const Rect& r, uint8_t c) {
        Image& im = cur->img;
        std::vector<uint8_t> add;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                if (im.At(x, y) != kClear) continue;
                bool edge = false;
                const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (auto& o : d) {
                    int nx = x + o[0], ny = y + o[1];
                    // Neighbours outside r are skipped, so art in the next cell does not cause an
                    // outline in this one.
                    if (nx < r.x || ny < r.y || nx >= r.x + r.w || ny >= r.y + r.h) continue;
                    uint8_t v = im.At(nx, ny);
                    // Pixels already in the outline colour do not count as drawing, so a second
                    // run with the same colour does not thicken the line.
                    if (v != kClear && v != c) edge = true;
                }
                if (edge)
                    add.push_back(1), add.push_back(uint8_t(x - r.x)),
                        add.push_back(uint8_t(y - r.y));
            }
        for (size_t i = 0; i < add.size(); i += 3) im.Set(r.x + add[i + 1], r.y + add[i + 2], c);
    }

    // Takes "all", a single cell such as "3", or a range such as "2-5" with both ends included. A
    // range given backwards passes, and the loop in :outline then runs zero times.
    bool CellRange(const std::string& s, int& a, int& b) {
        if (s == "all") {
            a = 0;
            b = cur->Cells() - 1;
            return true;
        }
        size_t dash = s.find('-');
        if (dash == std::string::npos) {
            if (!CellNo(s, a)) return false;
            b = a;
            return true;
        }
        return CellNo(s.substr(0, dash), a) && CellNo(s.substr(dash + 1), b);
    }

    // One command line split into words; `line` keeps the text for the commands that take it.
    struct Words {
        const std::string& line;
        std::vector<std::string> w;
    };
    using CommandFn = bool (Compiler::*)(const Words&);

    bool StyleCmd(const Words& a) {
        // :style NAME r0 r1 r2 r3 r4 r5 r6 SHADOW
        const auto& w = a.w;
        if (w.size() != 10)
            return Fail(":style needs a name, seven row colours and a shadow colour");
        Style st;
        for (size_t i = 2; i < 9; ++i) {
            uint8_t col;
            if (!Colour(w[i], col)) return false;
            st.rows.push_back(col);
        }
        uint8_t sh;
        if (!Colour(w[9], sh)) return false;
        st.shadow = sh == kClear ? -1 : sh;
        styles[w[1]] = st;
        return true;
    }

    bool SheetCmd(const Words& a) {
        const auto& w = a.w;
        int v[4] = {};
        if (w.size() != 4 && w.size() != 6) return Fail(":sheet NAME W H [CELLW CELLH]");
        if (!Ints(w, 2, w.size() - 2, v)) return false;
        return NewSheet(w[1], v[0], v[1], w.size() == 6 ? v[2] : v[0], w.size() == 6 ? v[3] : v[1]);
    }

    bool SheetContinueCmd(const Words& a) {
        // add to a sheet begun in an earlier file
        for (auto& s : sheets)
            if (a.w.size() == 2 && s.name == a.w[1]) {
                cur = &s;
                pen = Pen{&cur->img, Rect{0, 0, s.img.w, s.img.h}, 0, 0};
                row = -1;
                return true;
            }
        return Fail(":sheet-continue needs a sheet begun earlier");
    }

    bool LabelCmd(const Words& a) {
        // :label NAME STYLE TEXT -- a picture holding just the text
        const auto& w = a.w;
        if (w.size() < 4) return Fail(":label NAME STYLE TEXT");
        std::string text = Rest(a.line.substr(1), 3);
        auto it = styles.find(w[2]);
        if (it == styles.end()) return Fail("unknown text style '" + w[2] + "'");
        if (!NewSheet(w[1], TextWidth(text), 8, TextWidth(text), 8)) return false;
        DrawText(pen, font, 0, 0, text, it->second.rows, it->second.shadow);
        return true;
    }

    // Pixel rows and shapes that follow go into this rectangle, rows starting at (dx, dy).
    void OpenBlock(const Rect& r, int dx, int dy) {
        pen = Pen{&cur->img, r, r.x, r.y};
        rowDx = dx;
        rowDy = dy;
        row = 0;
    }

    bool CellCmd(const Words& a) {
        const auto& w = a.w;
        int n;
        int v[2] = {};
        if (w.size() != 2 && w.size() != 4) return Fail(":cell N [X Y]");
        if (!CellNo(w[1], n)) return false;
        if (w.size() == 4 && !Ints(w, 2, 2, v)) return false;
        OpenBlock(CellRect(n), v[0], v[1]);
        return true;
    }

    bool AreaCmd(const Words& a) {
        int v[4] = {};
        if (!Ints(a.w, 1, 4, v)) return false;
        OpenBlock(Rect{v[0], v[1], v[2], v[3]}, 0, 0);
        return true;
    }

    // Copies cell s into cell d, mirrored by `mode`, shifted by (dx, dy).
    void CopyCell(int d, int s, const std::string& mode, int dx, int dy) {
        Rect rd = CellRect(d), rs = CellRect(s);
        Image src = cur->img;
        for (int y = 0; y < rd.h; ++y)
            for (int x = 0; x < rd.w; ++x) {
                int sx = x - dx, sy = y - dy;
                if (mode == "flip") sx = rs.w - 1 - sx;
                if (mode == "flipv") sy = rs.h - 1 - sy;
                uint8_t p = (sx < 0 || sy < 0 || sx >= rs.w || sy >= rs.h)
                                ? kClear
                                : src.At(rs.x + sx, rs.y + sy);
                cur->img.Set(rd.x + x, rd.y + y, p);
            }
    }

    bool CopyCmd(const Words& a) {
        // :copy DST SRC [flip|flipv|same] [DX DY]
        const auto& w = a.w;
        int v[2] = {};
        int d, s;
        if (w.size() < 3 || !CellNo(w[1], d) || !CellNo(w[2], s))
            return w.size() < 3 ? Fail(":copy DST SRC") : false;
        std::string mode = w.size() >= 4 && !Int(w[3], v[0]) ? w[3] : "same";
        size_t at = mode == "same" && w.size() >= 4 && Int(w[3], v[0]) ? 3 : 4;
        int dx = 0, dy = 0;
        if (w.size() >= at + 2) {
            if (!Ints(w, at, 2, v)) return false;
            dx = v[0];
            dy = v[1];
        }
        CopyCell(d, s, mode, dx, dy);
        OpenBlock(CellRect(d), 0, 0);
        return true;
    }

    bool OutlineCmd(const Words& a) {
        const auto& w = a.w;
        int first, last;
        uint8_t col;
        if (w.size() != 3 || !CellRange(w[1], first, last) || !Colour(w[2], col))
            return err.empty() ? Fail(":outline CELLS COLOUR") : false;
        for (int n = first; n <= last; ++n) Outline(CellRect(n), col);
        return true;
    }

    bool ReplaceCmd(const Words& a) {
        // :replace FROM TO [FROM TO ...] inside the current pen's clip
        const auto& w = a.w;
        if (w.size() < 3 || w.size() % 2 == 0) return Fail(":replace FROM TO ...");
        std::vector<std::pair<uint8_t, uint8_t>> map;
        for (size_t i = 1; i + 1 < w.size(); i += 2) {
            uint8_t from, to;
            if (!Colour(w[i], from) || !Colour(w[i + 1], to)) return false;
            map.push_back({from, to});
        }
        const Rect& r = pen.clip;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                for (auto& m : map)
                    if (cur->img.At(x, y) == m.first) {
                        cur->img.Set(x, y, m.second);
                        break;
                    }
        return true;
    }

    bool FillCmd(const Words& a) {
        uint8_t col;
        if (a.w.size() != 2 || !Colour(a.w[1], col))
            return err.empty() ? Fail(":fill COLOUR") : false;
        for (int y = 0; y < pen.clip.h; ++y)
            for (int x = 0; x < pen.clip.w; ++x) cur->img.Set(pen.clip.x + x, pen.clip.y + y, col);
        return true;
    }

    // :rect and :frame X Y W H COLOUR: a filled box or its border.
    bool BoxCmd(const Words& a) {
        const auto& w = a.w;
        const std::string& c = w[0];
        int v[4] = {};
        uint8_t col;
        if (w.size() != 6 || !Ints(w, 1, 4, v) || !Colour(w[5], col))
            return err.empty() ? Fail(":" + c + " X Y W H COLOUR") : false;
        // Only the part inside the clip is visited: the same pixels, whatever the box's size.
        int x0, x1, y0, y1;
        ClipSpan(pen.ox + v[0], v[2], pen.clip.x, pen.clip.w, x0, x1);
        ClipSpan(pen.oy + v[1], v[3], pen.clip.y, pen.clip.h, y0, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (c == "rect" || x == 0 || y == 0 || x == v[2] - 1 || y == v[3] - 1)
                    pen.Put(v[0] + x, v[1] + y, col);
        return true;
    }

    bool PxCmd(const Words& a) {
        int v[2] = {};
        uint8_t col;
        if (a.w.size() != 4 || !Ints(a.w, 1, 2, v) || !Colour(a.w[3], col))
            return err.empty() ? Fail(":px X Y C") : false;
        pen.Put(v[0], v[1], col);
        return true;
    }

    bool LineCmd(const Words& a) {
        int v[4] = {};
        uint8_t col;
        if (a.w.size() != 6 || !Ints(a.w, 1, 4, v) || !Colour(a.w[5], col))
            return err.empty() ? Fail(":line X0 Y0 X1 Y1 COLOUR") : false;
        int x0 = v[0], y0 = v[1], x1 = v[2], y1 = v[3];
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1, dy = -std::abs(y1 - y0),
            sy = y0 < y1 ? 1 : -1;
        int e = dx + dy;
        for (;;) {
            pen.Put(x0, y0, col);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * e;
            if (e2 >= dy) e += dy, x0 += sx;
            if (e2 <= dx) e += dx, y0 += sy;
        }
        return true;
    }

    // The shade band (0 dark .. 3 highlight) of a lit ellipse's point at (nx, ny), light from
    // the top-left and in front; ordered dithering keeps the edge of each band soft.
    static int BallLevel(int x, int y, float nx, float ny, float d, size_t colours) {
        float nz = std::sqrt(std::max(0.0f, 1.0f - d));
        float lit = -0.55f * nx - 0.55f * ny + 0.63f * nz;
        int lvl = lit > 0.82f && colours == 4 ? 3 : lit > 0.45f ? 2 : lit > 0.05f ? 1 : 0;
        float t = lit > 0.82f   ? 0
                  : lit > 0.45f ? (lit - 0.45f) / 0.37f
                  : lit > 0.05f ? (lit - 0.05f) / 0.4f
                                : 1;
        if (lvl < 3 && lvl > 0 && t < 0.2f && Bayer(x, y) < 8) lvl -= 1;
        return lvl;
    }

    bool OvalCmd(const Words& a) {
        // :oval CX CY RX RY C        flat ellipse
        // :ball CX CY RX RY DARK MID LIGHT [HIGHLIGHT]   lit from the top-left
        const auto& w = a.w;
        const std::string& c = w[0];
        int v[4] = {};
        size_t need = c == "oval" ? 6 : 8;
        if (w.size() < need || !Ints(w, 1, 4, v)) return err.empty() ? Fail("bad :" + c) : false;
        uint8_t cols[4];
        size_t nc = w.size() - 5;
        if (nc > 4) return Fail("too many colours");
        for (size_t i = 0; i < nc; ++i)
            if (!Colour(w[5 + i], cols[i])) return false;
        float rx = float(v[2]) + 0.5f, ry = float(v[3]) + 0.5f;
        int xa, xb, ya, yb; // the ellipse's box, only where it meets the clip
        ClipSpan(pen.ox + v[0] - v[2], 2 * v[2] + 1, pen.clip.x, pen.clip.w, xa, xb);
        ClipSpan(pen.oy + v[1] - v[3], 2 * v[3] + 1, pen.clip.y, pen.clip.h, ya, yb);
        for (int y = ya - v[3]; y < yb - v[3]; ++y)
            for (int x = xa - v[2]; x < xb - v[2]; ++x) {
                float nx = float(x) / rx, ny = float(y) / ry;
                float d = nx * nx + ny * ny;
                if (d > 1.0f) continue;
                uint8_t col = cols[0];
                if (c == "ball")
                    col = cols[std::min<size_t>(size_t(BallLevel(x, y, nx, ny, d, nc)), nc - 1)];
                pen.Put(v[0] + x, v[1] + y, col);
            }
        return true;
    }

    bool TextCmd(const Words& a) {
        // :text X Y STYLE TEXT
        const auto& w = a.w;
        int v[2] = {};
        if (w.size() < 5 || !Ints(w, 1, 2, v))
            return err.empty() ? Fail(":text X Y STYLE TEXT") : false;
        auto it = styles.find(w[3]);
        if (it == styles.end()) return Fail("unknown text style '" + w[3] + "'");
        DrawText(pen, font, v[0], v[1], Rest(a.line.substr(1), 4), it->second.rows,
                 it->second.shadow);
        return true;
    }

    // One pass of an enlarged glyph's pixel (gx, gy) at (bx, by), S pixels square: 0 the deep
    // shadow, 1 the outline, 2 the style's rows with a lit top edge on every stroke.
    void BigPixel(int pass, const Style& st, const std::array<uint8_t, 8>& g, int gx, int gy,
                  int bx, int by, int S, uint8_t ol) {
        for (int yy = 0; yy < S; ++yy)
            for (int xx = 0; xx < S; ++xx) {
                if (pass == 0 && st.shadow >= 0)
                    pen.Put(bx + xx + S / 2 + 1, by + yy + S / 2 + 1, uint8_t(st.shadow));
                if (pass == 1)
                    for (int oy = -1; oy <= 1; ++oy)
                        for (int ox = -1; ox <= 1; ++ox) pen.Put(bx + xx + ox, by + yy + oy, ol);
                if (pass == 2) {
                    // rows of the style spread over the enlarged glyph height
                    size_t band = size_t(((gy * S + yy) * 7) / (7 * S));
                    uint8_t col = st.rows[band];
                    if (yy == 0 && gy > 0 && !(g[size_t(gy - 1)] & (0x80 >> gx))) col = st.rows[0];
                    pen.Put(bx + xx, by + yy, col);
                }
            }
    }

    bool BigCmd(const Words& a) {
        // :big X Y SCALE STYLE OUTLINE TEXT -- the font enlarged, outlined, with a deep shadow
        const auto& w = a.w;
        int v[3] = {};
        uint8_t ol;
        if (w.size() < 7 || !Ints(w, 1, 3, v) || !Colour(w[5], ol))
            return err.empty() ? Fail(":big X Y SCALE STYLE OUTLINE TEXT") : false;
        auto it = styles.find(w[4]);
        if (it == styles.end()) return Fail("unknown text style '" + w[4] + "'");
        std::string text = Rest(a.line.substr(1), 6);
        if (v[2] > MaxScale) return Fail(":big enlarges at most " + std::to_string(MaxScale) + "x");
        int S = std::max(1, v[2]);
        for (int pass = 0; pass < 3; ++pass)
            for (size_t i = 0; i < text.size(); ++i) {
                auto g = font.glyphs.find(text[i]);
                if (g == font.glyphs.end()) continue;
                // A glyph wholly right of the clip draws nothing, nor do the ones after it.
                if (pen.ox + v[0] + int(i) * 7 * S - 1 >= pen.clip.x + pen.clip.w) break;
                for (int gy = 0; gy < 7; ++gy)
                    for (int gx = 0; gx < 7; ++gx)
                        if (g->second[size_t(gy)] & (0x80 >> gx))
                            BigPixel(pass, it->second, g->second, gx, gy,
                                     v[0] + int(i) * 7 * S + gx * S, v[1] + gy * S, S, ol);
            }
        return true;
    }

    bool PasteCmd(const Words& a) {
        // :paste SHEET CELL X Y SCALE SX SY W H -- part of a cell of an earlier sheet,
        // enlarged SCALE times; portraits reuse the bosses' own pictures this way
        const auto& w = a.w;
        int v[8] = {};
        if (w.size() != 10 || !Ints(w, 2, 8, v))
            return err.empty() ? Fail(":paste SHEET CELL X Y SCALE SX SY W H") : false;
        const Sheet* src = nullptr;
        for (auto& s : sheets)
            if (s.name == w[1] && &s != cur) src = &s;
        if (!src) return Fail(":paste needs a sheet made earlier: " + w[1]);
        if (v[0] < 0 || v[0] >= src->Cells()) return Fail("cell outside " + w[1]);
        int across = src->Across();
        int cx = (v[0] % across) * src->cellW, cy = (v[0] / across) * src->cellH;
        if (v[3] > MaxScale)
            return Fail(":paste enlarges at most " + std::to_string(MaxScale) + "x");
        int S = std::max(1, v[3]);
        for (int y = 0; y < v[7] && v[5] + y < src->cellH; ++y)
            for (int x = 0; x < v[6] && v[4] + x < src->cellW; ++x) {
                uint8_t p = src->img.At(cx + v[4] + x, cy + v[5] + y);
                if (p == kClear) continue;
                for (int yy = 0; yy < S; ++yy)
                    for (int xx = 0; xx < S; ++xx) pen.Put(v[1] + x * S + xx, v[2] + y * S + yy, p);
            }
        return true;
    }

    bool GenCmd(const Words& a) {
        const auto& w = a.w;
        if (w.size() < 2) return Fail(":gen NAME ARGS");
        std::string e;
        if (!RunGenerator(w[1], std::vector<std::string>(w.begin() + 2, w.end()), pen, pal, e))
            return Fail(e);
        return true;
    }

    struct CommandEntry {
        const char* name;
        CommandFn run;
        bool needsSheet; // draws into the current sheet
    };
    static constexpr std::array<CommandEntry, 20> commands = {{
        {"style", &Compiler::StyleCmd, false},
        {"sheet", &Compiler::SheetCmd, false},
        {"sheet-continue", &Compiler::SheetContinueCmd, false},
        {"label", &Compiler::LabelCmd, false},
        {"cell", &Compiler::CellCmd, true},
        {"area", &Compiler::AreaCmd, true},
        {"copy", &Compiler::CopyCmd, true},
        {"outline", &Compiler::OutlineCmd, true},
        {"replace", &Compiler::ReplaceCmd, true},
        {"fill", &Compiler::FillCmd, true},
        {"rect", &Compiler::BoxCmd, true},
        {"frame", &Compiler::BoxCmd, true},
        {"px", &Compiler::PxCmd, true},
        {"line", &Compiler::LineCmd, true},
        {"oval", &Compiler::OvalCmd, true},
        {"ball", &Compiler::OvalCmd, true},
        {"text", &Compiler::TextCmd, true},
        {"big", &Compiler::BigCmd, true},
        {"paste", &Compiler::PasteCmd, true},
        {"gen", &Compiler::GenCmd, true},
    }};

    bool Command(const std::string& line) {
        Words a{line, {}};
        std::istringstream ss(line.substr(1));
        for (std::string t; ss >> t;) a.w.push_back(t);
        if (a.w.empty()) return Fail("empty command");
        const std::string& c = a.w[0];
        for (const auto& entry : commands) {
            if (c != entry.name) continue;
            if (entry.needsSheet && !NeedSheet()) return false;
            return (this->*entry.run)(a);
        }
        if (!NeedSheet()) return false;
        return Fail("unknown command ':" + c + "'");
    }

    // Draws one line of characters as one pixel row and moves down by one.
    bool Row(const std::string& line) {
        if (row < 0) return Fail("pixel row outside a :cell or :area block");
        for (size_t x = 0; x < line.size(); ++x) {
            char ch = line[x];
            // '.' and space leave the pixel as it is, while '_' below erases it; this matters when
            // rows are laid over a copied cell.
            if (ch == '.' || ch == ' ') continue;
            if (ch == '_') {
                pen.Put(int(x) + rowDx, row + rowDy, kClear);
                continue;
            }
            uint8_t col;
            if (!Colour(std::string(1, ch), col)) return false;
            pen.Put(int(x) + rowDx, row + rowDy, col);
        }
        // Rows of only dots count too. File drops empty lines before they get here, so a row to be
        // left untouched needs at least one '.'.
        ++row;
        return true;
    }

    // The lines of one source; `path` names it in messages.
    bool Source(const std::string& path, std::istream& in) {
        cur = nullptr;
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            where = path + ":" + std::to_string(n);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == ':') {
                if (!Command(line)) return false;
            } else if (!Row(line)) {
                return false;
            }
        }
        return true;
    }

    bool File(const std::string& path) {
        std::ifstream in(path);
        if (!in) {
            err = path + ": cannot open";
            return false;
        }
        return Source(path, in);
    }
};

} // namespace

bool CompileSheets(const std::string& assetDir, const Palette& pal, const Font& font,
                   std::vector<Sheet>& out, std::string& err) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(assetDir, ec))
        if (e.is_regular_file() && e.path().extension() == ".spr")
            files.push_back(e.path().string());
    if (ec) {
        err = assetDir + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end()); // styles are shared, so files run in name order
    out.clear();
    out.reserve(512);
    Compiler c{pal, font, out, {}, nullptr, {}, -1, 0, 0, {}, {}};
    for (const auto& f : files) {
        if (!c.File(f)) {
            err = c.err;
            return false;
        }
    }
    return true;
}

bool CompileSheetText(const std::string& name, const std::string& text, const Palette& pal,
                      const Font& font, std::vector<Sheet>& out, std::string& err) {
    out.clear();
    out.reserve(512);
    Compiler c{pal, font, out, {}, nullptr, {}, -1, 0, 0, {}, {}};
    std::istringstream in(text);
    if (c.Source(name, in)) return true;
    err = c.err;
    return false;
}

} // namespace sprites
