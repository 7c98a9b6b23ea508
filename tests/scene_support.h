// Helpers shared by the scene, menu and replay tests: a throw-away working folder, coloured
// stand-in pictures, short stand-in sounds, the pad, and reading back the framebuffer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "shell/assets.h"
#include "shell/game_state.h"
#include "shell/input.h"

namespace scene_test {

namespace fs = std::filesystem;

// A fresh folder under /tmp, the working directory while the object lives.
class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/grandulo-scenes-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made != nullptr ? made : "/tmp";
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~TempFolder() {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
    fs::path previous_;
};

inline void WriteText(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t Pixel(int x, int y) {
    return FramePixels()[y * ScreenWidth + x] & 0xFFFFFFu;
}

// Stand-in picture sheets are written once per test program, into a folder of their own.
class SheetFolder {
  public:
    static const fs::path& Path() {
        static SheetFolder folder;
        return folder.path_;
    }
    ~SheetFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

  private:
    SheetFolder() {
        char pattern[] = "/tmp/grandulo-sheets-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "/tmp";
    }
    fs::path path_;
};

// Cuts `total` cells of w x h, laid out across, each filled with colour(i). The framebuffer is
// cleared afterwards.
template <typename ColourOf>
inline void MakeStrip(const char* name, int total, int w, int h, ColourOf colour, int* handles) {
    const std::string path = (SheetFolder::Path() / name).string();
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

// A silent 16-bit mono WAV lasting `ms` milliseconds.
inline void WriteWav(const fs::path& path, int ms) {
    const uint32_t rate = 8000;
    const uint32_t samples = rate * static_cast<uint32_t>(ms) / 1000;
    const uint32_t dataBytes = samples * 2;
    std::vector<uint8_t> b;
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&b](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    b.resize(b.size() + dataBytes, 0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The pad as a headless script: one hex value per loop pass.
inline void UsePad(const std::vector<int32_t>& passes) {
    std::string text;
    char line[16];
    for (int32_t bits : passes) {
        std::snprintf(line, sizeof line, "%x\n", static_cast<unsigned>(bits));
        text += line;
    }
    WriteText("pad.txt", text);
    HeadlessConfig config;
    config.padPath = "pad.txt";
    ASSERT_TRUE(UseHeadless(config));
}

// Default key masks: the arrows and buttons 1..4 mean the eight actions.
inline void DefaultKeys() {
    input.keyUp = PadUp;
    input.keyDown = PadDown;
    input.keyLeft = PadLeft;
    input.keyRight = PadRight;
    input.keyAttack = 0x10;
    input.keyJump = 0x20;
    input.keyShoot = 0x40;
    input.keyPause = 0x80;
}

// Sets held and pressed as one frame of MapInput would from the given actions.
inline void Actions(int32_t held) {
    input.held = held;
    input.pressed = held & ~input.previous;
    input.previous = held;
}

} // namespace scene_test
