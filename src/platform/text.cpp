// Text in the default font (SDL2_ttf, no anti-aliasing) and the on-screen message log.
// The font is found through fontconfig; without one the game's own pixel font draws the text,
// so no message is ever invisible. Glyphs are rendered once into a fixed cache, so drawing
// text during play allocates nothing after a glyph's first use.
#include "platform/kit_internal.h"

#ifdef __EMSCRIPTEN__
#include "platform/web_stand_ins.h"
#else
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pixel_font.h"

namespace kit {
namespace {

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
// The loop pass after which a notice's line goes; 0 for a message, which stays.
std::array<int64_t, LogLines> logExpires{};
int logCount = 0;                     // lines in use, oldest first
constexpr int64_t NoticePasses = 300; // about five seconds
constexpr int LogWidth = ScreenWidth - 4;

// The file of the best installed font for `pattern` (a fontconfig name such as
// "sans-serif:lang=ja"); false when fontconfig finds none.
bool MatchFont(const char* pattern, char* path, size_t size) {
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (wanted == nullptr) return false;
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, wanted, &result);
    bool found = false;
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        std::snprintf(path, size, "%s", reinterpret_cast<const char*>(file));
        found = true;
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(wanted);
    return found;
}

// A font that can show the game's Japanese messages first, then any sans-serif face.
TTF_Font* OpenSystemFont(int size) {
    if (std::getenv("GRANDULO_PIXEL_FONT") != nullptr) return nullptr; // for tests
    if (FcInit() == FcFalse) return nullptr;
    static constexpr const char* Patterns[] = {"sans-serif:lang=ja", "sans-serif", "monospace"};
    for (const char* pattern : Patterns) {
        char path[1024];
        if (!MatchFont(pattern, path, sizeof path)) continue;
        TTF_Font* opened = TTF_OpenFont(path, size);
        if (opened != nullptr) return opened;
    }
    return nullptr;
}

// Always true: without a system font the pixel font draws.
bool OpenFont() {
    if (font != nullptr || fontTried) return true;
    fontTried = true;
    glyphCount = 0;
    asciiSlot.fill(-1);
    if (!ttfStarted) {
        if (TTF_Init() != 0) return true;
        ttfStarted = true;
    }
    font = OpenSystemFont(textSize);
    return true;
}

// A glyph of the pixel font: capitals stand in for small letters, '?' for anything else.
void PixelGlyph(uint32_t code, Glyph& glyph) {
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    const PixelFontGlyph* art = FindPixelGlyph(code);
    if (art == nullptr) art = FindPixelGlyph('?');
    glyph.advance = PixelFontAdvance;
    glyph.width = PixelFontAdvance;
    glyph.height = PixelFontRows;
    if (art == nullptr) return;
    // A glyph using all seven columns (the Japanese ones) keeps a column clear of the next.
    for (uint8_t row : art->rows)
        if ((row & 0x02) != 0) glyph.advance = PixelFontAdvance + 1;
    for (int y = 0; y < PixelFontRows; ++y)
        for (int x = 0; x < PixelFontAdvance; ++x)
            glyph.mask[static_cast<std::size_t>(y) * GlyphBox + static_cast<std::size_t>(x)] =
                (art->rows[y] >> (7 - x)) & 1;
}

void RenderGlyph(uint32_t code, Glyph& glyph) {
    glyph.code = code;
    glyph.advance = 0;
    glyph.width = glyph.height = 0;
    glyph.mask.fill(0);
    if (font == nullptr) {
        PixelGlyph(code, glyph);
        return;
    }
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
        for (int x = 0; x < glyph.width; ++x)
            glyph.mask[static_cast<std::size_t>(y) * GlyphBox + static_cast<std::size_t>(x)] =
                row[x] != 0 ? 1 : 0;
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
}

const Glyph& FindGlyph(uint32_t code) {
    if (code < 128 && asciiSlot[code] >= 0)
        return glyphs[static_cast<std::size_t>(asciiSlot[code])];
    if (code >= 128) {
        for (int i = 0; i < glyphCount; ++i) {
            const Glyph& known = glyphs[static_cast<std::size_t>(i)];
            if (known.code == code) return known;
        }
    }
    Glyph& glyph = glyphCount < MaxGlyphs ? glyphs[static_cast<std::size_t>(glyphCount)] : scratch;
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
    if (byteCount >= 0 && static_cast<size_t>(byteCount) < length) {
        length = static_cast<size_t>(byteCount);
    }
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
                if (sx < 0 || sx >= ScreenWidth ||
                    glyph.mask[static_cast<std::size_t>(gy) * GlyphBox +
                               static_cast<std::size_t>(gx)] == 0)
                    continue;
                BlendPixel(&target[sy * ScreenWidth + sx], colour);
            }
        }
        x += glyph.advance;
    }
}

