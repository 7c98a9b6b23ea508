/*
 * Keeps a pool of explosions in which single blasts draw themselves for a few frames, while chains
 * draw nothing and instead drop sparks into the same pool along offsets read from a data file. A
 * chain also lets go of its owner's slot and reports the end of a boss. LoadEffects has to run
 * before a chain is spawned, since the first pattern's point count sets the chain's length. The
 * last functions change the tile grid directly, one step per call or all at once.
 */
#include "effects/explosions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "world/camera.h"
#include "world/map.h"

std::array<Explosion, 50> explosions;
std::array<ExplosionPattern, 4> explosionPatterns;
std::array<int, 3> explosionPictures;
std::array<int, 26> portraitPictures;
int32_t portraitNo;
int32_t portraitTimer;

namespace {

constexpr int BlastLife = 12;
// Kinds from here on are chains, and the kind minus this number picks the pattern: 8 uses pattern
// 0, 11 uses pattern 3.
constexpr int ChainKinds = 8;
constexpr int BakuLineSize = 100;

constexpr std::array<const char*, 25> PortraitFiles = {
    "media\\tp_b1_de.png",  "media\\tp_b2_de.png",  "media\\tp_b3_de.png",  "media\\tp_b4_de1.png",
    "media\\tp_b4_de2.png", "media\\tp_b5_de.png",  "media\\tp_b6_de1.png", "media\\tp_b6_de2.png",
    "media\\tp_b1_op.png",  "media\\tp_b2_op.png",  "media\\tp_b3_op.png",  "media\\tp_b4_op.png",
    "media\\tp_b5_op.png",  "media\\tp_b6_op.png",  "media\\tp_b1_sk.png",  "media\\tp_b3_sk1.png",
    "media\\tp_b3_sk2.png", "media\\tp_b5_sk1.png", "media\\tp_b5_sk2.png", "media\\tp_b5_sk3.png",
    "media\\tp_b6_sk1.png", "media\\tp_b6_sk2.png", "media\\tp_b6_sk3.png", "media\\tp_b6_sk4.png",
    "media\\tp_b6_sk5.png",
};

// Decimal prefix (white space, one sign, digits), clamped to int32; `end` gets the first
// character after it.
int32_t ReadNumber(const char* s, const char** end) {
    char* stop = nullptr;
    errno = 0;
    // Text without digits gives 0 and leaves the end at the start of the string. A number too long
    // for 64 bits is held at the type's limit by strtoll, so the clamp below still gets the right
    // sign.
    long long v = std::strtoll(s, &stop, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    if (end != nullptr) *end = stop;
    return static_cast<int32_t>(v);
}

// The patterns of data\baku.dat. More than four patterns, or more than 30 points in one, do
// not fit the table: the extra lines are read and dropped (the file must still hold them).
bool ReadPatterns() {
    const int file = OpenDataFile("data\\baku.dat");
    if (file == 0) {
        ShowFileProblem("data\\baku.dat", LastLoadError());
        return false;
    }
    char line[BakuLineSize];
    // The first line holds the number of patterns; each pattern is then a line with its point
    // count followed by one "dx,dy" line per point.
    bool ok = ReadLine(line, BakuLineSize, file) != -1;
    const int32_t patterns = ok ? ReadNumber(line, nullptr) : 0;
    for (int32_t p = 0; ok && p < patterns; ++p) {
        if (ReadLine(line, BakuLineSize, file) == -1) {
            ok = false;
            break;
        }
        const int32_t points = ReadNumber(line, nullptr);
        ExplosionPattern* stored = p < static_cast<int32_t>(explosionPatterns.size())
                                       ? &explosionPatterns[static_cast<size_t>(p)]
                                       : nullptr;
        if (stored != nullptr) {
            stored->count =
                points < 0 ? 0 : (points > MaxPatternPoints ? MaxPatternPoints : points);
        }
        // Loops over the count in the file, not the stored one: with 40 points, 30 are kept but
        // all 40 lines are consumed, or the next pattern would start reading in the middle of this
        // one.
        for (int32_t j = 0; j < points; ++j) {
            if (ReadLine(line, BakuLineSize, file) == -1) {
                ok = false;
                break;
            }
            const char* rest = line;
            const int32_t px = ReadNumber(line, &rest);
            // A line without a comma right after its first number gives a vertical offset of 0.
            const int32_t py = *rest == ',' ? ReadNumber(rest + 1, nullptr) : 0;
            if (stored != nullptr && j < MaxPatternPoints) {
                stored->dx[j] = std::clamp(px, -MaxPatternOffset, MaxPatternOffset);
                stored->dy[j] = std::clamp(py, -MaxPatternOffset, MaxPatternOffset);
            }
        }
    }
    CloseDataFile(file);
    if (!ok) ShowFileProblem("data\\baku.dat", "the file ends before its counts say");
    return ok;
}

// Kinds 3 and 6 are silent. Chain sparks are kind 3, and RunChain plays their sound itself.
int BlastSound(int32_t kind) {
    switch (kind) {
    case 1:
    case 4: return SndHitS09;
    case 2:
    case 5: return SndBom17a;
    default: return -1;
    }
}

int FirstFreeSlot() {
    for (int i = 0; i < static_cast<int>(explosions.size()); ++i) {
        if (explosions[static_cast<size_t>(i)].life <= 0) return i;
    }
    return -1;
}

// Offset of point `index` of pattern `q`: (0, 0) past its points, and for kinds that have
// no pattern of their own.
void PatternPoint(int32_t q, int32_t index, int32_t& dx, int32_t& dy) {
    dx = 0;
    dy = 0;
    if (q < 0 || q >= static_cast<int32_t>(explosionPatterns.size())) return;
    const ExplosionPattern& p = explosionPatterns[static_cast<size_t>(q)];
    if (index < 0 || index >= p.count || index >= MaxPatternPoints) return;
    dx = p.dx[index];
    dy = p.dy[index];
}

int32_t ChainLife() {
    // Four sparks go off every 10 frames, plus 10 frames to finish: 30 points give 300 / 4 + 10 =
    // 85. The length comes from pattern 0 for every chain kind.
    return explosionPatterns[0].count * 10 / 4 + 10;
}

void DrawBlast(const Explosion& e, float yOffset) {
    // Four frames per picture: life 12 to 9 shows cell 0, 8 to 5 cell 1, and 4 to 1 cell 2.
    const int cell = (BlastLife - e.life) / 4;
    if (cell < 0 || cell >= static_cast<int>(explosionPictures.size())) return;
    const int sx = static_cast<int>(e.x - static_cast<float>(camera.camX));
    const int sy = static_cast<int>(e.y - static_cast<float>(camera.camY) + yOffset);
    const int handle = explosionPictures[static_cast<size_t>(cell)];
    DrawImage(sx, sy, handle, 1);
    // The larger kinds repeat the 16-pixel picture in a two by two block, covering 32 by 32
    // pixels.
    if (e.kind >= 4) {
        DrawImage(sx + 16, sy, handle, 1);
        DrawImage(sx, sy + 16, handle, 1);
        DrawImage(sx + 16, sy + 16, handle, 1);
    }
}

// Returns true when the final boss's first form has finished exploding.
bool RunChain(GameState& g, Explosion& e) {
    const int32_t count = explosionPatterns[0].count;
    // The limit is tested per group of four, so a group may run past the pattern. With 30 points
    // the last group is 28 to 31: 28 and 29 have offsets, while 30, which gets the heavier sound,
    // and 31 burst at the chain's own position.
    if (e.life % 10 == 0 && e.burst <= count) {
        for (int k = 0; k < 4; ++k) {
            PlaySound(e.burst == count ? SndBom17a : SndBom01);
            const int slot = FirstFreeSlot();
            // With the pool full the spark is lost, but the burst count still advances, so the
            // chain keeps its timing.
            if (slot >= 0) {
                int32_t dx = 0;
                int32_t dy = 0;
                PatternPoint(e.kind - ChainKinds, e.burst, dx, dy);
                Explosion& spark = explosions[static_cast<size_t>(slot)];
                spark.x = e.x + static_cast<float>(dx);
                spark.y = e.y + static_cast<float>(dy);
                spark.kind = 3;
                spark.burst = 0;
                spark.life = BlastLife;
            }
            e.burst += 1;
        }
    }
    Body* owner = BodyAt(e.owner);
    if (owner == nullptr) return false;
    // DefeatEnemy leaves inUse set for explosion kinds above 6; the slot is released here, ten
    // updates from the chain's end.
    if (e.life == 10) owner->inUse = 0;
    if (e.life <= 1) {
        // Must come before the range test, which includes 30: the first form's end is reported to
        // the caller and does not clear the stage.
        if (e.ownerKind == 30) return true;
        if (e.ownerKind >= 25 && e.ownerKind <= 31) g.stageCleared = 1;
    }
    return false;
}

} // namespace

bool LoadEffects() {
    LoadImageStrip("media\\bakuen.png", 3, 3, 1, 16, 16, explosionPictures.data());
    if (!ReadPatterns()) return false;
    // Portrait numbers start at 1, so entry 0 gets no picture and the files go in one place
    // higher.
    portraitPictures[0] = -1;
    for (size_t i = 0; i < PortraitFiles.size(); ++i) {
        portraitPictures[i + 1] = LoadImage(PortraitFiles[i]);
    }
    return true;
}

// Does nothing when the pool is full. The owner is recorded just for chains; single blasts never
// look at it.
void SpawnExplosion(int32_t kind, float x, float y, Body* owner) {
    const int slot = FirstFreeSlot();
    if (slot < 0) return;
    Explosion& e = explosions[static_cast<size_t>(slot)];
    e.x = x;
    e.y = y;
    e.kind = kind;
    e.burst = 0;
    if (kind < ChainKinds) {
        e.life = BlastLife;
    } else {
        e.life = ChainLife();
        e.owner = RefTo(owner);
        e.ownerKind = owner != nullptr ? owner->kind : -1;
    }
}

bool UpdateExplosions(GameState& g, bool frozen, float yOffset) {
    bool finalFormDone = false;
    for (Explosion& e : explosions) {
        if (e.life <= 0) continue;
        if (e.kind >= 1 && e.kind <= 6) {
            // Sounds on the first frame alone. Life stands still in a pause, so without the frozen
            // test the sound would repeat on each paused frame.
            if (e.life == BlastLife && !frozen) {
                const int sound = BlastSound(e.kind);
                if (sound >= 0) PlaySound(sound);
            }
            DrawBlast(e, yOffset);
        } else if (e.kind >= ChainKinds && !frozen) {
            // A chain draws nothing itself: in a pause it simply waits.
            if (RunChain(g, e)) finalFormDone = true;
        }
        if (!frozen) e.life -= 1;
    }
    return finalFormDone;
}

void RunCrumblingRow(GameState& g) {
    if (g.effectActive != 1) return;
    constexpr int Row = 8;
    // A copy, so the whole call works on one window even after the step advances below. Columns s
    // + 2 to s + 7 are touched, which is why s must lie between -2 and MapColumns - 8.
    const int32_t s = g.effectStep;
    // A front outside the grid has nothing left to crumble.
    if (s < -2 || s > MapColumns - 8) {
        g.effectActive = 0;
        g.effectStep = 0;
        return;
    }
    auto tile = [&](int k) -> int32_t& { return tileMap.tiles[Row][s + k]; };
    // Every id from the last on is removed below; holding it there first keeps an id of the
    // map's own (any 32-bit number) from overflowing.
    constexpr int32_t First = CrumbleRowFirstCell, Last = CrumbleRowLastCell;
    auto raise = [&](int k) { tile(k) = std::min(tile(k), Last - 1) + 1; };
    // The three leading columns are forced to start crumbling; the three behind them only continue
    // if they have already begun.
    for (int k = 7; k >= 5; --k) {
        if (tile(k) < First) tile(k) = First;
        raise(k);
    }
    for (int k = 4; k >= 2; --k) {
        if (tile(k) >= First) raise(k);
    }
    // Moving on by three turns the leading columns into the trailing ones, where they finish their
    // last ids while the next three begin. From step 86 on the front stays put.
    if (tile(7) >= Last - 10 && g.effectStep < 86) g.effectStep += 3;
    if (tile(7) >= Last) {
        PlaySound(SndCrash19);
        tile(7) = EmptyCell;
        if (g.effectStep >= 86) {
            g.effectActive = 0;
            g.effectStep = 0;
        }
    }
    // These go silently: columns crumble in threes, and the crash for a group comes from column 7
    // or column 2.
    for (int k = 6; k >= 3; --k) {
        if (tile(k) >= Last) tile(k) = EmptyCell;
    }
    if (tile(2) >= Last) {
        PlaySound(SndCrash19);
        tile(2) = EmptyCell;
    }
}

void BreachFloor() {
    PlaySound(SndBom01);
    for (int c = 13; c <= 17; ++c) tileMap.tiles[11][c] = EmptyCell;
}
