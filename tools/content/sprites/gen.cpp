// Procedural pieces for pictures too large to draw pixel by pixel: skies, ridges, silhouettes,
// textures. Every one is seeded from its arguments, so the output never changes between runs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "exact_math.h"
#include "sprites.h"

namespace sprites {

namespace {

uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    uint32_t h = 2166136261u;
    for (uint32_t v : {a, b, c}) {
        h = (h ^ v) * 16777619u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
    }
    return h;
}

// Value noise in 0..1 along x, smooth between lattice points `step` apart.
float Noise1(uint32_t seed, float x, float step) {
    float f = x / step;
    int i = int(std::floor(f));
    float t = f - float(i);
    t = t * t * (3 - 2 * t);
    float a = float(Hash(seed, uint32_t(i)) & 0xffff) / 65535.0f;
    float b = float(Hash(seed, uint32_t(i + 1)) & 0xffff) / 65535.0f;
    return a + (b - a) * t;
}

// Three octaves of value noise, 0..1.
float Fractal(uint32_t seed, float x, float step) {
    return (Noise1(seed, x, step) * 4 + Noise1(seed + 1, x, step / 2) * 2 +
            Noise1(seed + 2, x, step / 4)) /
           7;
}

struct Args {
    const std::vector<std::string>& w;
    const Palette& pal;
    std::string& err;
    bool ok = true;
    int Int(size_t i) {
        if (i >= w.size()) {
            ok = false;
            err = "missing argument " + std::to_string(i + 1);
            return 0;
        }
        char* end = nullptr;
        long v = std::strtol(w[i].c_str(), &end, 10);
        if (*end) ok = false, err = "'" + w[i] + "' is not a number";
        return int(v);
    }
    uint8_t Col(size_t i) {
        if (i >= w.size() || w[i].size() != 1) {
            ok = false;
            err = "missing colour " + std::to_string(i + 1);
            return 0;
        }
        int v = pal.byChar[static_cast<unsigned char>(w[i][0]) & 127];
        if (v == -2) return kClear;
        if (v < 0) ok = false, err = "'" + w[i] + "' is not in the palette";
        return uint8_t(std::max(v, 0));
    }
};

// sky Y0 Y1 C1 C2 ... : vertical bands from C1 at Y0 to the last colour at Y1, dithered between.
void Sky(Args& a, const Pen& pen) {
    int y0 = a.Int(0), y1 = a.Int(1);
    std::vector<uint8_t> cols;
    for (size_t i = 2; i < a.w.size(); ++i) cols.push_back(a.Col(i));
    if (!a.ok || cols.size() < 2 || y1 <= y0) {
        if (a.ok) a.ok = false, a.err = "sky Y0 Y1 C1 C2 ...";
        return;
    }
    for (int y = y0; y < y1; ++y) {
        float t = float(y - y0) / float(y1 - y0) * float(cols.size() - 1);
        int i = std::min(int(t), int(cols.size()) - 2);
        float f = t - float(i);
        for (int x = 0; x < pen.clip.w; ++x)
            pen.Put(x, y,
                    (f * 16 > float(Bayer(x, y)) + 0.5f) ? cols[size_t(i) + 1] : cols[size_t(i)]);
    }
}

// ridge SEED BASE AMP STEP C [TOP]: everything below a noisy skyline, with an optional lit rim.
void Ridge(Args& a, const Pen& pen) {
    uint32_t seed = uint32_t(a.Int(0));
    int base = a.Int(1), amp = a.Int(2), step = std::max(1, a.Int(3));
    uint8_t c = a.Col(4);
    bool rim = a.w.size() > 5;
    uint8_t top = rim ? a.Col(5) : c;
    if (!a.ok) return;
    for (int x = 0; x < pen.clip.w; ++x) {
        int y = base - int(Fractal(seed, float(x), float(step)) * float(amp));
        for (int yy = y; yy < pen.clip.h; ++yy) pen.Put(x, yy, (rim && yy == y) ? top : c);
    }
}

// stars SEED COUNT Y0 Y1 C [C2]: single pixels, a few brighter ones with a cross.
void Stars(Args& a, const Pen& pen) {
    uint32_t seed = uint32_t(a.Int(0));
    int n = a.Int(1), y0 = a.Int(2), y1 = a.Int(3);
    uint8_t c = a.Col(4);
    uint8_t c2 = a.w.size() > 5 ? a.Col(5) : c;
    // an area off the sheet clips to nothing: no star has anywhere to go
    if (!a.ok || y1 <= y0 || pen.clip.w <= 0) return;
    for (int i = 0; i < n; ++i) {
        int x = int(Hash(seed, uint32_t(i), 1) % uint32_t(pen.clip.w));
        int y = y0 + int(Hash(seed, uint32_t(i), 2) % uint32_t(y1 - y0));
        bool big = Hash(seed, uint32_t(i), 3) % 7 == 0;
        pen.Put(x, y, big ? c2 : c);
        if (big) {
            pen.Put(x - 1, y, c);
            pen.Put(x + 1, y, c);
            pen.Put(x, y - 1, c);
            pen.Put(x, y + 1, c);
        }
    }
}

void Oval(const Pen& pen, int cx, int cy, int rx, int ry, uint8_t c) {
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x) {
            float nx = float(x) / (float(rx) + 0.5f), ny = float(y) / (float(ry) + 0.5f);
            if (nx * nx + ny * ny <= 1.0f) pen.Put(cx + x, cy + y, c);
        }
}

