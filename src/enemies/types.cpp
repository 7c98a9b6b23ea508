#include "enemies/types.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/assets.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "world/text_fields.h"

namespace {

using textfields::DecimalPrefix;
using textfields::Tokenize;

constexpr int LineBufferSize = 200;
constexpr int RowValues = 17;

// What each measuring column may hold; a value outside is held at the nearest end. With
// these, no sum, difference or product the game makes of a row can overflow, and no body
// is probed over more tiles than a screen holds. Codes (behaviour, hitClass, dropKind,
// explosionKind) keep any value: one the game does not know does nothing.
struct ColumnRange {
    int column;
    int32_t low;
    int32_t high;
};
constexpr std::array<ColumnRange, 12> ColumnRanges = {{
    {3, 0, MaxPictureRow},           // pictureRow: past the set's cells nothing is drawn
    {5, 0, MaxTypeLife},             // damage
    {6, 0, MaxTypeLife},             // life
    {8, 0, MaxTypeScore},            // score (99999 resets it)
    {10, 0, MaxTypeSize},            // width
    {11, 0, MaxTypeSize},            // height
    {12, 0, MaxTypeSize},            // hitWidth
    {13, 0, MaxTypeSize},            // hitHeight
    {14, 1, MaxTilesWide},           // tilesWide
    {15, 1, MaxTilesHigh},           // tilesHigh
    {16, -MaxTypeSize, MaxTypeSize}, // drawOffsetX
    {17, -MaxTypeSize, MaxTypeSize}, // drawOffsetY
}};

int32_t InColumnRange(int column, int32_t v) {
    for (const ColumnRange& r : ColumnRanges) {
        if (r.column != column) continue;
        return v < r.low ? r.low : (v > r.high ? r.high : v);
    }
    return v;
}

// CSV column (1-based, after the label) into the row. Column 2, the picture set, is handled
// by the caller.
void StoreColumn(TypeRow& row, int column, int32_t v) {
    switch (column) {
    case 1: row.behaviour = v; break;
    case 3: row.pictureRow = v; break;
    case 4: row.hitClass = v; break;
    case 5: row.damage = v; break;
    case 6: row.life = v; break;
    case 7: row.dropKind = v; break;
    case 8: row.score = v; break;
    case 9: row.explosionKind = v; break;
    case 10: row.width = v; break;
    case 11: row.height = v; break;
    case 12: row.hitWidth = v; break;
    case 13: row.hitHeight = v; break;
    case 14: row.tilesWide = v; break;
    case 15: row.tilesHigh = v; break;
    case 16: row.drawOffsetX = v; break;
    case 17: row.drawOffsetY = v; break;
    default: break;
    }
}

// One table file into `table`. Rows beyond the table's room are not read (the first
// `capacity` rows are kept); values beyond the 17th in a row are dropped; a short row keeps
// the values of the row before it in the missing columns.
bool ReadTypeTable(const char* path, const char* errorText, TypeRow* table, int capacity,
                   const int* (*pictureSet)(int), int setCount) {
    std::memset(static_cast<void*>(table), 0, sizeof(TypeRow) * static_cast<std::size_t>(capacity));
    int file = OpenDataFile(path);
    if (file == 0) {
        ShowMessage(errorText);
        ShowFileProblem(path, LastLoadError());
        return false;
    }
    char line[LineBufferSize];
    if (ReadLine(line, LineBufferSize, file) == -1) {
        ShowFileProblem(path, "the file is empty");
        CloseDataFile(file);
        return false;
    }
    bool hasCount = false;
    int32_t count = DecimalPrefix(line, &hasCount);
    if (!hasCount) {
        // Without a row count the file cannot be trusted.
        ShowMessage(errorText);
        ShowFileProblem(path, "line 1 is not a row count");
        CloseDataFile(file);
        return false;
    }
    if (ReadLine(line, LineBufferSize, file) == -1) {
        ShowFileProblem(path, "the table ends before its heading line");
        CloseDataFile(file);
        return false;
    }
    if (count > capacity) count = capacity;

    int32_t working[RowValues] = {};
    for (int r = 0; r < count; ++r) {
        if (ReadLine(line, LineBufferSize, file) == -1) {
            char problem[96];
            std::snprintf(problem, sizeof problem, "the table ends after %d of its %d rows", r,
                          count);
            ShowFileProblem(path, problem);
            CloseDataFile(file);
            return false;
        }
        char* tokens[RowValues + 1];
        int n = Tokenize(line, tokens, RowValues + 1);
        for (int t = 1; t < n; ++t) working[t - 1] = DecimalPrefix(tokens[t], nullptr);
        TypeRow& row = table[r];
        for (int column = 1; column <= RowValues; ++column) {
            int32_t v = working[column - 1];
            if (column == 2) {
                if (v >= 0 && v < setCount) row.pictures = pictureSet(v);
            } else {
                StoreColumn(row, column, InColumnRange(column, v));
            }
        }
    }
    CloseDataFile(file);
    return true;
}

} // namespace

bool LoadTypeTables() {
    LoadEnemyPictureSets();
    LoadBoltPictureSets();
    if (!ReadTypeTable("data\\tekidata.csv", "tekidata.dat読み込みエラー", enemyTypes.data(),
                       EnemyTypeCapacity, EnemyPictureSet, EnemyPictureSets)) {
        return false;
    }
    return ReadTypeTable("data\\boltdata.csv", "boltdata.dat読み込みエラー", boltTypes.data(),
                         BoltTypeCapacity, BoltPictureSet, BoltPictureSets);
}
