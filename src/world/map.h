// The tile map of the current area and the world pictures.
#pragma once

#include <array>
#include <cstdint>

struct GameState;

constexpr int MapRows = 15;
constexpr int MapColumns = 1024;
constexpr int TileSize = 16;
constexpr int32_t EmptyCell = 255;
// A crumbling floor's cells count from first to last, then the tile breaks: a crumble
// trigger under the hero's feet starts the count of the floor, the stage effect the count of
// its crumbling row (which stays solid while it counts).
constexpr int32_t CrumbleFirstCell = 300, CrumbleLastCell = 360;
constexpr int32_t CrumbleRowFirstCell = 400, CrumbleRowLastCell = 460;

struct TileMap {
    int32_t tiles[MapRows][MapColumns];
    int32_t objects[MapRows][MapColumns];
    int32_t width;
    int32_t backgroundIndex;
};

extern TileMap tileMap;

extern std::array<int, 144> chipPictures;
extern std::array<int, 36> objectTilePictures;
extern std::array<int, 3> crumblePictures;
extern std::array<int, 6> backgroundPictures;

// Clears the marker at (row, col) once its thing has been placed (cells outside the grid are
// left alone).
void MarkSpawned(int32_t row, int32_t col);

int LoadWorldPictures();
// Returns the map width on success, 0 on failure.
int LoadStageMap(GameState& g);
