// Showing the finished frame in the window, in the way that costs least on this machine: SDL's
// GPU renderer where OpenGL runs on a real graphics chip, and otherwise the frame scaled by our
// own loop straight into the window's surface, without GL. A software OpenGL (llvmpipe,
// softpipe, swrast) would spend most of the game's CPU and memory on presenting alone.
#include "platform/kit_internal.h"
#include "platform/sdl/sdl_internal.h"

#include <SDL_opengl.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#if defined(__linux__)
#include <dirent.h>
#include <unistd.h>
#endif

namespace kit {
namespace {

SDL_Window* shownIn = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int rendererWidth = ScreenWidth; // the renderer's logical size: mouse events come in it
int rendererHeight = ScreenHeight;

// The window surface and where the picture goes on it, for the software presentation.
struct SurfaceLayout {
    SDL_Surface* surface = nullptr;
    int width = 0;
    int height = 0;
    SDL_Rect picture{};  // centred, 4:3, the rest black
    bool direct = false; // 32-bit xRGB: our loop writes it; else SDL converts
    uint32_t alpha = 0;  // set in every pixel where the surface has alpha
    bool repaint = true; // bars and the whole surface go out on the next frame
};
SurfaceLayout layout;
// The picture last put in the surface: rows that have not changed since are neither scaled
// nor sent to the window again (a still sky, the status panel, a menu over a frozen stage).
std::array<uint32_t, PixelCount> lastShown;
bool lastShownValid = false;
// Widest picture our loop scales; a wider one goes through SDL_BlitScaled.
constexpr int MaxScaledWidth = 8192;
std::array<uint16_t, MaxScaledWidth> sourceColumn;
SDL_Surface* frameSurface = nullptr; // wraps the presented pixels for SDL_BlitScaled

bool ContainsNoCase(const char* text, const char* word) {
    if (text == nullptr) return false;
    size_t n = std::strlen(word);
    for (const char* p = text; *p != '\0'; ++p) {
        size_t i = 0;
        while (i < n && p[i] != '\0' &&
               std::tolower(static_cast<unsigned char>(p[i])) ==
                   static_cast<unsigned char>(word[i]))
            ++i;
        if (i == n) return true;
    }
    return false;
}

// Mesa and others name their CPU rasterisers in GL_RENDERER.
bool IsSoftwareGl(const char* name) {
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software"}) {
        if (ContainsNoCase(name, word)) return true;
    }
    return false;
}

// Without a graphics device node, OpenGL can only be a CPU rasteriser: the GPU renderer is not
// even tried (loading the driver alone costs a tenth of a second and tens of megabytes).
bool GraphicsDeviceFound() {
#if defined(__linux__)
    if (access("/dev/nvidiactl", F_OK) == 0) return true;
    DIR* dri = opendir("/dev/dri");
    if (dri == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(dri)) {
        if (std::strncmp(entry->d_name, "renderD", 7) == 0 ||
            std::strncmp(entry->d_name, "card", 4) == 0) {
            found = true;
            break;
        }
    }
    closedir(dri);
    return found;
#else
    return true;
#endif
}

// The GL_RENDERER string of the renderer's context, or nullptr when it is not OpenGL.
const char* GlRendererName(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return nullptr;
    }
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr || SDL_GL_GetCurrentContext() == nullptr) return nullptr;
    return reinterpret_cast<const char*>(getString(GL_RENDERER));
}

void CloseRenderer() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
}

bool OpenRenderer(SDL_Window* window, int baseWidth, int baseHeight) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) return false;
    // Keeps the aspect ratio, centred, black bars where the shape differs.
    SDL_RenderSetLogicalSize(renderer, baseWidth, baseHeight);
    rendererWidth = baseWidth > 0 ? baseWidth : ScreenWidth;
    rendererHeight = baseHeight > 0 ? baseHeight : ScreenHeight;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                ScreenWidth, ScreenHeight);
    if (texture == nullptr) CloseRenderer();
    return texture != nullptr;
}

