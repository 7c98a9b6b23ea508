// The few calls the shared kit makes into SDL2, SDL2_image, SDL2_ttf and fontconfig, for the
// web build, where none of those libraries exists: pictures decode through stb_image, a page
// has no system fonts (so the pixel font draws every text), and the per-user folder comes from
// the web backend. Included only when building with emscripten.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using Uint8 = uint8_t;
using Uint32 = uint32_t;

// A decoded picture: 32-bit pixels 0xAARRGGBB, rows `pitch` bytes apart.
struct SDL_Surface {
    int w;
    int h;
    int pitch;
    void* pixels;
};
struct SDL_Color {
    Uint8 r, g, b, a;
};
constexpr Uint32 SDL_PIXELFORMAT_ARGB8888 = 0x16362004;

// An open file to decode from.
struct SDL_RWops {
    std::FILE* file;
    bool closeFile;
};
enum SDL_bool { SDL_FALSE, SDL_TRUE };
SDL_RWops* SDL_RWFromFP(std::FILE* file, SDL_bool autoClose);

// stb_image's decoder behind IMG_Load_RW (src/platform/web/files.cpp); nullptr when the file
// is not a picture it reads, with the reason for IMG_GetError. Frees `source` when asked.
SDL_Surface* IMG_Load_RW(SDL_RWops* source, int freeSource);
const char* IMG_GetError();
void SDL_FreeSurface(SDL_Surface* surface);
// Surfaces are already ARGB8888: the conversion hands the same pixels over.
SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* surface, Uint32 format, Uint32 flags);
inline int SDL_LockSurface(SDL_Surface*) {
    return 0;
}
inline void SDL_UnlockSurface(SDL_Surface*) {}

// The per-user folder of the player's files (the page's IndexedDB folder, or under node the
// folder SDL would pick), ending in '/'; nullptr when there is none. Freed with SDL_free.
char* SDL_GetPrefPath(const char* organisation, const char* application);
const char* SDL_GetError();
inline void SDL_free(void* memory) {
    std::free(memory);
}

// No font library: opening a font always fails, so the pixel font is used.
struct TTF_Font;
inline int TTF_Init() {
    return 0;
}
inline void TTF_Quit() {}
inline TTF_Font* TTF_OpenFont(const char*, int) {
    return nullptr;
}
inline void TTF_CloseFont(TTF_Font*) {}
inline int TTF_FontLineSkip(TTF_Font*) {
    return 0;
}
inline int TTF_GlyphMetrics32(TTF_Font*, uint32_t, int*, int*, int*, int*, int*) {
    return -1;
}
inline SDL_Surface* TTF_RenderGlyph32_Solid(TTF_Font*, uint32_t, SDL_Color) {
    return nullptr;
}

// No fontconfig: there are no system fonts to find.
using FcChar8 = unsigned char;
using FcBool = int;
constexpr FcBool FcFalse = 0;
struct FcPattern;
enum FcResult { FcResultMatch, FcResultNoMatch };
enum FcMatchKind { FcMatchPattern };
constexpr const char* FC_FILE = "file";
inline FcBool FcInit() {
    return FcFalse;
}
inline FcPattern* FcNameParse(const FcChar8*) {
    return nullptr;
}
inline void FcConfigSubstitute(void*, FcPattern*, FcMatchKind) {}
inline void FcDefaultSubstitute(FcPattern*) {}
inline FcPattern* FcFontMatch(void*, FcPattern*, FcResult* result) {
    *result = FcResultNoMatch;
    return nullptr;
}
inline FcResult FcPatternGetString(FcPattern*, const char*, int, FcChar8**) {
    return FcResultNoMatch;
}
inline void FcPatternDestroy(FcPattern*) {}

namespace kit {
// Length and rate of a music file that is fetched only when first played, from the list the
// page was built with; false when the file is not on it.
bool MeasureListedSound(const char* nativePath, int32_t* lengthMs, int32_t* rate, bool* isMp3);
// Writes a PNG through stb_image_write.
bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height);
} // namespace kit
