// The SDL backend: the window and its presentation, the real clock, the event queue, and the
// keyboard, joypad and sound device opened with them.
#include "platform/kit_internal.h"
#include "platform/sdl/sdl_internal.h"

#include <SDL_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace kit {
namespace {

bool windowClosed = false;
bool focused = true;
SDL_Window* window = nullptr;

// The largest window that fits the usable desktop: the requested scale, lowered in whole
// steps, never below 1x the base display. A remembered size is taken as it is, within the
// desktop.
void WindowSize(int baseWidth, int baseHeight, int* width, int* height) {
    double scale = windowSettings.scale > 0 ? windowSettings.scale : 1.0;
    SDL_Rect usable{};
    const bool knowDesktop =
        SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (windowSettings.width > 0 && windowSettings.height > 0) {
        *width = windowSettings.width;
        *height = windowSettings.height;
        if (knowDesktop) {
            *width = std::clamp(*width, ScreenWidth, std::max(ScreenWidth, usable.w));
            *height = std::clamp(*height, ScreenHeight, std::max(ScreenHeight, usable.h));
        }
        return;
    }
    if (knowDesktop) {
        while (scale > 1.0 && (baseWidth * scale > usable.w || baseHeight * scale > usable.h)) {
            scale = std::max(1.0, scale - 1.0);
        }
    }
    *width = static_cast<int>(baseWidth * scale);
    *height = static_cast<int>(baseHeight * scale);
}

// The game's icon on the window (the desktop's own icon comes from the installed files).
void SetWindowIcon() {
    char path[1024];
    NativePath("media\\icon.png", path, sizeof path);
    const char* why = "";
    std::FILE* file = OpenReadStream(path, &why);
    SDL_RWops* source = file != nullptr ? SDL_RWFromFP(file, SDL_TRUE) : nullptr;
    if (source == nullptr && file != nullptr) std::fclose(file);
    SDL_Surface* icon = source != nullptr ? IMG_Load_RW(source, 1) : nullptr;
    if (icon == nullptr) return; // the window keeps the desktop's default
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

bool OpenWindow() {
    // The base display: 640 x 480 showing every frame doubled, or the logical screen itself.
    const WindowSettings& ws = windowSettings;
    bool large =
        ws.doubleSize && ws.modeWidth >= ScreenWidth * 2 && ws.modeHeight >= ScreenHeight * 2;
    WindowRecipe recipe{ws.title,
                        0,
                        0,
                        SDL_WINDOW_ALLOW_HIGHDPI,
                        large ? ScreenWidth * 2 : ScreenWidth,
                        large ? ScreenHeight * 2 : ScreenHeight};
    // Resizable, the picture keeps its shape, letterboxed; leaving full screen comes back to
    // the size a window would have had.
    recipe.flags |= SDL_WINDOW_RESIZABLE;
    WindowSize(recipe.baseWidth, recipe.baseHeight, &recipe.width, &recipe.height);
    if (!ws.windowed) recipe.flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const char* how = "";
    char why[256];
    window = OpenPresentation(recipe, &how, why, sizeof why);
    if (window == nullptr) return false;
    SetWindowIcon();
    if (verbose) {
        std::fprintf(stderr, "grandulo: %s video, frames shown through %s (%s)\n",
                     SDL_GetCurrentVideoDriver(), how, why);
    }
    return true;
}

void CloseWindow() {
    ClosePresentation();
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
}

void Present(const uint32_t* pixels) {
    PresentPixels(pixels);
}

// Alt+Enter and F11: between the window and the whole screen (the game never knows).
void ToggleFullScreen() {
    if (window == nullptr) return;
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::fprintf(stderr, "grandulo: cannot switch full screen: %s\n", SDL_GetError());
        return;
    }
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

// The options screen's window choice: whole steps of the 320 x 240 picture (lowered until it
// fits the desktop), or the whole screen.
void ChangeScale(int scale) {
    if (window == nullptr) return;
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (scale <= 0) {
        if (!full) ToggleFullScreen();
        return;
    }
    if (full) ToggleFullScreen();
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        while (scale > 1 && (ScreenWidth * scale > usable.w || ScreenHeight * scale > usable.h))
            --scale;
    }
    SDL_SetWindowSize(window, ScreenWidth * scale, ScreenHeight * scale);
}

bool State(int* width, int* height, int* full) {
    if (window == nullptr) return false;
    SDL_GetWindowSize(window, width, height);
    *full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0 ? 1 : 0;
    return true;
}

int HasFocus() {
    return focused ? 1 : 0;
}

// The window title says for a while what a key just did.
int64_t titleRestorePass = 0;

void SayInTitle(const char* text) {
    if (window == nullptr) return;
    char title[sizeof windowSettings.title + 1400];
    std::snprintf(title, sizeof title, "%s - %s", windowSettings.title, text);
    SDL_SetWindowTitle(window, title);
    titleRestorePass = passes + 180;
}

void RestoreTitle() {
    if (titleRestorePass == 0 || passes < titleRestorePass) return;
    titleRestorePass = 0;
    if (window != nullptr) SDL_SetWindowTitle(window, windowSettings.title);
}

// F12: the picture as shown, enlarged by the largest whole step that fits the window, into
// the player's screenshots folder.
void SaveScreenshot() {
    if (window == nullptr) return;
    if (!PlayerFilesWritable()) {
        SayInTitle("screenshot not saved: this copy keeps no player files");
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    int scale = std::max(1, std::min(width / ScreenWidth, height / ScreenHeight));
    char folder[1024];
    NativePath("screenshots", folder, sizeof folder);
    mkdir(folder, 0755);
    char name[64];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char path[1200];
    for (int n = 0; n < 100; ++n) {
        std::snprintf(name, sizeof name, n == 0 ? "grandulo-%s.png" : "grandulo-%s-%d.png", stamp,
                      n);
        std::snprintf(path, sizeof path, "%s/%s", folder, name);
        struct stat st {};
        if (stat(path, &st) != 0) break;
    }
    const uint32_t* picture = ComposePresented();
    const int w = ScreenWidth * scale, h = ScreenHeight * scale;
    std::vector<uint32_t> scaled(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            scaled[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                picture[(y / scale) * ScreenWidth + x / scale];
    char text[1300];
    if (WritePng(path, scaled.data(), ScreenWidth * scale, ScreenHeight * scale)) {
        std::snprintf(text, sizeof text, "screenshot saved: %s", path);
        std::fprintf(stderr, "grandulo: %s\n", text);
        SayInTitle(text);
    } else {
        std::snprintf(text, sizeof text, "grandulo: could not save the screenshot %s", path);
        ShowNotice(text);
    }
}

// The keys of the window itself, which never reach the game.
void WindowKey(const SDL_KeyboardEvent& key) {
    if (key.repeat != 0) return;
    bool altEnter = (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) &&
                    (key.keysym.mod & KMOD_ALT) != 0;
    if (altEnter || key.keysym.sym == SDLK_F11) ToggleFullScreen();
    if (key.keysym.sym == SDLK_F12) SaveScreenshot();
}

// Pumps the event queue; true when a key or joypad button went down.
bool PumpEvents() {
    bool pressed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) windowClosed = true;
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused = false;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused = true;
        }
        PresentationEvent(event);
        if (event.type == SDL_KEYDOWN) WindowKey(event.key);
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
    focused = true;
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
    RestoreTitle();
    return windowClosed ? -1 : 0;
}

void PresentComposed() {
    Present(ComposePresented());
}

// Milliseconds of the monotonic clock (since boot on Linux), as the pacing's microseconds see
// them: a frame that lasts 16000 us on one lasts at least 16 ms on the other.
int32_t Now() {
    return static_cast<int32_t>((MonotonicUs() / 1000) & 0x7fffffff);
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
    .nowUs = MonotonicUs,
    .sleepMs = Sleep,
    .sleepUntilUs = SleepUntilMonotonicUs,
    .holdMessages = HoldMessages,
    .escapeDown = EscapeDown,
    .readPad = SdlPad,
    .titleChanged = TitleChanged,
    .hasFocus = HasFocus,
    .changeWindowScale = ChangeScale,
    .windowState = State,
    .readViewer = SdlViewer,
};

} // namespace
} // namespace kit

void UseSdlKit() {
    kit::backend = &kit::sdlBackend;
}
