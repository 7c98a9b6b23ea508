#include "enemies/types.h"

#include <cstdint>
#include <cstring>

#include "platform/kit.h"
#include "world/text_fields.h"

std::array<TypeRow, EnemyTypeCapacity> enemyTypes;
std::array<TypeRow, BoltTypeCapacity> boltTypes;
std::array<Body, PoolSize> enemies;

namespace {

using textfields::DecimalPrefix;
using textfields::Tokenize;

// Picture sets: loaded once, rows point at their handle arrays.
std::array<int, 12> teki1Cells;
std::array<int, 36> teki2Cells;
std::array<int, 6> teki3Cells;
std::array<int, 9> teki4Cells;
std::array<int, 6> boss1Cells;
std::array<int, 3> boss2Cells;
std::array<int, 6> boss3Cells;
std::array<int, 1> chestCell;
std::array<int, 6> liftCells;
std::array<int, 3> boss4Cells;

std::array<int, 30> tekitamaCells;
std::array<int, 18> tekitama2x2Cells;
std::array<int, 6> tekitama1x2Cells;
std::array<int, 42> itemCells;
std::array<int, 6> kakusiCells;

constexpr int EnemyPictureSets = 10;
constexpr int BoltPictureSets = 5;

const std::array<const int*, EnemyPictureSets> enemySets = {
    teki1Cells.data(), teki2Cells.data(), teki3Cells.data(), teki4Cells.data(), boss1Cells.data(),
    boss2Cells.data(), boss3Cells.data(), chestCell.data(),  liftCells.data(),  boss4Cells.data(),
};
const std::array<const int*, BoltPictureSets> boltSets = {
    tekitamaCells.data(), tekitama2x2Cells.data(), tekitama1x2Cells.data(),
    itemCells.data(),     kakusiCells.data(),
};
// How many cells each set holds, in the same order.
constexpr std::array<int, EnemyPictureSets> enemySetCells = {
    static_cast<int>(teki1Cells.size()), static_cast<int>(teki2Cells.size()),
    static_cast<int>(teki3Cells.size()), static_cast<int>(teki4Cells.size()),
    static_cast<int>(boss1Cells.size()), static_cast<int>(boss2Cells.size()),
    static_cast<int>(boss3Cells.size()), static_cast<int>(chestCell.size()),
    static_cast<int>(liftCells.size()),  static_cast<int>(boss4Cells.size()),
};
constexpr std::array<int, BoltPictureSets> boltSetCells = {
    static_cast<int>(tekitamaCells.size()),    static_cast<int>(tekitama2x2Cells.size()),
    static_cast<int>(tekitama1x2Cells.size()), static_cast<int>(itemCells.size()),
    static_cast<int>(kakusiCells.size()),
};

constexpr int LineBufferSize = 200;
constexpr int RowValues = 17;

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
                   const int* const* sets, int setCount) {
    std::memset(static_cast<void*>(table), 0, sizeof(TypeRow) * static_cast<std::size_t>(capacity));
    int file = OpenDataFile(path);
    if (file == 0) {
        ShowMessage(errorText);
        return false;
    }
    char line[LineBufferSize];
    if (ReadLine(line, LineBufferSize, file) == -1) {
        CloseDataFile(file);
        return false;
    }
    bool hasCount = false;
    int32_t count = DecimalPrefix(line, &hasCount);
    if (!hasCount) {
        // Without a row count the file cannot be trusted.
        ShowMessage(errorText);
        CloseDataFile(file);
        return false;
    }
    if (ReadLine(line, LineBufferSize, file) == -1) {
        CloseDataFile(file);
        return false;
    }
    if (count > capacity) count = capacity;

    int32_t working[RowValues] = {};
    for (int r = 0; r < count; ++r) {
        if (ReadLine(line, LineBufferSize, file) == -1) {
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
                if (v >= 0 && v < setCount) row.pictures = sets[v];
            } else {
                StoreColumn(row, column, v);
            }
        }
    }
    CloseDataFile(file);
    return true;
}

void LoadEnemyPictureSets() {
    LoadImageStrip("media\\teki1.png", 12, 3, 4, 16, 16, teki1Cells.data());
    LoadImageStrip("media\\teki2.png", 36, 3, 12, 16, 32, teki2Cells.data());
    // Six cells asked of a 3 x 1 strip: the kit gives -1 for the three outside the picture.
    LoadImageStrip("media\\teki3.png", 6, 3, 1, 32, 16, teki3Cells.data());
    LoadImageStrip("media\\teki4.png", 9, 3, 3, 32, 32, teki4Cells.data());
    LoadImageStrip("media\\boss1.png", 6, 3, 2, 32, 48, boss1Cells.data());
    LoadImageStrip("media\\boss2.png", 3, 3, 1, 48, 32, boss2Cells.data());
    LoadImageStrip("media\\boss3.png", 6, 3, 2, 32, 64, boss3Cells.data());
    chestCell[0] = LoadImage("media\\chest.png");
    LoadImageStrip("media\\lift.png", 6, 3, 2, 32, 16, liftCells.data());
    LoadImageStrip("media\\boss4.png", 3, 3, 1, 19, 34, boss4Cells.data());
}

void LoadBoltPictureSets() {
    LoadImageStrip("media\\tekitama.png", 30, 6, 5, 16, 16, tekitamaCells.data());
    LoadImageStrip("media\\tekitama2x2.png", 18, 6, 3, 32, 32, tekitama2x2Cells.data());
    LoadImageStrip("media\\tekitama1x2.png", 6, 6, 1, 16, 32, tekitama1x2Cells.data());
    LoadImageStrip("media\\item.png", 42, 6, 7, 16, 16, itemCells.data());
    LoadImageStrip("media\\kakusi.png", 6, 6, 1, 64, 32, kakusiCells.data());
}

} // namespace

const int* EnemyPictureSet(int set) {
    return set >= 0 && set < EnemyPictureSets ? enemySets[set] : nullptr;
}
const int* BoltPictureSet(int set) {
    return set >= 0 && set < BoltPictureSets ? boltSets[set] : nullptr;
}

int PictureSetCells(const int* pictures) {
    if (pictures == nullptr) return 0;
    for (int set = 0; set < EnemyPictureSets; ++set)
        if (enemySets[set] == pictures) return enemySetCells[set];
    for (int set = 0; set < BoltPictureSets; ++set)
        if (boltSets[set] == pictures) return boltSetCells[set];
    return 0;
}

bool LoadTypeTables() {
    LoadEnemyPictureSets();
    LoadBoltPictureSets();
    if (!ReadTypeTable("data\\tekidata.csv", "tekidata.dat読み込みエラー", enemyTypes.data(),
                       EnemyTypeCapacity, enemySets.data(), EnemyPictureSets)) {
        return false;
    }
    return ReadTypeTable("data\\boltdata.csv", "boltdata.dat読み込みエラー", boltTypes.data(),
                         BoltTypeCapacity, boltSets.data(), BoltPictureSets);
}