void AppendLogLine(const char* text, size_t length, int64_t expires) {
    if (logCount == LogLines) {
        for (int i = 1; i < LogLines; ++i) {
            logLines[static_cast<std::size_t>(i - 1)] = logLines[static_cast<std::size_t>(i)];
            logExpires[static_cast<std::size_t>(i - 1)] = logExpires[static_cast<std::size_t>(i)];
        }
        --logCount;
    }
    if (length >= LogLineBytes) length = LogLineBytes - 1;
    std::memcpy(logLines[static_cast<std::size_t>(logCount)].data(), text, length);
    logLines[static_cast<std::size_t>(logCount)][length] = '\0';
    logExpires[static_cast<std::size_t>(logCount)] = expires;
    ++logCount;
}

// How many bytes of `text` fit on one log line: up to the last space that fits, or as many
// characters as fit when a word alone is too long.
size_t FittingBytes(const char* text, size_t length) {
    size_t lastSpace = 0;
    int width = 0;
    const char* end = text + length;
    for (const char* p = text; p < end;) {
        const char* at = p;
        uint32_t code = NextCode(p, end);
        width += FindGlyph(code).advance;
        if (width > LogWidth) {
            if (lastSpace > 0) return lastSpace;
            return at > text ? static_cast<size_t>(at - text) : static_cast<size_t>(p - text);
        }
        if (code == ' ') lastSpace = static_cast<size_t>(at - text);
    }
    return length;
}

// One log line per line of the text, long lines wrapped to the screen's width; the text
// also goes to standard error whole.
void AppendLog(const char* text, int64_t expires) {
    if (text == nullptr) text = "";
    std::fprintf(stderr, "%s\n", text);
    OpenFont();
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p != '\n' && *p != '\0') continue;
        size_t length = static_cast<size_t>(p - start);
        do {
            size_t piece = FittingBytes(start, length);
            AppendLogLine(start, piece, expires);
            while (piece < length && start[piece] == ' ') ++piece;
            start += piece;
            length -= piece;
        } while (length > 0);
        if (*p == '\0') break;
        start = p + 1;
    }
}

// Notices whose time is up leave the log.
void DropExpiredNotices() {
    int kept = 0;
    for (int i = 0; i < logCount; ++i) {
        if (logExpires[static_cast<std::size_t>(i)] != 0 &&
            passes > logExpires[static_cast<std::size_t>(i)])
            continue;
        if (kept != i) {
            logLines[static_cast<std::size_t>(kept)] = logLines[static_cast<std::size_t>(i)];
            logExpires[static_cast<std::size_t>(kept)] = logExpires[static_cast<std::size_t>(i)];
        }
        ++kept;
    }
    logCount = kept;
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
    int lineHeight = font != nullptr ? TTF_FontLineSkip(font) : PixelFontRows + 3;
    if (lineHeight <= 0) lineHeight = textSize + 2;
    for (int i = 0; i < logCount; ++i) {
        const char* line = logLines[static_cast<std::size_t>(i)].data();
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
    SettleFrame();
    DropExpiredNotices();
    // Without a message the frame is shown as it is: no copy.
    if (logCount == 0) return frame;
    std::memcpy(presented, frame, sizeof presented);
    target = presented;
    DrawMessageLog();
    target = frame;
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
    SettleFrame();
    DrawTextRun(x, y, text, text + std::strlen(text), colour);
}

void ShowMessage(const char* text) {
    AppendLog(text, 0);
}

void ShowNotice(const char* text) {
    AppendLog(text, passes + NoticePasses);
}
