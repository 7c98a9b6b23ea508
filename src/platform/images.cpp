// Pictures: loaded once through SDL2_image into our own pixel storage; handles name a
// rectangle of a stored picture.
#include "platform/images.h"
#include "platform/kit_internal.h"

#ifdef __EMSCRIPTEN__
#include "platform/web_stand_ins.h"
#else
#include <SDL.h>
#include <SDL_image.h>
#endif

#include <array>
#include <cstdio>
#include <vector>

namespace kit {

// Decodes picture files into stored pixels and gives out integer handles, each an index into
// `cells` naming a rectangle of one stored picture. A load fills the next picture slot, then adds
// cells that refer to it by index, so one strip's cells share a single set of pixels. Both counts
// only grow until ResetImages zeroes them. The transparent colour is applied as a picture is
// loaded, so it must be set first: changing it later does not mark stored pixels again.
std::array<Picture, MaxPictures> pictures;
std::array<Cell, MaxCells> cells;
int pictureCount = 0;
int cellCount = 0;
uint32_t transparentKey = 0xff00ff;

namespace {

// Loads the file into the next picture slot; its index, or -1.
int LoadPicture(const char* path) {
    if (pictureCount >= MaxPictures || path == nullptr) return -1;
    char native[1024];
    NativePath(path, native, sizeof native);
    const char* why = "";
    std::FILE* file = OpenReadStream(native, &why);
    SDL_RWops* source = file != nullptr ? SDL_RWFromFP(file, SDL_TRUE) : nullptr;
    if (source == nullptr) {
        // No stream has taken the file over at this point, so it still has to be closed here.
        if (file != nullptr) std::fclose(file);
        ReportLoadFailure(native, file != nullptr ? SDL_GetError() : why, true);
        return -1;
    }
    // The 1 makes SDL_image close the stream even when decoding fails, and SDL_TRUE above makes
    // that close the file too.
    SDL_Surface* loaded = IMG_Load_RW(source, 1);
    if (loaded == nullptr) {
        ReportLoadFailure(native, IMG_GetError(), true);
        return -1;
    }
    // One fixed layout, whatever the file's format, lets the loop below read alpha from the top
    // byte.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (argb == nullptr) return -1;
    Picture& picture = pictures[static_cast<std::size_t>(pictureCount)];
    picture.width = argb->w;
    picture.height = argb->h;
    picture.pixels.assign(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h), 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        // Rows are stepped by pitch, as a surface may pad them; the stored copy has no padding.
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(argb->pixels) + static_cast<ptrdiff_t>(y) * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            uint32_t p = row[x];
            uint32_t rgb = p & 0xffffff;
            // Only alpha 0 counts as transparent; partial alpha is dropped, so 0x80112233 is
            // stored as 0x00112233.
            bool skip = (p >> 24) == 0 || rgb == transparentKey;
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(argb->w) + static_cast<size_t>(x);
            picture.pixels[at] = rgb | (skip ? KeyBit : 0);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    // The slot is counted only now, so a failed load leaves it free for the next one.
    return pictureCount++;
}

// The rectangle must lie inside the picture: nothing here checks its bounds.
bool NoKeyedPixel(const Picture& picture, int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row) {
        const uint32_t* p = picture.pixels.data() + static_cast<ptrdiff_t>(row) * picture.width + x;
        for (int i = 0; i < w; ++i) {
            if ((p[i] & KeyBit) != 0) return false;
        }
    }
    return true;
}

int AddCell(int picture, int x, int y, int w, int h) {
    if (cellCount >= MaxCells) return -1;
    bool opaque = NoKeyedPixel(pictures[static_cast<std::size_t>(picture)], x, y, w, h);
    cells[static_cast<std::size_t>(cellCount)] = Cell{picture, x, y, w, h, opaque};
    return cellCount++;
}

} // namespace

const Cell* FindCell(int handle) {
    if (handle < 0 || handle >= cellCount) return nullptr;
    return &cells[static_cast<std::size_t>(handle)];
}

void ResetImages() {
    for (int i = 0; i < pictureCount; ++i) {
        Picture& picture = pictures[static_cast<std::size_t>(i)];
        picture.pixels.clear();
        // clear() alone would keep the memory allocated.
        picture.pixels.shrink_to_fit();
        picture.width = picture.height = 0;
    }
    pictureCount = 0;
    cellCount = 0;
    transparentKey = 0xff00ff;
}

} // namespace kit

using namespace kit;

void SetTransparentColor(int r, int g, int b) {
    transparentKey = MakeColor(r, g, b);
}

int LoadImage(const char* path) {
    // Checked before loading, so a full cell table does not use up a picture slot.
    if (cellCount >= MaxCells) return -1;
    int picture = LoadPicture(path);
    if (picture < 0) return -1;
    return AddCell(picture, 0, 0, pictures[static_cast<std::size_t>(picture)].width,
                   pictures[static_cast<std::size_t>(picture)].height);
}

int LoadImageStrip(const char* path, int total, int across, int down, int cellWidth, int cellHeight,
                   int* handles) {
    if (handles == nullptr || total <= 0) return -1;
    for (int i = 0; i < total; ++i) handles[i] = -1;
    int picture = LoadPicture(path);
    if (picture < 0) return -1;
    // The file did load, so a grid without cells still returns 0, with every handle left at -1.
    if (across <= 0 || down <= 0 || cellWidth <= 0 || cellHeight <= 0) return 0;
    const Picture& p = pictures[static_cast<std::size_t>(picture)];
    for (int i = 0; i < total && i < across * down; ++i) {
        // With 4 across and 32 x 48 cells, i = 6 gives x = 2 * 32 = 64 and y = 1 * 48 = 48.
        int x = (i % across) * cellWidth;
        int y = (i / across) * cellHeight;
        // Only cells lying wholly inside the picture get a handle.
        if (x + cellWidth > p.width || y + cellHeight > p.height) continue;
        handles[i] = AddCell(picture, x, y, cellWidth, cellHeight);
    }
    return 0;
}

// Either pointer may be null when the caller wants just one of the sizes.
int ImageSize(int handle, int* width, int* height) {
    const Cell* cell = FindCell(handle);
    int w = cell != nullptr ? cell->width : 0;
    int h = cell != nullptr ? cell->height : 0;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return cell != nullptr ? 0 : -1;
}
