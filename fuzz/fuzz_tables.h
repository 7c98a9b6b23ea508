// The two type-table targets: one file from the input, the other as shipped; every row the
// loader keeps must have its measures in their ranges, whatever the file said.
#pragma once

#include "enemies/types.h"
#include "fuzz_support.h"
#include "game/assets.h"

namespace fuzz {

inline void RequireRowInRange(const TypeRow& row) {
    auto in = [](int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; };
    Require(in(row.pictureRow, 0, MaxPictureRow), "pictureRow out of range");
    Require(in(row.damage, 0, MaxTypeLife) && in(row.life, 0, MaxTypeLife), "life out of range");
    Require(in(row.score, 0, MaxTypeScore), "score out of range");
    Require(in(row.width, 0, MaxTypeSize) && in(row.height, 0, MaxTypeSize) &&
                in(row.hitWidth, 0, MaxTypeSize) && in(row.hitHeight, 0, MaxTypeSize),
            "size out of range");
    Require(in(row.drawOffsetX, -MaxTypeSize, MaxTypeSize) &&
                in(row.drawOffsetY, -MaxTypeSize, MaxTypeSize),
            "draw offset out of range");
    Require(in(row.tilesWide, 1, MaxTilesWide) && in(row.tilesHigh, 1, MaxTilesHigh),
            "tile span out of range");
    Require(row.pictures == nullptr || PictureSetCells(row.pictures) > 0, "unknown picture set");
}

// Loads the tables with `fuzzed` as the file at `fuzzedPath` and the shipped file at
// `otherPath`, then checks every row that was read.
inline void LoadTablesFrom(const uint8_t* data, size_t size, const char* fuzzedPath,
                           const char* otherPath, const std::string& other) {
    WriteFile(fuzzedPath, data, size);
    WriteFile(otherPath, other);
    if (!LoadTypeTables()) return;
    for (const TypeRow& row : enemyTypes) {
        if (row.tilesWide != 0) RequireRowInRange(row); // rows never read stay zero
    }
    for (const TypeRow& row : boltTypes) {
        if (row.tilesWide != 0) RequireRowInRange(row);
    }
}

} // namespace fuzz
