// contentc icons: the desktop's icon sizes from the game's two icon pictures.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../content.h"
#include "sprites.h"

namespace {

using namespace sprites;

struct IconSize {
    int size;
    const char* picture; // in media/
    int scale;
};

// Whole steps only, so the pixel art stays crisp: the 16x16 bust for the small sizes (and
// three times for 48), the 32x32 picture for the rest.
constexpr IconSize iconSizes[] = {
    {16, "icon-small.png", 1}, {32, "icon.png", 1},  {48, "icon-small.png", 3},
    {64, "icon.png", 2},       {128, "icon.png", 4}, {256, "icon.png", 8},
};

} // namespace

int BuildIcons(const char* gameDir, const char* iconDir) {
    for (const IconSize& icon : iconSizes) {
        std::string source = std::string(gameDir) + "/media/" + icon.picture;
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        if (!ReadPngRgb(source, w, h, rgb) || w * icon.scale != icon.size ||
            h * icon.scale != icon.size) {
            std::fprintf(stderr, "contentc icons: %s is missing or not %dx%d\n", source.c_str(),
                         icon.size / icon.scale, icon.size / icon.scale);
            return 1;
        }
        const int n = icon.size;
        std::vector<uint8_t> rgba(size_t(n) * size_t(n) * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const uint8_t* p =
                    &rgb[(size_t(y / icon.scale) * size_t(w) + size_t(x / icon.scale)) * 3];
                uint8_t* q = &rgba[(size_t(y) * size_t(n) + size_t(x)) * 4];
                bool clear = p[0] == 255 && p[1] == 0 && p[2] == 255;
                q[0] = clear ? 0 : p[0];
                q[1] = clear ? 0 : p[1];
                q[2] = clear ? 0 : p[2];
                q[3] = clear ? 0 : 255;
            }
        std::string folder = std::string(iconDir) + "/hicolor/" + std::to_string(n) + "x" +
                             std::to_string(n) + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!WritePngRgba(folder + "/grandulo.png", n, n, rgba)) {
            std::fprintf(stderr, "contentc icons: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
