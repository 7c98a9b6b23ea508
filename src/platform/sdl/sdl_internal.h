// Shared state of the SDL backend's own files (never included outside src/platform/sdl).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace kit {

// Input: keyboard and joypad 1.
void OpenInput();
void CloseInput();
// Handles controller hot-plug events; returns true when the event was one.
bool InputEvent(const SDL_Event& event);
bool EscapeHeld();
int32_t SdlPad();

// Audio: opens the mixer and hands it to the shared playback; false leaves the virtual,
// silent playback.
bool OpenAudio();
void CloseAudio();

} // namespace kit
