// The web backend: the canvas of a page, the browser's clock, its keyboard and gamepads, and
// Web Audio. The browser calls the loop passes from its frame callback; with ?virtual the clock
// is the headless runner's (16 ms a pass from 0) so that a test can run passes one by one.
#include "platform/kit_internal.h"
#include "platform/web/web_internal.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>

namespace kit {
namespace {

bool pageOpen = false;
bool virtualClock = false;
constexpr int32_t EscapeBit = 1 << 30; // the page reports Escape apart from the pad bits

int Start() {
    if (grandulo_page_start() == 0) {
        std::fprintf(stderr, "grandulo: no page to draw in (run --headless under node)\n");
        return -1;
    }
    pageOpen = true;
    virtualClock = grandulo_page_virtual() != 0;
    if (!virtualClock) OpenWebAudio();
    return 0;
}

void End() {
    CloseWebAudio();
    if (pageOpen) grandulo_page_end();
    pageOpen = false;
}

int ProcessMessages() {
    ++passes;
    return 0;
}

// The canvas takes bytes R, G, B, A: the frame is turned into them here, where it is quicker
// than in the page's script.
void Present() {
    if (!pageOpen) return;
    static uint32_t bytes[PixelCount];
    const uint32_t* frame = ComposePresented();
    for (int i = 0; i < PixelCount; ++i) {
        const uint32_t p = frame[i];
        bytes[i] = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
    }
    grandulo_page_present(bytes);
}

int64_t MicrosecondsNow() {
    if (virtualClock) return 16000 * std::max<int64_t>(0, passes - 1);
    return static_cast<int64_t>(grandulo_page_now_ms() * 1000.0);
}

int32_t Now() {
    return static_cast<int32_t>((MicrosecondsNow() / 1000) & 0x7fffffff);
}

// The browser's frame callback paces the loop: a page never sleeps.
void Sleep(int) {}
void SleepUntil(int64_t) {}

// The messages stay on the canvas: the page has shown its last frame with them.
void HoldMessages() {
    Present();
}

// A page has nowhere to quit to: Escape is only a pad button there.
int EscapeDown() {
    return 0;
}

int32_t Pad() {
    return grandulo_page_pad() & ~EscapeBit;
}

void TitleChanged() {
    if (pageOpen) grandulo_page_title(windowSettings.title);
}

void Viewer(ViewerInput& out) {
    if (!pageOpen) return;
    int moved = 0;
    out.keys = grandulo_page_viewer(&out.clickX, &out.clickY, &moved);
    out.pointerMoved = moved != 0;
    out.padButtons = grandulo_page_gamepad();
}

// On the virtual clock the page never loses the focus: a test's passes stay its own.
int HasFocus() {
    return virtualClock || !pageOpen || grandulo_page_focused() != 0 ? 1 : 0;
}

// The options screen's window choice: the picture at most `scale` whole steps (still fitted
// to the page), or the whole screen.
void ChangeWindowScale(int scale) {
    if (pageOpen) grandulo_page_scale(scale);
}

bool WindowState(int* width, int* height, int* full) {
    if (!pageOpen) return false;
    *full = grandulo_page_shown_size(width, height);
    return true;
}

const Backend webBackend = {
    .headless = false,
    .start = Start,
    .end = End,
    .processMessages = ProcessMessages,
    .present = Present,
    .nowMs = Now,
    .nowUs = MicrosecondsNow,
    .sleepMs = Sleep,
    .sleepUntilUs = SleepUntil,
    .holdMessages = HoldMessages,
    .escapeDown = EscapeDown,
    .readPad = Pad,
    .titleChanged = TitleChanged,
    .hasFocus = HasFocus,
    .changeWindowScale = ChangeWindowScale,
    .windowState = WindowState,
    .readViewer = Viewer,
};

} // namespace
} // namespace kit

// In a web build the window is the page's canvas: the program's window backend is this one.
void UseSdlKit() {
    kit::backend = &kit::webBackend;
}
