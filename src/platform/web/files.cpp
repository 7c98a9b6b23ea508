// What the shared kit takes from SDL2_image, libpng and SDL's folders on the desktop, in a web
// build: stb_image and stb_image_write, the page's player folder, and the list of music
// measures made with the page (music is fetched only when first played).
#include "platform/kit_internal.h"
#include "platform/web/web_internal.h"
#include "platform/web_stand_ins.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Decodes PNG files into malloc'd surfaces, copies and frees them, writes PNGs, and answers folder
// and music-length queries. A picture goes from SDL_RWFromFP to IMG_Load_RW, and the resulting
// surface belongs to the caller until SDL_FreeSurface. A failed decode or allocation in
// IMG_Load_RW leaves its reason in this shared pointer; success does not clear it, so IMG_GetError
// is meaningful only after such a failure.
const char* pictureError = "";

} // namespace

SDL_RWops* SDL_RWFromFP(std::FILE* file, SDL_bool autoClose) {
    auto* source = static_cast<SDL_RWops*>(std::malloc(sizeof(SDL_RWops)));
    if (source != nullptr) *source = SDL_RWops{file, autoClose == SDL_TRUE};
    return source;
}

SDL_Surface* IMG_Load_RW(SDL_RWops* source, int freeSource) {
    if (source == nullptr) return nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* rgba = stbi_load_from_file(source->file, &width, &height, &channels, 4);
    // The source is finished with once decoding returns, so it is released before the result is
    // looked at: success and failure then both honour freeSource, and closeFile decides whether
    // the FILE goes too.
    if (freeSource != 0) {
        if (source->closeFile) std::fclose(source->file);
        std::free(source);
    }
    if (rgba == nullptr) {
        pictureError = stbi_failure_reason();
        return nullptr;
    }
    auto* surface = static_cast<SDL_Surface*>(std::malloc(sizeof(SDL_Surface)));
    auto* pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
    if (surface == nullptr || pixels == nullptr) {
        std::free(surface);
        std::free(pixels);
        stbi_image_free(rgba);
        pictureError = "out of memory";
        return nullptr;
    }
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const stbi_uc* p = rgba + i * 4;
        // Bytes R, G, B, A = 12, 34, 56, ff (hex) become 0xff123456. Alpha is widened to unsigned
        // first because shifting it by 24 as an int could reach the sign bit.
        pixels[i] = (static_cast<uint32_t>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    }
    stbi_image_free(rgba);
    *surface = SDL_Surface{width, height, width * 4, pixels};
    return surface;
}

const char* IMG_GetError() {
    return pictureError;
}

void SDL_FreeSurface(SDL_Surface* surface) {
    if (surface == nullptr) return;
    std::free(surface->pixels);
    std::free(surface);
}

// Makes an independent copy and ignores the requested format and flags; source and copy each need
// their own SDL_FreeSurface.
SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* surface, Uint32, Uint32) {
    if (surface == nullptr) return nullptr;
    auto* copy = static_cast<SDL_Surface*>(std::malloc(sizeof(SDL_Surface)));
    size_t bytes = static_cast<size_t>(surface->pitch) * surface->h;
    void* pixels = std::malloc(bytes);
    if (copy == nullptr || pixels == nullptr) {
        std::free(copy);
        std::free(pixels);
        return nullptr;
    }
    std::memcpy(pixels, surface->pixels, bytes);
    *copy = SDL_Surface{surface->w, surface->h, surface->pitch, pixels};
    return copy;
}

char* SDL_GetPrefPath(const char*, const char*) {
    char folder[1024];
    if (grandulo_page_player_folder(folder, sizeof folder) == 0) return nullptr;
    // The buffer dies with this call, so the caller gets a heap copy that SDL_free can release.
    return strdup(folder);
}

const char* SDL_GetError() {
    return "no home folder";
}

namespace kit {

// The three outputs are written only when the name is found; on false they keep what the caller
// had in them.
bool MeasureListedSound(const char* nativePath, int32_t* lengthMs, int32_t* rate, bool* isMp3) {
    // "<data>/music/NAME": the list beside it says "NAME LENGTH_MS RATE" a line.
    std::string path = nativePath;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string name = path.substr(slash + 1);
    std::FILE* list = std::fopen((path.substr(0, slash) + "/measures.txt").c_str(), "r");
    if (list == nullptr) return false;
    char listed[256];
    long length = 0;
    long listedRate = 0;
    bool found = false;
    // The width 255 leaves room for the terminator in listed. Fields are split at whitespace, so a
    // listed name must contain none; the first match wins, and a malformed line ends the search.
    while (!found && std::fscanf(list, "%255s %ld %ld", listed, &length, &listedRate) == 3) {
        found = name == listed;
    }
    std::fclose(list);
    if (!found) return false;
    *lengthMs = static_cast<int32_t>(length);
    *rate = static_cast<int32_t>(listedRate);
    *isMp3 = name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0;
    return true;
}

bool WritePngFile(const char* path, const uint8_t* rgb, int width, int height) {
    return stbi_write_png(path, width, height, 3, rgb, width * 3) != 0;
}

} // namespace kit
