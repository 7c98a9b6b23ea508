// The 320 x 240 software framebuffer and every pixel operation on it.
#include "platform/images.h"
#include "platform/kit_internal.h"

#ifdef __EMSCRIPTEN__
#include "platform/web_stand_ins.h"
#else
#include <png.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kit {

uint32_t frame[PixelCount];
uint32_t* target = frame;
int blendMode = BlendNone;
bool clearPending = false;

void SettleFrame() {
    if (!clearPending) return;
    clearPending = false;
    std::memset(frame, 0, sizeof frame);
}

namespace {

inline uint32_t Multiply(uint32_t dst, uint32_t src) {
    uint32_t r = ((dst >> 16) & 0xff) * ((src >> 16) & 0xff) / 255;
    uint32_t g = ((dst >> 8) & 0xff) * ((src >> 8) & 0xff) / 255;
    uint32_t b = (dst & 0xff) * (src & 0xff) / 255;
    return (r << 16) | (g << 8) | b;
}

// The row loops below are written for the vectoriser: no early exits, every store made.

// Short rows (16 pixels for a tile) are copied inline, four pixels at a time, rather than
// through a call to memcpy for each; long ones (the backgrounds) by memcpy, which uses the
// widest moves the processor has.
inline void CopyRow(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
    if (n >= 64) {
        std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(uint32_t));
        return;
    }
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(dst + i, src + i, 4 * sizeof(uint32_t));
    for (; i < n; ++i) dst[i] = src[i];
}

inline void CopyRowUnkeyed(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] & 0xffffff;
}

inline void CopyRowKeyed(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t p = src[i];
        dst[i] = (p & KeyBit) != 0 ? dst[i] : p;
    }
}

// `src` points at the source pixel of dst[0]; the source runs leftwards.
inline void MirrorRowUnkeyed(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[-i] & 0xffffff;
}

inline void MirrorRowKeyed(uint32_t* __restrict dst, const uint32_t* __restrict src, int n) {
    for (int i = 0; i < n; ++i) {
        uint32_t p = src[-i];
        dst[i] = (p & KeyBit) != 0 ? dst[i] : p;
    }
}

void MultiplyRow(uint32_t* dst, const uint32_t* src, int step, int n, bool keyed) {
    for (int i = 0; i < n; ++i) {
        uint32_t p = src[i * step];
        if (keyed && (p & KeyBit) != 0) continue;
        dst[i] = Multiply(dst[i], p & 0xffffff);
    }
}

// Runs a row operation over the visible rows. Whole tiles are most of what is drawn: with
// their width a constant, the compiler unrolls the row into a few vector moves.
template <typename RowOp>
inline void ForEachRow(uint32_t* dst, const uint32_t* src, ptrdiff_t stride, int rows, int n,
                       RowOp op) {
    if (n == 16) {
        for (int r = 0; r < rows; ++r, dst += ScreenWidth, src += stride) op(dst, src, 16);
    } else {
        for (int r = 0; r < rows; ++r, dst += ScreenWidth, src += stride) op(dst, src, n);
    }
}

void FillRow(uint32_t* row, int n, uint32_t colour) {
    for (int i = 0; i < n; ++i) row[i] = colour;
}

void MaskRow(uint32_t* row, int n, uint32_t mask) {
    for (int i = 0; i < n; ++i) row[i] &= mask;
}

// Multiply by a constant colour; t / 255 for t = 0..65025 is exactly (t + 1 + (t >> 8)) >> 8,
// which the vectoriser handles where a division would stop it.
void MultiplyFillRow(uint32_t* row, int n, uint32_t r, uint32_t g, uint32_t b) {
    for (int i = 0; i < n; ++i) {
        uint32_t d = row[i];
        uint32_t tr = ((d >> 16) & 0xff) * r;
        uint32_t tg = ((d >> 8) & 0xff) * g;
        uint32_t tb = (d & 0xff) * b;
        tr = (tr + 1 + (tr >> 8)) >> 8;
        tg = (tg + 1 + (tg >> 8)) >> 8;
        tb = (tb + 1 + (tb >> 8)) >> 8;
        row[i] = (tr << 16) | (tg << 8) | tb;
    }
}

void DrawCell(int x, int y, int handle, int transparent, bool mirrored) {
    const Cell* cell = FindCell(handle);
    if (cell == nullptr || noRaster) return;
    const Picture& picture = pictures[static_cast<std::size_t>(cell->picture)];
    // The visible part of the cell, in cell coordinates.
    int cx0 = std::max(0, -x);
    int cy0 = std::max(0, -y);
    int cx1 = std::min(cell->width, ScreenWidth - x);
    int cy1 = std::min(cell->height, ScreenHeight - y);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    // A cell without keyed pixels looks the same drawn either way: copy it.
    bool keyed = transparent != 0 && !cell->opaque;
    bool multiply = blendMode == BlendMultiply;
    bool coversScreen =
        x + cx0 == 0 && y + cy0 == 0 && x + cx1 == ScreenWidth && y + cy1 == ScreenHeight;
    if (coversScreen && !keyed && !multiply && target == frame) {
        clearPending = false; // every pixel is about to be written
    } else {
        SettleFrame();
    }
    const int n = cx1 - cx0;
    const ptrdiff_t stride = picture.width;
    const uint32_t* row = picture.pixels.data() + (cell->y + cy0) * stride + cell->x;
    uint32_t* dst = target + (y + cy0) * ScreenWidth + x + cx0;
    // The source of dst[0]: column cx0, or its mirror image.
    const uint32_t* src = mirrored ? row + (cell->width - 1 - cx0) : row + cx0;
    const int rows = cy1 - cy0;
    if (multiply) {
        const int step = mirrored ? -1 : 1;
        ForEachRow(dst, src, stride, rows, n, [step, keyed](uint32_t* d, const uint32_t* s, int w) {
            MultiplyRow(d, s, step, w, keyed);
        });
    } else if (mirrored && keyed) {
        ForEachRow(dst, src, stride, rows, n, MirrorRowKeyed);
    } else if (mirrored) {
        ForEachRow(dst, src, stride, rows, n, MirrorRowUnkeyed);
    } else if (keyed) {
        ForEachRow(dst, src, stride, rows, n, CopyRowKeyed);
    } else if (cell->opaque) {
        ForEachRow(dst, src, stride, rows, n, CopyRow); // stored without KeyBit: 0x00RRGGBB
    } else {
        ForEachRow(dst, src, stride, rows, n, CopyRowUnkeyed);
    }
}

} // namespace

