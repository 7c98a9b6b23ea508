#include "world/map.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "game/game_state.h"
#include "platform/kit.h"
#include "world/text_fields.h"

TileMap tileMap;
std::array<int, 144> chipPictures;
std::array<int, 36> objectTilePictures;
std::array<int, 3> crumblePictures;
std::array<int, 6> backgroundPictures;

namespace {

constexpr int FirstLineSize = 100;
constexpr int RowLineSize = 1024;
constexpr char Digits[] = "0123456789";

// Fills one grid row from a line, from column 0; never past the row's storage.
void StoreRow(char* line, int32_t (&row)[MapColumns]) {
    char* tokens[MapColumns];
    int n = textfields::Tokenize(line, tokens, MapColumns);
    for (int c = 0; c < n; ++c) row[c] = textfields::DecimalPrefix(tokens[c]);
}

// Reads one grid (15 lines) into `grid`; false at the end of the file.
bool ReadGrid(int file, int32_t (&grid)[MapRows][MapColumns]) {
    char line[RowLineSize];
    for (int r = 0; r < MapRows; ++r) {
        if (ReadLine(line, RowLineSize, file) == -1) return false;
        StoreRow(line, grid[r]);
    }
    return true;
}

// The file of the game's stage and area; false when either has no file name.
bool MapFileName(const GameState& g, char* out, int size) {
    constexpr int32_t LastDigit = 9;
    if (g.stage < 0 || g.stage > LastDigit) return false;
    char stageChar = Digits[g.stage];
    if (IsSideArea(g.area)) {
        std::snprintf(out, static_cast<size_t>(size), "data\\map%c-s.csv", stageChar);
        return true;
    }
    if (g.area < 0 || g.area > LastDigit) return false;
    std::snprintf(out, static_cast<size_t>(size), "data\\map%c-%c.csv", stageChar, Digits[g.area]);
    return true;
}

// A start cell outside the grid is held at its nearest edge: the hero always starts on the
// map, where every position the game computes from his stays small.
int32_t StartPixels(int32_t cell, int32_t cells) {
    return std::clamp(cell, 0, cells - 1) * TileSize;
}

} // namespace

int LoadWorldPictures() {
    LoadImageStrip("media\\mapchip.png", 144, 16, 9, 16, 16, chipPictures.data());
    LoadImageStrip("media\\obj.png", 36, 12, 3, 16, 16, objectTilePictures.data());
    LoadImageStrip("media\\kblo.png", 3, 3, 1, 16, 16, crumblePictures.data());
    char path[32];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(path, sizeof path, "media\\haikei%d.png", i);
        backgroundPictures[static_cast<size_t>(i)] = LoadImage(path);
    }
    return 1;
}

int LoadStageMap(GameState& g) {
    char path[32] = "data\\map?.csv"; // a stage or area without a map file
    int file = 0;
    if (MapFileName(g, path, sizeof path)) file = OpenDataFile(path);
    if (file == 0) {
        ShowMessage("map.dat読み込みエラー");
        ShowFileProblem(path, LastLoadError());
        return 0;
    }

    char first[FirstLineSize];
    if (ReadLine(first, FirstLineSize, file) == -1) {
        ShowFileProblem(path, "the map is empty");
        CloseDataFile(file);
        return 0;
    }
    char* token[1];
    int32_t width = 0;
    if (textfields::Tokenize(first, token, 1) == 1) width = textfields::DecimalPrefix(token[0]);
    // A broken first line (no value, or 0 or less) still gives a usable one-column map.
    if (width < 1) width = 1;
    if (width >= MapColumns) width = MapColumns;
    tileMap.width = width;

    if (!ReadGrid(file, tileMap.tiles)) {
        ShowFileProblem(path, "the map ends inside its tile rows");
        CloseDataFile(file);
        return 0;
    }
    char separator[RowLineSize];
    ReadLine(separator, RowLineSize, file);
    if (!ReadGrid(file, tileMap.objects)) {
        ShowFileProblem(path, "the map ends inside its object rows");
        CloseDataFile(file);
        return 0;
    }

    int32_t* params = tileMap.objects[0];
    tileMap.backgroundIndex = params[1];
    g.areaDirection = params[2];
    g.timeLimit = params[3];
    g.startX = StartPixels(params[4], MapColumns);
    g.startY = StartPixels(params[5], MapRows);
    for (int c = 1; c <= 5; ++c) params[c] = EmptyCell;

    CloseDataFile(file);
    return width;
}

void MarkSpawned(int32_t row, int32_t col) {
    if (row >= 0 && row < MapRows && col >= 0 && col < MapColumns)
        tileMap.objects[row][col] = EmptyCell;
}