void PresentWithRenderer(const uint32_t* pixels) {
    SDL_UpdateTexture(texture, nullptr, pixels, ScreenWidth * static_cast<int>(sizeof(uint32_t)));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

// Fits the 4:3 picture into the surface, centred, and makes the column table.
void Lay(SDL_Surface* surface) {
    layout.surface = surface;
    layout.width = surface->w;
    layout.height = surface->h;
    SDL_Rect& r = layout.picture;
    if (static_cast<int64_t>(surface->w) * ScreenHeight >
        static_cast<int64_t>(surface->h) * ScreenWidth) {
        r.h = surface->h;
        r.w = static_cast<int>(static_cast<int64_t>(surface->h) * ScreenWidth / ScreenHeight);
    } else {
        r.w = surface->w;
        r.h = static_cast<int>(static_cast<int64_t>(surface->w) * ScreenHeight / ScreenWidth);
    }
    r.x = (surface->w - r.w) / 2;
    r.y = (surface->h - r.h) / 2;
    const SDL_PixelFormat* f = surface->format;
    layout.direct = f->BytesPerPixel == 4 && f->Rmask == 0xff0000 && f->Gmask == 0x00ff00 &&
                    f->Bmask == 0x0000ff && r.w <= MaxScaledWidth;
    layout.alpha = f->Amask;
    for (int x = 0; x < r.w && x < MaxScaledWidth; ++x) {
        sourceColumn[static_cast<size_t>(x)] = static_cast<uint16_t>(x * ScreenWidth / r.w);
    }
    layout.repaint = true;
    lastShownValid = false;
}

// One picture row, every pixel K times: a loop of constant stride the compiler unrolls into
// shuffles and stores, about the cost of writing the row.
template <int K> void ReplicateRow(uint32_t* out, const uint32_t* in, uint32_t alpha) {
    for (int x = 0; x < ScreenWidth; ++x) {
        const uint32_t p = in[x] | alpha;
        for (int k = 0; k < K; ++k) out[K * x + k] = p;
    }
}

using RowMaker = void (*)(uint32_t*, const uint32_t*, uint32_t);
constexpr std::array<RowMaker, 9> wholeStepRows = {
    nullptr,         ReplicateRow<1>, ReplicateRow<2>, ReplicateRow<3>, ReplicateRow<4>,
    ReplicateRow<5>, ReplicateRow<6>, ReplicateRow<7>, ReplicateRow<8>,
};

uint32_t* SurfaceRow(SDL_Surface* surface, int y) {
    const SDL_Rect& r = layout.picture;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    return reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(r.y + y) * surface->pitch) +
           r.x;
}

// The whole step of the picture in the surface (x2, x4, a 1280 x 1024 screen's 1280 x 960),
// or 0 when it is not a whole step.
int WholeStep() {
    const SDL_Rect& r = layout.picture;
    const int step = r.w / ScreenWidth;
    if (step < 1 || step >= static_cast<int>(wholeStepRows.size())) return 0;
    return r.w == ScreenWidth * step && r.h == ScreenHeight * step ? step : 0;
}

// Picture rows first..last-1 at a whole step: each row's pixels repeated `step` times, the row
// then copied down for the screen rows that repeat it.
void ReplicateRows(SDL_Surface* surface, const uint32_t* pixels, int step, int first, int last) {
    const RowMaker make = wholeStepRows[static_cast<size_t>(step)];
    const size_t rowBytes = static_cast<size_t>(layout.picture.w) * sizeof(uint32_t);
    for (int sy = first; sy < last; ++sy) {
        uint32_t* made = SurfaceRow(surface, sy * step);
        make(made, pixels + sy * ScreenWidth, layout.alpha);
        for (int k = 1; k < step; ++k)
            std::memcpy(SurfaceRow(surface, sy * step + k), made, rowBytes);
    }
}

