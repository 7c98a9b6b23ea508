#pragma once

#include <cstdint>

// Scenery with see-through pixels (fixtures, ladders, the wall torch) beside a "wall behind"
// tile hangs on that wall: its gaps show the wall, not the stage's sky. The forest's plants and
// fences (1..10) stand in the open even at a wall's foot. Shared by the game's camera and the
// map strips of the content compiler, so both draw the same picture.

// The walls behind of the six themes: opaque backdrops that scenery hangs on.
constexpr bool IsWallBehindTile(int32_t v) {
    return v == 12 || v == 19 || v == 23 || v == 33 || v == 34 || v == 41 || v == 57 || v == 66 ||
           v == 74;
}

constexpr bool IsSeeThroughScenery(int32_t v) {
    return (v >= 11 && v <= 86) || (v >= 118 && v <= 123) || v == 136;
}

// The wall tile to draw under the tile at (r, c), or -1 when nothing goes under it. `tileAt(r,
// c)` gives the tile id there, or -1 outside the map; neighbours are tried left, right, above,
// below.
template <class TileAt> int32_t WallBehindUnder(int r, int c, const TileAt& tileAt) {
    const int32_t v = tileAt(r, c);
    if (!IsSeeThroughScenery(v) || IsWallBehindTile(v)) return -1;
    const int around[4][2] = {{r, c - 1}, {r, c + 1}, {r - 1, c}, {r + 1, c}};
    for (const auto& [nr, nc] : around) {
        const int32_t w = tileAt(nr, nc);
        if (IsWallBehindTile(w)) return w;
    }
    return -1;
}