// clouds SEED COUNT Y0 Y1 SHADE BODY LIGHT: puffy banks, flat-bottomed, lit from above.
void Clouds(Args& a, const Pen& pen) {
    uint32_t seed = uint32_t(a.Int(0));
    int n = a.Int(1), y0 = a.Int(2), y1 = a.Int(3);
    uint8_t shade = a.Col(4), body = a.Col(5), light = a.Col(6);
    if (!a.ok || y1 <= y0) return;
    for (int i = 0; i < n; ++i) {
        int cx = int(Hash(seed, uint32_t(i), 1) % uint32_t(pen.clip.w + 40)) - 20;
        int cy = y0 + int(Hash(seed, uint32_t(i), 2) % uint32_t(y1 - y0));
        int len = 24 + int(Hash(seed, uint32_t(i), 3) % 50);
        // three passes: shadow underside, body, sunlit top
        for (int pass = 0; pass < 3; ++pass) {
            uint8_t c = pass == 0 ? shade : pass == 1 ? body : light;
            int lift = pass * -2;
            for (int k = 0; k < len / 8 + 1; ++k) {
                int px = cx - len / 2 + k * 8 + int(Hash(seed, uint32_t(i * 31 + k), 4) % 5);
                int r = 5 + int(Hash(seed, uint32_t(i * 31 + k), 5) % 6) - pass * 2;
                if (r < 2) continue;
                Oval(pen, px - pass, cy - r / 2 + lift, r + 2, r, c);
            }
        }
    }
}

// towers SEED COUNT BASE C WINDOW: a castle or citadel skyline of crenellated towers.
void Towers(Args& a, const Pen& pen) {
    uint32_t seed = uint32_t(a.Int(0));
    int n = a.Int(1), base = a.Int(2);
    uint8_t c = a.Col(3), win = a.Col(4);
    bool spires = a.w.size() > 5 && a.w[5] == "spires";
    bool ruins = a.w.size() > 5 && a.w[5] == "ruins";
    if (!a.ok) return;
    for (int i = 0; i < n; ++i) {
        int w = ruins ? 6 + int(Hash(seed, uint32_t(i), 1) % 5)
                      : 10 + int(Hash(seed, uint32_t(i), 1) % 16);
        // A tower as wide as the picture (or wider) stands at its left edge.
        const int room = pen.clip.w - w;
        int x = room > 0 ? int(Hash(seed, uint32_t(i), 2) % uint32_t(room)) : 0;
        int h = 24 + int(Hash(seed, uint32_t(i), 3) % 60);
        int top = base - h;
        for (int xx = x; xx < x + w; ++xx) {
            int bite = ruins ? int(Hash(seed, uint32_t(i * 17 + xx - x), 9) % 6) : 0;
            for (int y = top + bite; y < pen.clip.h; ++y) pen.Put(xx, y, c);
        }
        if (ruins) {
            // a broken column: capital band, fluting, a jagged break at the top
            for (int k = 0; k < w; ++k) {
                int bite = int(Hash(seed, uint32_t(i * 17 + k), 9) % 6);
                if (k % 3 == 1)
                    for (int y = top + bite + 2; y < base; y += 2) pen.Put(x + k, y, win);
            }
            for (int k = -2; k < w + 2; ++k) {
                pen.Put(x + k, base - 1, c), pen.Put(x + k, base - 2, c);
            }
            continue;
        }
        if (spires) {
            for (int k = 0; k < w; ++k) {
                int hh = (k < w / 2 ? k : w - 1 - k) * 2 + 2;
                for (int y = top - hh; y < top; ++y) pen.Put(x + k, y, c);
            }
        } else {
            for (int k = 0; k < w; k += 4) {
                pen.Put(x + k, top - 1, c), pen.Put(x + k + 1, top - 1, c);
                pen.Put(x + k, top - 2, c), pen.Put(x + k + 1, top - 2, c);
            }
        }
        for (int wy = top + 6; wy < base - 6; wy += 12)
            if (Hash(seed, uint32_t(i), uint32_t(wy)) % 3) {
                int wx = x + w / 2 - 1;
                pen.Put(wx, wy, win), pen.Put(wx + 1, wy, win);
                pen.Put(wx, wy + 1, win), pen.Put(wx + 1, wy + 1, win);
                pen.Put(wx, wy + 2, win), pen.Put(wx + 1, wy + 2, win);
            }
    }
}

