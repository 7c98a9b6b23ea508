// Text in the default font (SDL2_ttf, no anti-aliasing) and the on-screen message log.
// Glyphs are rendered once into a fixed cache, so drawing text during play allocates nothing
// after a glyph's first use.
#include "platform/kit_internal.h"

#include <SDL_ttf.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace kit {
namespace {

constexpr const char* FontPaths[] = {
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};

constexpr int GlyphBox = 32; // largest glyph bitmap kept, in pixels
constexpr int MaxGlyphs = 512;

struct Glyph {
    uint32_t code = 0;
    int advance = 0;
    int width = 0;
    int height = 0;
    std::array<uint8_t, GlyphBox * GlyphBox> mask{};
};

std::array<Glyph, MaxGlyphs> glyphs;
int glyphCount = 0;
Glyph scratch; // a glyph that did not fit in the cache
std::array<int16_t, 128> asciiSlot;

TTF_Font* font = nullptr;
bool fontTried = false;
bool ttfStarted = false;
int textSize = 12;

constexpr int LogLines = 16;
constexpr int LogLineBytes = 256;
std::array<std::array<char, LogLineBytes>, LogLines> logLines;
int logCount = 0; // lines in use, oldest first

bool OpenFont() {
    if (font != nullptr) return true;
    if (fontTried) return false;
    fontTried = true;
    if (!ttfStarted) {
        if (TTF_Init() != 0) return false;
        ttfStarted = true;
    }
    for (const char* path : FontPaths) {
        font = TTF_OpenFont(path, textSize);
        if (font != nullptr) break;
    }
    glyphCount = 0;
    asciiSlot.fill(-1);
    return font != nullptr;
}

void RenderGlyph(uint32_t code, Glyph& glyph) {
    glyph.code = code;
    glyph.advance = 0;
    glyph.width = glyph.height = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, code, &minX, &maxX, &minY, &maxY, &advance) == 0) {
        glyph.advance = advance;
    }
    SDL_Surface* surface = TTF_RenderGlyph32_Solid(font, code, SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return;
    glyph.width = surface->w < GlyphBox ? surface->w : GlyphBox;
    glyph.height = surface->h < GlyphBox ? surface->h : GlyphBox;
    SDL_LockSurface(surface);
    for (int y = 0; y < glyph.height; ++y) {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < glyph.width; ++x) glyph.mask[y * GlyphBox + x] = row[x] != 0 ? 1 : 0;
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
}

const Glyph& FindGlyph(uint32_t code) {
    if (code < 128 && asciiSlot[code] >= 0) return glyphs[asciiSlot[code]];
    if (code >= 128) {
        for (int i = 0; i < glyphCount; ++i) {
            if (glyphs[i].code == code) return glyphs[i];
        }
    }
    Glyph& glyph = glyphCount < MaxGlyphs ? glyphs[glyphCount] : scratch;
    RenderGlyph(code, glyph);
    if (&glyph != &scratch) {
        if (code < 128) asciiSlot[code] = static_cast<int16_t>(glyphCount);
        ++glyphCount;
    }
    return glyph;
}

// Next code point of UTF-8 text within `end`; malformed bytes come back as '?'.
uint32_t NextCode(const char*& p, const char* end) {
    auto c = static_cast<uint8_t>(*p++);
    if (c < 0x80) return c;
    int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
    if (extra < 0) return '?';
    uint32_t code = c & (0x3f >> extra);
    for (int i = 0; i < extra; ++i) {
        if (p >= end || (static_cast<uint8_t>(*p) & 0xc0) != 0x80) return '?';
        code = (code << 6) | (static_cast<uint8_t>(*p++) & 0x3f);
    }
    return code;
}

const char* TextEnd(const char* text, int byteCount) {
    size_t length = std::strlen(text);
    if (byteCount >= 0 && static_cast<size_t>(byteCount) < length) length = byteCount;
    return text + length;
}

void DrawTextRun(int x, int y, const char* text, const char* end, uint32_t colour) {
    for (const char* p = text; p < end && x < ScreenWidth;) {
        const Glyph& glyph = FindGlyph(NextCode(p, end));
        for (int gy = 0; gy < glyph.height; ++gy) {
            int sy = y + gy;
            if (sy < 0 || sy >= ScreenHeight) continue;
            for (int gx = 0; gx < glyph.width; ++gx) {
                int sx = x + gx;
                if (sx < 0 || sx >= ScreenWidth || glyph.mask[gy * GlyphBox + gx] == 0) continue;
                BlendPixel(&target[sy * ScreenWidth + sx], colour);
            }
        }
        x += glyph.advance;
    }
}

void AppendLogLine(const char* text, size_t length) {
    if (logCount == LogLines) {
        for (int i = 1; i < LogLines; ++i) logLines[i - 1] = logLines[i];
        --logCount;
    }
    if (length >= LogLineBytes) length = LogLineBytes - 1;
    std::memcpy(logLines[logCount].data(), text, length);
    logLines[logCount][length] = '\0';
    ++logCount;
}

} // namespace

void CloseFont() {
    if (font != nullptr) TTF_CloseFont(font);
    font = nullptr;
    fontTried = false;
    glyphCount = 0;
    if (ttfStarted) TTF_Quit();
    ttfStarted = false;
}

bool MessageLogEmpty() {
    return logCount == 0;
}

void ResetMessages() {
    logCount = 0;
}

void DrawMessageLog() {
    if (logCount == 0 || !OpenFont()) return;
    int saved = blendMode;
    blendMode = BlendNone;
    int lineHeight = TTF_FontLineSkip(font);
    if (lineHeight <= 0) lineHeight = textSize + 2;
    for (int i = 0; i < logCount; ++i) {
        const char* line = logLines[i].data();
        int y = 2 + i * lineHeight;
        int width = TextWidth(line, -1);
        FillRect(0, y, width + 4, y + lineHeight, 0x000000);
        DrawTextRun(2, y, line, line + std::strlen(line), 0xffffff);
    }
    blendMode = saved;
}

const uint32_t* ComposePresented() {
    static uint32_t presented[PixelCount];
    if (noRaster) return frame;
    std::memcpy(presented, frame, sizeof presented);
    if (logCount > 0) {
        target = presented;
        DrawMessageLog();
        target = frame;
    }
    return presented;
}

} // namespace kit

using namespace kit;

void SetTextSize(int size) {
    if (size <= 0 || size == textSize) return;
    textSize = size;
    if (font != nullptr) {
        TTF_CloseFont(font);
        font = nullptr;
    }
    fontTried = false;
}

void SetTextWeight(int) {
    // One weight of the default font is used for every text.
}

int TextWidth(const char* text, int byteCount) {
    if (text == nullptr || !OpenFont()) return 0;
    const char* end = TextEnd(text, byteCount);
    int width = 0;
    for (const char* p = text; p < end;) width += FindGlyph(NextCode(p, end)).advance;
    return width;
}

void DrawText(int x, int y, const char* text, uint32_t colour) {
    if (text == nullptr || noRaster || !OpenFont()) return;
    DrawTextRun(x, y, text, text + std::strlen(text), colour);
}

void ShowMessage(const char* text) {
    if (text == nullptr) text = "";
    std::fprintf(stderr, "%s\n", text);
    // One log line per line of the text.
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            AppendLogLine(start, static_cast<size_t>(p - start));
            if (*p == '\0') break;
            start = p + 1;
        }
    }
}
