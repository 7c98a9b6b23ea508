// Helpers shared by the scene, menu and replay tests: a throw-away working folder, coloured
// stand-in pictures, short stand-in sounds, the pad, and reading back the framebuffer.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/input.h"
#include "support.h"

namespace scene_test {

namespace fs = std::filesystem;

using testsupport::Pixel;
using testsupport::ReadText;
using testsupport::TempFolder;
using testsupport::WriteSilentWav;
using testsupport::WriteText;

// Stand-in picture sheets are written once per test program, into a folder of their own.
inline const fs::path& SheetFolder() {
    static const testsupport::ScratchDir folder("sheets");
    return folder.path;
}

// Cuts `total` cells of w x h, laid out across, each filled with colour(i). The framebuffer is
// cleared afterwards.
template <typename ColourOf>
inline void MakeStrip(const char* name, int total, int w, int h, ColourOf colour, int* handles) {
    const std::string path = (SheetFolder() / name).string();
    if (!fs::exists(path)) {
        ClearScreen();
        for (int i = 0; i < total; ++i) DrawFilledBox(i * w, 0, (i + 1) * w, h, colour(i), 1);
        ASSERT_TRUE(WriteFramePng(path.c_str()));
    }
    ASSERT_EQ(LoadImageStrip(path.c_str(), total, total, 1, w, h, handles), 0);
    ClearScreen();
}

inline int MakePicture(const char* name, uint32_t colour, int w, int h) {
    int handle = -1;
    MakeStrip(
        name, 1, w, h, [colour](int) { return colour; }, &handle);
    return handle;
}

// Digits and signs: glyph i is the colour (16 (i + 1), 0, 64).
inline uint32_t GlyphColour(int i) {
    return static_cast<uint32_t>((16 * (i + 1)) << 16 | 64);
}
// Gauge units: full, empty and part-filled in three greens.
inline uint32_t CellColour(int c) {
    return static_cast<uint32_t>((60 * (c + 1)) << 8);
}

// Which glyph covers the pixel, or -1.
inline int GlyphAt(int x, int y) {
    for (int i = 0; i < 14; ++i)
        if (Pixel(x, y) == GlyphColour(i)) return i;
    return -1;
}
// Which gauge cell covers the pixel, or -1.
inline int CellAt(int x, int y) {
    for (int c = 0; c < 3; ++c)
        if (Pixel(x, y) == CellColour(c)) return c;
    return -1;
}

constexpr uint32_t CursorColour = 0x0000FA;

// Glyphs, gauge cells and a cursor, so that what the menus draw can be read back.
inline void LoadStandInPictures() {
    MakeStrip("glyphs.png", 14, 8, 8, GlyphColour, glyphs.data());
    MakeStrip("life.png", 3, 4, 8, CellColour, lifeCells.data());
    shellPictures.cursor = MakePicture("cursor.png", CursorColour, 8, 8);
}

// The pad as a headless script: one hex value per loop pass.
inline void UsePad(const std::vector<int32_t>& passes) {
    HeadlessConfig config = testsupport::PadConfig(testsupport::PadScript(passes));
    ASSERT_TRUE(UseHeadless(config));
}

using testsupport::DefaultKeys;

// Sets held and pressed as one frame of MapInput would from the given actions.
inline void Actions(int32_t held) {
    input.held = held;
    input.pressed = held & ~input.previous;
    input.previous = held;
}

} // namespace scene_test
