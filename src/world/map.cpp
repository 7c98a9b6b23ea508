#include "world/map.h"

TileMap tileMap;
std::array<int, 144> chipPictures;
std::array<int, 36> objectTilePictures;
std::array<int, 3> crumblePictures;
std::array<int, 6> backgroundPictures;

int LoadWorldPictures() {
    return 1;
}
int LoadStageMap(GameState&) {
    return 0;
}