void BlendPixel(uint32_t* dst, uint32_t colour) {
    *dst = blendMode == BlendMultiply ? Multiply(*dst, colour) : (colour & 0xffffff);
}

// Fills x1..x2-1, y1..y2-1 clipped to the screen.
void FillRect(int x1, int y1, int x2, int y2, uint32_t colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, ScreenWidth);
    y2 = std::min(y2, ScreenHeight);
    if (x1 >= x2 || y1 >= y2) return;
    SettleFrame();
    const int n = x2 - x1;
    if (blendMode != BlendMultiply) {
        for (int y = y1; y < y2; ++y) FillRow(target + y * ScreenWidth + x1, n, colour & 0xffffff);
        return;
    }
    const uint32_t r = (colour >> 16) & 0xff;
    const uint32_t g = (colour >> 8) & 0xff;
    const uint32_t b = colour & 0xff;
    // Channels multiplied by 0 or 255 are cleared or kept: a mask (the red flash of a lost life).
    const bool masks = (r == 0 || r == 255) && (g == 0 || g == 255) && (b == 0 || b == 255);
    for (int y = y1; y < y2; ++y) {
        uint32_t* row = target + y * ScreenWidth + x1;
        masks ? MaskRow(row, n, colour & 0xffffff) : MultiplyFillRow(row, n, r, g, b);
    }
}

#ifdef __EMSCRIPTEN__
bool WritePng(const char* path, const uint32_t* pixels, int width, int height) {
    if (width <= 0 || width > ScreenWidth * 4 || height <= 0) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    return WritePngFile(path, rgb.data(), width, height);
}
#else
bool WritePng(const char* path, const uint32_t* pixels, int width, int height) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    static uint8_t row[ScreenWidth * 3 * 4];
    bool ok = width > 0 && width <= ScreenWidth * 4;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t p = pixels[y * width + x];
                row[x * 3] = static_cast<uint8_t>(p >> 16);
                row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
                row[x * 3 + 2] = static_cast<uint8_t>(p);
            }
            png_write_row(png, row);
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}
#endif

} // namespace kit

using namespace kit;

uint32_t MakeColor(int r, int g, int b) {
    return (static_cast<uint32_t>(r & 0xff) << 16) | (static_cast<uint32_t>(g & 0xff) << 8) |
           static_cast<uint32_t>(b & 0xff);
}

void SetDrawTarget(int) {
    // Drawing always goes to the framebuffer; PresentFrame shows it.
}

// The clear happens when something first draws over part of the frame; a picture covering the
// whole screen (the backgrounds) makes it unnecessary.
void ClearScreen() {
    if (noRaster) return;
    clearPending = true;
}

void DrawImage(int x, int y, int handle, int transparent) {
    DrawCell(x, y, handle, transparent, false);
}

void DrawImageMirrored(int x, int y, int handle, int transparent) {
    DrawCell(x, y, handle, transparent, true);
}

void DrawFilledBox(int x1, int y1, int x2, int y2, uint32_t colour, int filled) {
    if (noRaster || x1 >= x2 || y1 >= y2) return;
    if (filled != 0) {
        FillRect(x1, y1, x2, y2, colour);
        return;
    }
    FillRect(x1, y1, x2, y1 + 1, colour);
    if (y2 - 1 > y1) FillRect(x1, y2 - 1, x2, y2, colour);
    FillRect(x1, y1 + 1, x1 + 1, y2 - 1, colour);
    if (x2 - 1 > x1) FillRect(x2 - 1, y1 + 1, x2, y2 - 1, colour);
}

// Mode 4 multiplies every channel (screen x source / 255); the parameter is not used, the game
// always blends fully. Any other mode draws plainly.
void SetBlend(int mode, int) {
    blendMode = mode == BlendMultiply ? BlendMultiply : BlendNone;
}

void SetBrightness(int, int, int) {
    // The game only ever sets full brightness.
}

const uint32_t* FramePixels() {
    SettleFrame();
    return frame;
}

void LoadFramePixels(const uint32_t* pixels) {
    if (pixels == nullptr) return;
    clearPending = false;
    std::memcpy(frame, pixels, sizeof frame);
}

bool WriteFramePng(const char* path) {
    return path != nullptr && WritePng(path, FramePixels(), ScreenWidth, ScreenHeight);
}

namespace kit {
void ResetFramebuffer() {
    clearPending = false;
    std::memset(frame, 0, sizeof frame);
    target = frame;
    blendMode = BlendNone;
}
} // namespace kit
