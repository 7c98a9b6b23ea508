// The SDL backend: the window and its presentation, the real clock, the event queue, and the
// keyboard, joypad and sound device opened with them.
#include "platform/kit_internal.h"
#include "platform/sdl/sdl_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kit {
namespace {

bool windowClosed = false;
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;

// The largest window that fits the usable desktop: the requested scale, lowered in whole
// steps, never below 1x the base display.
void WindowSize(int baseWidth, int baseHeight, int* width, int* height) {
    double scale = windowSettings.scale > 0 ? windowSettings.scale : 1.0;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        while (scale > 1.0 && (baseWidth * scale > usable.w || baseHeight * scale > usable.h)) {
            scale = std::max(1.0, scale - 1.0);
        }
    }
    *width = static_cast<int>(baseWidth * scale);
    *height = static_cast<int>(baseHeight * scale);
}

bool OpenWindow() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // The base display: 640 x 480 showing every frame doubled, or the logical screen itself.
    const WindowSettings& ws = windowSettings;
    bool large =
        ws.doubleSize && ws.modeWidth >= ScreenWidth * 2 && ws.modeHeight >= ScreenHeight * 2;
    int baseWidth = large ? ScreenWidth * 2 : ScreenWidth;
    int baseHeight = large ? ScreenHeight * 2 : ScreenHeight;
    int width = baseWidth;
    int height = baseHeight;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (ws.windowed) {
        flags |= SDL_WINDOW_RESIZABLE; // the picture keeps its shape, letterboxed
        WindowSize(baseWidth, baseHeight, &width, &height);
    } else {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow(ws.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, flags);
    if (window == nullptr) return false;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) return false;
    // Keeps the aspect ratio, centred, black bars where the shape differs.
    SDL_RenderSetLogicalSize(renderer, baseWidth, baseHeight);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                ScreenWidth, ScreenHeight);
    return texture != nullptr;
}

void CloseWindow() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
}

void Present(const uint32_t* pixels) {
    if (renderer == nullptr) return;
    SDL_UpdateTexture(texture, nullptr, pixels, ScreenWidth * static_cast<int>(sizeof(uint32_t)));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

// Pumps the event queue; true when a key or joypad button went down.
bool PumpEvents() {
    bool pressed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) windowClosed = true;
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) pressed = true;
        if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_JOYBUTTONDOWN) {
            pressed = true;
        }
        InputEvent(event);
    }
    return pressed;
}

int Start() {
    windowClosed = false;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "grandulo: cannot start SDL: %s\n", SDL_GetError());
        return -1;
    }
    // SDL falls back to an invisible driver when there is no display; a game nobody can see
    // is a failure unless that driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver != nullptr &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        (asked == nullptr || SDL_strcasecmp(asked, driver) != 0)) {
        std::fprintf(stderr, "grandulo: no display to open the window on\n");
        SDL_Quit();
        return -1;
    }
    if (!OpenWindow()) {
        std::fprintf(stderr, "grandulo: cannot open the window: %s\n", SDL_GetError());
        CloseWindow();
        SDL_Quit();
        return -1;
    }
    SDL_ShowCursor(windowSettings.windowed ? SDL_ENABLE : SDL_DISABLE);
    OpenInput();
    if (!OpenAudio()) {
        std::fprintf(stderr, "grandulo: no sound device (%s); playing silently\n", SDL_GetError());
    }
    return 0;
}

void End() {
    CloseAudio();
    CloseInput();
    CloseWindow();
    SDL_Quit();
}

int ProcessMessages() {
    ++passes;
    if (started) PumpEvents();
    return windowClosed ? -1 : 0;
}

void PresentComposed() {
    Present(ComposePresented());
}

int32_t Now() {
    return static_cast<int32_t>(SDL_GetTicks() & 0x7fffffffu);
}

void Sleep(int ms) {
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

// After a fatal start-up message a desktop player must see it: keeps it up until a key is
// pressed or the window is closed.
void HoldMessages() {
    if (window == nullptr) return;
    PumpEvents(); // presses made before the messages appeared do not count
    while (!windowClosed) {
        if (PumpEvents()) break;
        Present(ComposePresented());
        SDL_Delay(16);
    }
}

int EscapeDown() {
    return EscapeHeld() ? 1 : 0;
}

void TitleChanged() {
    if (window != nullptr) SDL_SetWindowTitle(window, windowSettings.title);
}

const Backend sdlBackend = {
    .headless = false,
    .start = Start,
    .end = End,
    .processMessages = ProcessMessages,
    .present = PresentComposed,
    .nowMs = Now,
    .sleepMs = Sleep,
    .holdMessages = HoldMessages,
    .escapeDown = EscapeDown,
    .readPad = SdlPad,
    .titleChanged = TitleChanged,
};

} // namespace
} // namespace kit

void UseSdlKit() {
    kit::backend = &kit::sdlBackend;
}
