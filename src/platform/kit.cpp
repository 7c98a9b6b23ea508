// Start-up, the loop pass, the clock and the pad: the shared part, and the calls handed to the
// active backend (headless by default, SDL once the game picks it).
#include "platform/kit_internal.h"

#include <cstdio>
#include <ctime>

namespace kit {

int64_t passes = 0;
bool started = false;
bool noRaster = false;
bool verbose = false;
const Backend* backend = &headlessBackend;
WindowSettings windowSettings = {"Grandulo", false, 1.0, false, ScreenWidth, ScreenHeight, 0, 0};

} // namespace kit

using namespace kit;

void SetWindowTitle(const char* text) {
    CopyText(windowSettings.title, sizeof windowSettings.title, text);
    backend->titleChanged();
}

void SetKitLogging(int) {
    // The kit keeps no log file.
}

void SetWindowedMode(int windowed) {
    windowSettings.windowed = windowed != 0;
}

void SetWindowScale(double factor, double) {
    // One factor for both axes: the game always passes -1 (the same) for the second.
    windowSettings.scale = factor > 0 ? factor : 1.0;
}

void SetScreenMode(int width, int height, int, int) {
    windowSettings.modeWidth = width;
    windowSettings.modeHeight = height;
}

void SetDoubleSizeDisplay(int on) {
    windowSettings.doubleSize = on != 0;
}

void SetWindowSize(int width, int height) {
    windowSettings.width = width > 0 && height > 0 ? width : 0;
    windowSettings.height = width > 0 && height > 0 ? height : 0;
}

void ChangeWindowScale(int scale) {
    if (started) backend->changeWindowScale(scale);
}

bool WindowState(int* width, int* height, int* fullScreen) {
    *width = *height = *fullScreen = 0;
    return started && backend->windowState(width, height, fullScreen);
}

namespace {
bool padOverridden = false;
int32_t padOverride = 0;
} // namespace

int WindowHasFocus() {
    // A pass of the viewer's timeline takes the input it first took; the focus is not part of
    // it (the viewer pauses the film itself when the focus goes).
    if (padOverridden) return 1;
    return started ? backend->hasFocus() : 1;
}

void SetFullScreenResolutionRule(int) {
    // Full screen always keeps the desktop resolution and scales the picture to it.
}

int StartKit() {
    if (started) return 0;
    passes = 0;
    if (backend->start() != 0) return -1;
    started = true;
    SeedRandom(static_cast<uint32_t>(NowMs()));
    return 0;
}

void EndKit() {
    if (!started) return;
    started = false;
    ResetSounds();
    ResetDataFiles();
    CloseFont();
    backend->end();
}

int ProcessWindowMessages() {
    return backend->processMessages();
}

namespace {

// Taken when the program is loaded, before main: the start of the start-up.
const int64_t loadedUs = MonotonicUs();
bool shownOnce = false;

} // namespace

void SetKitVerbose(int on) {
    verbose = on != 0;
}

void PresentFrame() {
    backend->present();
    if (verbose && !shownOnce) {
        shownOnce = true;
        std::fprintf(stderr, "grandulo: first frame shown %.3f s after start (%.3f s of CPU)\n",
                     static_cast<double>(MonotonicUs() - loadedUs) / 1e6,
                     static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
    }
}

namespace {
int64_t gameClockMs = -1;
} // namespace

void SetGameClockMs(int64_t ms) {
    gameClockMs = ms;
}

int32_t NowMs() {
    if (gameClockMs >= 0) return static_cast<int32_t>(gameClockMs & 0x7fffffff);
    return backend->nowMs();
}

int SetDrawingSkipped(int on) {
    const int before = noRaster ? 1 : 0;
    noRaster = on != 0;
    return before;
}

void ReadViewerInput(ViewerInput& out) {
    out = ViewerInput{};
    if (backend->readViewer != nullptr) backend->readViewer(out);
}

int64_t NowUs() {
    return backend->nowUs();
}

void SleepMs(int ms) {
    backend->sleepMs(ms);
}

void SleepUntilUs(int64_t deadline) {
    backend->sleepUntilUs(deadline);
}

void HoldMessages() {
    if (started) backend->holdMessages();
}

int IsKeyDown(int keyCode) {
    return keyCode == KeyEscape ? backend->escapeDown() : 0;
}

void SetPadOverride(int on, int32_t bits) {
    padOverridden = on != 0;
    padOverride = bits;
}

int32_t ReadPad() {
    return padOverridden ? padOverride : backend->readPad();
}

bool IsHeadless() {
    return backend->headless;
}

int64_t KitPasses() {
    return passes;
}

void ResetKitForTests() {
    ResetImages();
    ResetSounds();
    ResetDataFiles();
    ResetMessages();
    ResetReports();
    ResetFramebuffer();
    UseGameFolders(GameFolders{});
    ReleasePlayerFolder();
    SetGameClockMs(-1);
    SetPadOverride(0, 0);
    SetSoundPlayback(SoundDevice);
    passes = 0;
}
