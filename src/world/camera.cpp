#include "world/camera.h"

#include <algorithm>

#include "platform/kit.h"
#include "world/map.h"

Camera camera;

namespace {

constexpr int HeroScreenX = 152;
constexpr int HeroScreenY = 104;
constexpr int ViewColumns = 21;

// The picture of tile id v, or -1 for ids that show nothing.
int TilePicture(int32_t v, uint32_t clock) {
    if (v >= 0 && v <= 127) return chipPictures[static_cast<std::size_t>(v)];
    if (v >= 128 && v <= 136) {
        std::size_t cell = static_cast<std::size_t>((v - 128) * 4) + (clock / 6) % 4;
        return objectTilePictures[cell];
    }
    if ((v >= 300 && v <= 330) || (v >= 400 && v <= 430)) return crumblePictures[0];
    if ((v >= 331 && v <= 350) || (v >= 431 && v <= 450)) return crumblePictures[1];
    if ((v >= 351 && v <= 360) || (v >= 451 && v <= 460)) return crumblePictures[2];
    return -1;
}

int HeroCoordinate(float v) {
    // Far outside any map; keeps the conversion defined for a runaway body.
    if (!(v > -1.0e9f)) return -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return static_cast<int>(v);
}

} // namespace

void DrawWorld(const Body& hero, uint32_t clock, float shake) {
    int32_t bg = tileMap.backgroundIndex;
    if (bg >= 0 && bg < static_cast<int32_t>(backgroundPictures.size())) {
        DrawImage(0, 0, backgroundPictures[static_cast<std::size_t>(bg)], 1);
    }

    const int32_t width = tileMap.width;
    camera.camX = HeroCoordinate(hero.x) - HeroScreenX;
    camera.camY = HeroCoordinate(hero.y) - HeroScreenY;
    if (camera.camX < 0) camera.camX = 0;
    if (camera.camX + ScreenWidth > width * TileSize) camera.camX = (width - 20) * TileSize;
    if (camera.camY < 0) camera.camY = 0;
    if (camera.camY + ScreenHeight > MapRows * TileSize) camera.camY = 0;

    const int c0 = camera.camX / TileSize;
    const int r0 = camera.camY / TileSize;
    const int ox = -(camera.camX % TileSize);
    const int oy = -(camera.camY % TileSize);
    // Never reads past the stored columns, whatever the width says.
    const int lastColumn = std::min(width, MapColumns);
    for (int r = r0; r < r0 + MapRows; ++r) {
        if (r < 0 || r >= MapRows) continue;
        const float sy = static_cast<float>(oy + TileSize * (r - r0)) + shake;
        for (int c = c0; c < c0 + ViewColumns; ++c) {
            if (c < 0 || c >= lastColumn) continue;
            int picture = TilePicture(tileMap.tiles[r][c], clock);
            if (picture < 0) continue;
            DrawImage(ox + TileSize * (c - c0), static_cast<int>(sy), picture, 1);
        }
    }
}