// trees SEED COUNT BASE MINH MAXH C [LIGHT]: pine silhouettes standing on BASE.
void Trees(Args& a, const Pen& pen) {
    uint32_t seed = uint32_t(a.Int(0));
    // heights kept to what a sheet can show, so the sums below never overflow
    int n = a.Int(1), base = a.Int(2), minh = std::clamp(a.Int(3), 0, 4096);
    int maxh = std::clamp(a.Int(4), minh + 1, 4097);
    uint8_t c = a.Col(5);
    bool lit = a.w.size() > 6;
    uint8_t light = lit ? a.Col(6) : c;
    if (!a.ok) return;
    for (int i = 0; i < n; ++i) {
        int x = int(Hash(seed, uint32_t(i), 1) % uint32_t(pen.clip.w + 16)) - 8;
        int h = minh + int(Hash(seed, uint32_t(i), 2) % uint32_t(maxh - minh));
        int b = base + int(Hash(seed, uint32_t(i), 3) % 6);
        for (int y = 0; y < h; ++y) {
            int half = (y * (h / 3 + 2)) / h;
            half -= (y % 6 < 2 && y > 4) ? 1 : 0; // layered boughs
            for (int k = -half; k <= half; ++k)
                pen.Put(x + k, b - h + y, (lit && k == -half && y > 2) ? light : c);
        }
        for (int y = b; y < b + 4; ++y) pen.Put(x, y, c);
    }
}

// spikes SEED COUNT FROMTOP LEN C [LIGHT]: stalactites (FROMTOP 1) or stalagmites (0) of the clip.
void Spikes(Args& a, const Pen& pen) {
    uint32_t seed = uint32_t(a.Int(0));
    int n = a.Int(1), fromTop = a.Int(2), len = std::clamp(a.Int(3), 4, 4096);
    uint8_t c = a.Col(4);
    bool lit = a.w.size() > 5;
    uint8_t light = lit ? a.Col(5) : c;
    if (!a.ok || pen.clip.w <= 0) return;
    for (int i = 0; i < n; ++i) {
        int x = int(Hash(seed, uint32_t(i), 1) % uint32_t(pen.clip.w));
        int l = len / 3 + int(Hash(seed, uint32_t(i), 2) % uint32_t(len));
        int w = 3 + int(Hash(seed, uint32_t(i), 3) % 7);
        for (int y = 0; y < l; ++y) {
            int half = (w * (l - y)) / l;
            int yy = fromTop ? y : pen.clip.h - 1 - y;
            for (int k = -half; k <= half; ++k) pen.Put(x + k, yy, (lit && k == -half) ? light : c);
        }
    }
}