// Nearest-neighbour scaling of the whole picture into the surface: each picture row is made
// once and copied down for the screen rows that repeat it.
void ScaleInto(SDL_Surface* surface, const uint32_t* pixels) {
    const SDL_Rect& r = layout.picture;
    if (const int step = WholeStep()) {
        ReplicateRows(surface, pixels, step, 0, ScreenHeight);
        return;
    }
    const size_t rowBytes = static_cast<size_t>(r.w) * sizeof(uint32_t);
    int madeFrom = -1;
    const uint32_t* made = nullptr;
    for (int y = 0; y < r.h; ++y) {
        uint32_t* out = SurfaceRow(surface, y);
        const int sy = y * ScreenHeight / r.h;
        if (sy == madeFrom) {
            std::memcpy(out, made, rowBytes);
            continue;
        }
        const uint32_t* in = pixels + sy * ScreenWidth;
        for (int x = 0; x < r.w; ++x)
            out[x] = in[sourceColumn[static_cast<size_t>(x)]] | layout.alpha;
        madeFrom = sy;
        made = out;
    }
}

constexpr int MaxChangedRuns = 16;
// Unchanged rows between two changed ones are sent with them when the gap is this small: one
// larger update costs less than two.
constexpr int JoinGapRows = 8;

bool RowChanged(const uint32_t* pixels, int sy) {
    const size_t at = static_cast<size_t>(sy) * ScreenWidth;
    return std::memcmp(pixels + at, lastShown.data() + at, ScreenWidth * sizeof(uint32_t)) != 0;
}

// Scales the rows that changed at a whole step and says which screen rectangles to update;
// returns how many.
int ReplicateChangedRows(SDL_Surface* surface, const uint32_t* pixels, int step,
                         std::array<SDL_Rect, MaxChangedRuns>& rects) {
    const SDL_Rect& r = layout.picture;
    int count = 0;
    int sy = 0;
    while (sy < ScreenHeight) {
        if (!RowChanged(pixels, sy)) {
            ++sy;
            continue;
        }
        const int first = sy;
        int last = sy + 1; // one past the last changed row of the run
        for (int y = last; y < ScreenHeight && y - last < JoinGapRows; ++y) {
            if (RowChanged(pixels, y)) last = y + 1;
        }
        // The last rectangle takes in everything below once the list is full.
        if (count == MaxChangedRuns - 1) last = ScreenHeight;
        ReplicateRows(surface, pixels, step, first, last);
        rects[static_cast<size_t>(count++)] =
            SDL_Rect{r.x, r.y + first * step, r.w, (last - first) * step};
        sy = last;
    }
    return count;
}

void PresentOnSurface(const uint32_t* pixels) {
    SDL_Surface* surface = SDL_GetWindowSurface(shownIn);
    if (surface == nullptr) return;
    if (surface != layout.surface || surface->w != layout.width || surface->h != layout.height) {
        Lay(surface);
    }
    if (layout.repaint) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        lastShownValid = false;
    }
    std::array<SDL_Rect, MaxChangedRuns> rects{};
    int rectCount = -1; // the whole picture
    if (layout.direct) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        const int step = WholeStep();
        if (step > 0 && lastShownValid) {
            rectCount = ReplicateChangedRows(surface, pixels, step, rects);
        } else {
            ScaleInto(surface, pixels);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        std::memcpy(lastShown.data(), pixels, sizeof lastShown);
        lastShownValid = true;
    } else if (frameSurface != nullptr) {
        frameSurface->pixels = const_cast<uint32_t*>(pixels);
        SDL_Rect to = layout.picture;
        SDL_BlitScaled(frameSurface, nullptr, surface, &to);
    }
    if (layout.repaint) {
        SDL_UpdateWindowSurface(shownIn);
        layout.repaint = false;
    } else if (rectCount < 0) {
        SDL_UpdateWindowSurfaceRects(shownIn, &layout.picture, 1);
    } else if (rectCount > 0) {
        SDL_UpdateWindowSurfaceRects(shownIn, rects.data(), rectCount);
    }
}

