// Shared state of the SDL backend's own files (never included outside src/platform/sdl).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace kit {

// Presentation (present.cpp): SDL's GPU renderer when OpenGL runs on a graphics chip, else
// the frame scaled straight into the window surface. GRANDULO_PRESENT=gpu or =software forces
// either.
struct WindowRecipe {
    const char* title;
    int width;
    int height;
    Uint32 flags;
    int baseWidth; // the display the picture is fitted to (320 x 240 or 640 x 480)
    int baseHeight;
};
// Opens the window and what shows frames in it; nullptr when either fails. `how` and `why` say
// what was chosen and why, for --verbose.
SDL_Window* OpenPresentation(const WindowRecipe& recipe, const char** how, char* why,
                             size_t whySize);
void ClosePresentation();
// Shows 320 x 240 pixels, 0x00RRGGBB, fitted to the window and letterboxed.
void PresentPixels(const uint32_t* pixels);
// A point of the window (as mouse events give it) on the 320 x 240 picture; false outside it.
bool PictureFromWindow(int x, int y, int* px, int* py);
// Window events that call for the whole window to be painted again.
void PresentationEvent(const SDL_Event& event);

// Input: keyboard and joypad 1.
void OpenInput();
void CloseInput();
// Handles controller hot-plug events; returns true when the event was one.
bool InputEvent(const SDL_Event& event);
bool EscapeHeld();
int32_t SdlPad();
// The replay viewer's keys, joypad buttons and the click of this pass.
void SdlViewer(ViewerInput& out);

// Audio: opens the mixer and hands it to the shared playback; false leaves the virtual,
// silent playback.
bool OpenAudio();
void CloseAudio();

} // namespace kit