// speckle SEED PERCENT C [C2]: scattered pixels, for grain in stone and earth.
void Speckle(Args& a, const Pen& pen) {
    uint32_t seed = uint32_t(a.Int(0));
    int pct = a.Int(1);
    uint8_t c = a.Col(2);
    bool two = a.w.size() > 3;
    uint8_t c2 = two ? a.Col(3) : c;
    if (!a.ok) return;
    for (int y = 0; y < pen.clip.h; ++y)
        for (int x = 0; x < pen.clip.w; ++x) {
            uint32_t h = Hash(seed, uint32_t(x), uint32_t(y));
            if (int(h % 100) < pct) {
                // light grains go to the top-left of a dark one, like a small pit lit from there
                pen.Put(x, y, c);
                if (two) pen.Put(x - 1, y - 1, c2);
            }
        }
}

// bricks W H MORTAR [LIGHT DARK]: courses of bricks over the clip, each brick bevelled.
void Bricks(Args& a, const Pen& pen) {
    int bw = std::max(2, a.Int(0)), bh = std::max(2, a.Int(1));
    uint8_t mortar = a.Col(2);
    bool bevel = a.w.size() > 4;
    uint8_t light = bevel ? a.Col(3) : mortar, dark = bevel ? a.Col(4) : mortar;
    if (!a.ok) return;
    for (int y = 0; y < pen.clip.h; ++y)
        for (int x = 0; x < pen.clip.w; ++x) {
            int course = y / bh;
            int xx = x + (course % 2) * (bw / 2);
            int bx = xx % bw, by = y % bh;
            if (by == bh - 1 || bx == bw - 1)
                pen.Put(x, y, mortar);
            else if (bevel && (by == 0 || bx == 0))
                pen.Put(x, y, light);
            else if (bevel && (by == bh - 2 || bx == bw - 2))
                pen.Put(x, y, dark);
        }
}

// bevel LIGHT DARK [WIDTH]: lit top and left edges, shaded bottom and right edges of the clip.
void Bevel(Args& a, const Pen& pen) {
    uint8_t light = a.Col(0), dark = a.Col(1);
    int width = a.w.size() > 2 ? a.Int(2) : 1;
    if (!a.ok) return;
    int w = pen.clip.w, h = pen.clip.h;
    int x0 = pen.clip.x - pen.ox, y0 = pen.clip.y - pen.oy;
    for (int k = 0; k < width; ++k) {
        for (int x = k; x < w - k; ++x)
            pen.Put(x0 + x, y0 + k, light), pen.Put(x0 + x, y0 + h - 1 - k, dark);
        for (int y = k; y < h - k; ++y)
            pen.Put(x0 + k, y0 + y, light), pen.Put(x0 + w - 1 - k, y0 + y, dark);
    }
}

// hgrad Y0 Y1 C1 C2 ... over only the pixels of colour ONLY (first arg) -- shading inside a shape.
void Recolour(Args& a, const Pen& pen) {
    uint8_t only = a.Col(0);
    int y0 = a.Int(1), y1 = a.Int(2);
    std::vector<uint8_t> cols;
    for (size_t i = 3; i < a.w.size(); ++i) cols.push_back(a.Col(i));
    if (!a.ok || cols.size() < 2 || y1 <= y0) {
        if (a.ok) a.ok = false, a.err = "shade ONLY Y0 Y1 C1 C2 ...";
        return;
    }
    int x0 = pen.clip.x - pen.ox;
    for (int y = y0; y < y1; ++y) {
        float t = float(y - y0) / float(y1 - y0) * float(cols.size() - 1);
        int i = std::min(int(t), int(cols.size()) - 2);
        float f = t - float(i);
        for (int x = x0; x < x0 + pen.clip.w; ++x)
            if (pen.Get(x, y) == only)
                pen.Put(x, y,
                        (f * 16 > float(Bayer(x, y)) + 0.5f) ? cols[size_t(i) + 1]
                                                             : cols[size_t(i)]);
    }
}

