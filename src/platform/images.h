// Picture storage shared by the loaders and the drawing routines (platform-internal).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kit {

// Set on stored pixels that a transparent draw skips (the colour key, or alpha 0).
constexpr uint32_t KeyBit = 0x01000000;
constexpr int MaxPictures = 512;
constexpr int MaxCells = 4096;

struct Picture {
    std::vector<uint32_t> pixels; // width * height, 0x00RRGGBB plus KeyBit
    int width = 0;
    int height = 0;
};

// What a handle names: a rectangle of a stored picture.
struct Cell {
    int picture;
    int x;
    int y;
    int width;
    int height;
    bool opaque; // no pixel with KeyBit: a transparent draw copies it like a plain one
};

extern std::array<Picture, MaxPictures> pictures;
extern uint32_t transparentKey;

// The cell of a handle, or nullptr for -1 and unknown handles.
const Cell* FindCell(int handle);

} // namespace kit
