// Shared state of the kit's own files (never included outside src/platform).
#pragma once

#include "platform/kit.h"

#include <cstddef>
#include <cstdint>

namespace kit {

constexpr int PixelCount = ScreenWidth * ScreenHeight;

// The one software framebuffer every draw call writes to, 0x00RRGGBB.
extern uint32_t frame[PixelCount];
// Where the drawing routines currently write: `frame`, or the presentation copy while the
// message log is drawn over it.
extern uint32_t* target;
// BlendNone or BlendMultiply, applied by every draw.
extern int blendMode;
// ClearScreen only asks for a black frame; the first draw that does not cover the whole screen
// clears it (SettleFrame). Every reader and writer of `frame` settles it first.
extern bool clearPending;
void SettleFrame();

// Loop passes seen since StartKit (each backend's ProcessWindowMessages counts them).
extern int64_t passes;
// Between StartKit and EndKit.
extern bool started;
// --verbose: the backends say what they chose, and the first frame how long it took.
extern bool verbose;
// Set by the headless runner's --no-raster: drawing keeps its effects but skips pixel work.
extern bool noRaster;

// What a backend supplies; the shared kit keeps the framebuffer, pictures, text, sounds, data
// files and the generator, and calls the active backend for the rest. Every entry is set.
struct Backend {
    bool headless;            // virtual clock: the loop never waits for it
    int (*start)();           // the backend's part of StartKit; -1 when it cannot start
    void (*end)();            // the backend's part of EndKit
    int (*processMessages)(); // one loop pass: 0 running, -1 over
    void (*present)();        // shows the finished frame
    int32_t (*nowMs)();
    int64_t (*nowUs)();
    void (*sleepMs)(int ms);
    void (*sleepUntilUs)(int64_t deadline);
    void (*holdMessages)(); // between StartKit and EndKit only
    int (*escapeDown)();
    int32_t (*readPad)();
    void (*titleChanged)();
    int (*hasFocus)();
    void (*changeWindowScale)(int scale);                    // 0: the whole screen
    bool (*windowState)(int* width, int* height, int* full); // false: no window
    // The replay viewer's keys, buttons, clicks and scripted words of this pass; nullptr for
    // none.
    void (*readViewer)(ViewerInput& out);
};
// The headless backend is the kit's default: a program that wants a window picks the SDL
// backend before StartKit.
extern const Backend headlessBackend;
extern const Backend* backend;

// What the entry asked of the window before StartKit (only a windowed backend reads it).
struct WindowSettings {
    char title[256];
    bool windowed;
    double scale;
    bool doubleSize;
    int modeWidth;
    int modeHeight;
    int width; // SetWindowSize; 0 for the scale's size
    int height;
};
extern WindowSettings windowSettings;

// The real clock (clock.cpp): monotonic microseconds since an arbitrary start (boot, on Linux),
// and a sleep until an absolute time on it, without spinning.
int64_t MonotonicUs();
void SleepUntilMonotonicUs(int64_t deadline);

// Drawing helpers shared by text and the message overlay.
void BlendPixel(uint32_t* dst, uint32_t colour);
void FillRect(int x1, int y1, int x2, int y2, uint32_t colour);
// Black framebuffer, plain blending, drawing into `frame`.
void ResetFramebuffer();

// Pictures.
void ResetImages();

// Text: the font is opened on first use and closed by EndKit / ResetKitForTests.
void CloseFont();
// Draws the message log over `target` (nothing when the log is empty).
void DrawMessageLog();
bool MessageLogEmpty();
void ResetMessages();
// The picture to show: `frame` itself, or, while there are messages, a copy with the log drawn
// over it (`frame` is left as drawn).
const uint32_t* ComposePresented();

// Data files.
void ResetDataFiles();
// The descriptor of a regular file opened for reading, or -1 with `why` set ("not a regular
// file", or the system's reason); a pipe or device is never opened in a way that blocks.
int OpenRegular(const char* nativePath, const char** why);
// Lets go of the player folder (tests).
void ReleasePlayerFolder();
// Set by OpenDataFile: its last failure was a missing file.
extern bool lastLoadMissing;

// Load failures: says (on standard error and on screen, as a lasting message or a passing
// notice) that a file would not load and why, once per file or missing folder; the reason
// is kept for LastLoadError.
void ReportLoadFailure(const char* nativePath, const char* reason, bool lasting);
// Why a path cannot be read as a file (the system's reason, or "not a regular file"); null
// when it is a regular file.
const char* MissingReason(const char* nativePath);
void SetLoadError(const char* reason);
void ResetReports();

// Sound.
void ResetSounds();
// A sound's volume (0..255) after the player's music or effects level.
int LevelledVolume(int volume, bool music);
// Length in ms and native rate of a WAV or MP3 file, read from its headers; false when the file
// is neither.
bool MeasureSound(const char* nativePath, int32_t* lengthMs, int32_t* rate, bool* isMp3);

// PNG writing for shots and WriteFramePng.
bool WritePng(const char* path, const uint32_t* pixels, int width, int height);

// ASCII-safe bounded copy.
void CopyText(char* out, size_t size, const char* text);

} // namespace kit
