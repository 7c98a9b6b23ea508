// A sheet source of the sprite compiler, compiled with the shipped palette and font: every
// picture it makes has a whole grid of cells and only palette colours or transparency.
#include <cstdint>
#include <string>
#include <vector>

#include "content_support.h"
#include "sprites/sprites.h"

namespace {
sprites::Palette palette;
sprites::Font font;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = std::string(GRANDULO_SOURCE_DIR) + "/assets/sprites";
    std::string err;
    fuzz::Check(sprites::LoadPalette(dir + "/palette.txt", palette, err), "palette loads");
    fuzz::Check(sprites::LoadFont(dir + "/font.txt", font, err), "font loads");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<sprites::Sheet> sheets;
    std::string err;
    if (!sprites::CompileSheetText("fuzz.spr", text, palette, font, sheets, err)) {
        fuzz::Check(!err.empty(), "a refused source says why");
        return 0;
    }
    for (const sprites::Sheet& s : sheets) {
        fuzz::Check(s.cellW > 0 && s.cellH > 0 && s.img.w % s.cellW == 0 && s.img.h % s.cellH == 0,
                    "whole grid of cells");
        fuzz::Check(s.img.px.size() == static_cast<size_t>(s.img.w) * s.img.h, "pixel count");
        for (uint8_t p : s.img.px)
            fuzz::Check(p == sprites::kClear || p < palette.colours.size(), "palette colour");
    }
    return 0;
}