// wave SEED PHASE DEEP MID CREST: a 16x16 tile of water or lava, PHASE 0..3 of a loop that
// tiles sideways: a rolling crest on top and drifting ripples below.
void Wave(Args& a, const Pen& pen) {
    uint32_t seed = uint32_t(a.Int(0));
    int phase = a.Int(1);
    uint8_t deep = a.Col(2), mid = a.Col(3), crest = a.Col(4);
    if (!a.ok) return;
    constexpr float kTau = 6.2831853f;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float s = exact::Sinf((float(x) / 16.0f + float(phase) / 4.0f) * kTau);
            int surface = s > 0.3f ? 0 : s > -0.3f ? 1 : 2; // the top edge rises and falls
            uint8_t c = deep;
            if (y < surface)
                c = kClear;
            else if (y == surface)
                c = crest;
            else if (y <= surface + 2 || (y < 8 && Bayer(x, y) < (8 - y)))
                c = mid; // below the crest, then dithered into the depth
            pen.Put(x, y, c);
        }
    // ripples: short light dashes drifting one step per phase, wrapping around the tile
    for (int i = 0; i < 4; ++i) {
        int ry = 6 + int(Hash(seed, uint32_t(i), 1) % 9u);
        int rx = int(Hash(seed, uint32_t(i), 2) % 16u) + phase * 4;
        for (int k = 0; k < 3; ++k) pen.Put((rx + k) % 16, ry, k == 1 ? crest : mid);
    }
}

// conveyor DIR PART PHASE: a 16x16 belt tile; DIR 1 right, -1 left; PART 0 left end, 1 middle,
// 2 right end; PHASE 0..3 moves the ridges and the chevrons 4 pixels per step.
void Conveyor(Args& a, const Pen& pen) {
    int dir = a.Int(0), part = a.Int(1), phase = a.Int(2);
    if (!a.ok) return;
    const Palette& p = a.pal;
    auto C = [&](char ch) { return uint8_t(p.byChar[static_cast<unsigned char>(ch)]); };
    int shift = ((dir * phase * 4) % 16 + 16) % 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int u = (x - shift + 16) % 16;
            uint8_t c;
            if (y == 0 || y == 3 || y == 5 || y == 11 || y == 15)
                c = C('k');
            else if (y <= 2)
                c = (u % 8 < 2) ? C('l') : (y == 1 ? C('a') : C('M'));
            else if (y == 4)
                c = C('l');
            else if (y >= 6 && y <= 10) {
                // chevrons pointing the way the belt runs
                int cy = y - 8, cu = dir > 0 ? 7 - u % 8 : u % 8;
                int d = cy < 0 ? -cy : cy;
                c = (cu == d + 2 || cu == d + 3) ? C('y') : C('d');
            } else
                c = y == 12 ? C('a') : C('m');
            pen.Put(x, y, c);
        }
    if (part == 1) return;
    // rollers at the ends, with a spoke that turns with the belt
    int cx = part == 0 ? 3 : 12;
    for (int y = -3; y <= 3; ++y)
        for (int x = -3; x <= 3; ++x) {
            int d = x * x + y * y;
            if (d > 12) continue;
            uint8_t c = d > 8 ? C('k') : (x + y < -1 ? C('l') : x + y > 1 ? C('m') : C('a'));
            pen.Put(cx + x, 8 + y, c);
        }
    int sp = ((dir > 0 ? phase : -phase) % 4 + 4) % 4;
    const int sx[4] = {0, 1, 0, -1}, sy[4] = {-1, 0, 1, 0};
    pen.Put(cx + sx[sp], 8 + sy[sp], C('k'));
    pen.Put(cx + sx[sp] * 2, 8 + sy[sp] * 2, C('k'));
    pen.Put(cx, 8, C('w'));
}

} // namespace

bool RunGenerator(const std::string& name, const std::vector<std::string>& args, const Pen& pen,
                  const Palette& pal, std::string& err) {
    Args a{args, pal, err};
    if (name == "sky")
        Sky(a, pen);
    else if (name == "ridge")
        Ridge(a, pen);
    else if (name == "stars")
        Stars(a, pen);
    else if (name == "clouds")
        Clouds(a, pen);
    else if (name == "towers")
        Towers(a, pen);
    else if (name == "trees")
        Trees(a, pen);
    else if (name == "spikes")
        Spikes(a, pen);
    else if (name == "speckle")
        Speckle(a, pen);
    else if (name == "bricks")
        Bricks(a, pen);
    else if (name == "bevel")
        Bevel(a, pen);
    else if (name == "shade")
        Recolour(a, pen);
    else if (name == "wave")
        Wave(a, pen);
    else if (name == "conveyor")
        Conveyor(a, pen);
    else {
        err = "unknown generator '" + name + "'";
        return false;
    }
    if (!a.ok) err = name + ": " + err;
    return a.ok;
}

} // namespace sprites
