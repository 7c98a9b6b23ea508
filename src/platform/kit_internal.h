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

// Headless run state.
extern bool headless;
extern bool noRaster;
extern int64_t passes;
extern int64_t passLimit;
extern int32_t clockStart;
// Pad bits and Escape for a loop pass of the headless pad script.
int32_t ScriptPad(int64_t pass);
bool ScriptEscape(int64_t pass);
// Writes the presented picture if a --shot asks for this pass.
void TakeShots();
void ResetHeadlessPasses();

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
// The framebuffer with the message log drawn over it (a copy; `frame` is left as drawn).
const uint32_t* ComposePresented();

// Data files.
void ResetDataFiles();

// Sound.
// Opens the audio device (SDL backend); false leaves the virtual, silent playback.
bool OpenAudio();
void CloseAudio();
void ResetSounds();
// Length in ms and native rate of a WAV or MP3 file, read from its headers; false when the file
// is neither.
bool MeasureSound(const char* nativePath, int32_t* lengthMs, int32_t* rate, bool* isMp3);

// Input (SDL backend).
void OpenInput();
void CloseInput();
// Handles controller hot-plug events; returns true when the event was one.
bool InputEvent(const void* sdlEvent);

// PNG writing for shots and WriteFramePng.
bool WritePng(const char* path, const uint32_t* pixels, int width, int height);

// ASCII-safe bounded copy.
void CopyText(char* out, size_t size, const char* text);

} // namespace kit
