#include "world/camera.h"

#include <algorithm>

#include "platform/kit.h"
#include "world/collision.h"
#include "world/map.h"
#include "world/wall_backing.h"

Camera camera;

namespace {

constexpr int HeroScreenX = 152;
constexpr int HeroScreenY = 104;
constexpr int ViewColumns = 21;

// A crumbling cell as far as its count: whole, cracked, breaking.
int CrumblePicture(int32_t count) {
    if (count <= 30) return crumblePictures[0];
    if (count <= 50) return crumblePictures[1];
    return crumblePictures[2];
}

// The picture of tile id v, or -1 for ids that show nothing.
int TilePicture(int32_t v, uint32_t clock) {
    if (v >= 0 && v <= 127) return chipPictures[static_cast<std::size_t>(v)];
    if (v >= 128 && v <= 136) {
        std::size_t cell = static_cast<std::size_t>((v - 128) * 4) + (clock / 6) % 4;
        return objectTilePictures[cell];
    }
    if (v >= CrumbleFirstCell && v <= CrumbleLastCell) return CrumblePicture(v - CrumbleFirstCell);
    if (v >= CrumbleRowFirstCell && v <= CrumbleRowLastCell) {
        return CrumblePicture(v - CrumbleRowFirstCell);
    }
    return -1;
}

// The picture of the wall that see-through scenery at (r, c) hangs on, or -1.
int BackingPicture(int r, int c, int lastColumn) {
    const int32_t w = WallBehindUnder(r, c, [lastColumn](int nr, int nc) -> int32_t {
        if (nr < 0 || nr >= MapRows || nc < 0 || nc >= lastColumn) return -1;
        return tileMap.tiles[nr][nc];
    });
    return w < 0 ? -1 : chipPictures[static_cast<std::size_t>(w)];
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
            const int sx = ox + TileSize * (c - c0);
            const int backing = BackingPicture(r, c, lastColumn);
            if (backing >= 0) DrawImage(sx, static_cast<int>(sy), backing, 1);
            DrawImage(sx, static_cast<int>(sy), picture, 1);
        }
    }
}

void DrawGroundInFront(float x, float y, int width, int height, float shake) {
    if (!(x > -1.0e6f && x < 1.0e6f && y > -1.0e6f && y < 1.0e6f) || width <= 0 || height <= 0)
        return;
    const int top = static_cast<int>(y);
    const int bottom = static_cast<int>(y) + height - 1;
    if (bottom < 0) return;
    const int feetRow = std::min(bottom / TileSize, MapRows - 1);
    const int lastColumn = std::min(tileMap.width, MapColumns);
    const int left = static_cast<int>(x);
    const int firstColumn = (left < 0 ? left - (TileSize - 1) : left) / TileSize;
    const int lastBodyColumn = (left + width - 1) / TileSize;
    for (int c = std::max(firstColumn, 0); c <= lastBodyColumn && c < lastColumn; ++c) {
        // The highest floor surface that crosses the body, below its top: a body inside a
        // wall, with no surface across it, keeps its whole picture.
        auto solid = [c](int r) { return TileClassOf(tileMap.tiles[r][c]) >= TileClass::Spikes; };
        int surface = -1;
        for (int r = std::max(top / TileSize, 1); r <= feetRow; ++r) {
            if (solid(r) && !solid(r - 1) && r * TileSize > top) {
                surface = r;
                break;
            }
        }
        if (surface < 0) continue;
        for (int r = surface; r <= feetRow; ++r) {
            const int32_t v = tileMap.tiles[r][c];
            if (!solid(r)) continue; // a gap in the ground (a cellar) shows the body
            // Belts animate with the clock; none lies under a sunken body, so they are skipped.
            if (v >= 128 && v <= 136) continue;
            const int picture = TilePicture(v, 0);
            if (picture < 0) continue;
            const float sy = static_cast<float>(r * TileSize - camera.camY) + shake;
            DrawImage(c * TileSize - camera.camX, static_cast<int>(sy), picture, 1);
        }
    }
}