bool OpenSurface(SDL_Window* window) {
    // The window surface drawn through X11 (or the platform's own) without a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    layout = SurfaceLayout{};
    frameSurface = SDL_CreateRGBSurfaceWithFormatFrom(nullptr, ScreenWidth, ScreenHeight, 32,
                                                      ScreenWidth * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return false;
    Lay(surface);
    return true;
}

} // namespace

SDL_Window* OpenPresentation(const WindowRecipe& recipe, const char** how, char* why,
                             size_t whySize) {
    auto create = [&recipe] {
        return SDL_CreateWindow(recipe.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                recipe.width, recipe.height, recipe.flags);
    };
    const char* forced = SDL_getenv("GRANDULO_PRESENT");
    bool wantGpu = forced != nullptr && SDL_strcasecmp(forced, "gpu") == 0;
    bool wantSoftware = forced != nullptr && SDL_strcasecmp(forced, "software") == 0;
    if (wantGpu || wantSoftware) {
        std::snprintf(why, whySize, "GRANDULO_PRESENT=%s", forced);
    } else {
        std::snprintf(why, whySize, "no graphics device");
    }
    SDL_Window* window = create();
    if (window == nullptr) return nullptr;
    if (wantGpu || (!wantSoftware && GraphicsDeviceFound())) {
        if (OpenRenderer(window, recipe.baseWidth, recipe.baseHeight)) {
            const char* gl = GlRendererName(renderer);
            if (wantGpu || !IsSoftwareGl(gl)) {
                std::snprintf(why, whySize, "%s%s%s", wantGpu ? "GRANDULO_PRESENT=gpu, " : "",
                              gl != nullptr ? "OpenGL: " : "not OpenGL", gl != nullptr ? gl : "");
                *how = "the GPU renderer";
                shownIn = window;
                return window;
            }
            std::snprintf(why, whySize, "OpenGL is a CPU rasteriser: %s", gl);
        } else {
            std::snprintf(why, whySize, "the GPU renderer failed: %s", SDL_GetError());
        }
        // The GL window and its driver go; a plain window takes their place.
        CloseRenderer();
        SDL_DestroyWindow(window);
        window = create();
        if (window == nullptr) return nullptr;
    }
    if (!OpenSurface(window)) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    *how = "the window surface, without GL";
    shownIn = window;
    return window;
}

void ClosePresentation() {
    CloseRenderer();
    if (frameSurface != nullptr) SDL_FreeSurface(frameSurface);
    frameSurface = nullptr;
    layout = SurfaceLayout{};
    lastShownValid = false;
    shownIn = nullptr;
}

void PresentPixels(const uint32_t* pixels) {
    if (shownIn == nullptr) return;
    if (renderer != nullptr) {
        PresentWithRenderer(pixels);
    } else {
        PresentOnSurface(pixels);
    }
}

bool PictureFromWindow(int x, int y, int* px, int* py) {
    if (shownIn == nullptr) return false;
    if (renderer != nullptr) {
        *px = x * ScreenWidth / rendererWidth;
        *py = y * ScreenHeight / rendererHeight;
    } else {
        const SDL_Rect& r = layout.picture;
        if (r.w <= 0 || r.h <= 0) return false;
        *px = (x - r.x) * ScreenWidth / r.w;
        *py = (y - r.y) * ScreenHeight / r.h;
    }
    return *px >= 0 && *px < ScreenWidth && *py >= 0 && *py < ScreenHeight;
}

void PresentationEvent(const SDL_Event& event) {
    // Shown, uncovered, resized or switched to full screen: paint the whole surface again.
    if (event.type == SDL_WINDOWEVENT) layout.repaint = true;
}

} // namespace kit
