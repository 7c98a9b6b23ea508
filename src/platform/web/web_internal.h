// Shared state of the web backend's own files (never included outside src/platform/web). The
// page side of each call is in library.js.
#pragma once

#include <cstdint>

extern "C" {
// The page: 1 when there is a canvas to draw on (0 under node).
int grandulo_page_start(void);
void grandulo_page_end(void);
// 1 when the page was opened with ?virtual: the clock advances 16 ms a pass and the page's
// test hook runs the passes.
int grandulo_page_virtual(void);
// Shows 320 x 240 pixels of bytes R, G, B, A (0xAABBGGRR read as little-endian words).
void grandulo_page_present(const uint32_t* pixels);
double grandulo_page_now_ms(void);
// Keyboard and the first gamepad as pad bits; Escape as 1 when held.
int32_t grandulo_page_pad(void);
void grandulo_page_title(const char* text);
// 1 while the page has the keyboard focus and is shown.
int grandulo_page_focused(void);
// The picture at most `scale` whole steps, or the whole screen for 0.
void grandulo_page_scale(int scale);
// The canvas as shown, in CSS pixels; 1 when it fills the screen.
int grandulo_page_shown_size(int* width, int* height);
// The replay viewer's keys (ViewerKey* bits) held now; the left click on the picture since the
// last call (in picture pixels, -1 for none) and whether the pointer moved over it.
uint32_t grandulo_page_viewer(int* clickX, int* clickY, int* moved);
// The first gamepad alone, as pad bits.
int32_t grandulo_page_gamepad(void);
// The folder of the player's files, ending in '/', into `out`; 0 when there is none.
int grandulo_page_player_folder(char* out, int size);

// Web Audio. A handle's samples are decoded from the file (effects) or fetched when first
// played (music); a voice is a playing source, named by the id that start returns.
int grandulo_audio_load(int handle, const char* nativePath, int music);
void grandulo_audio_release(int handle);
int grandulo_audio_start(int handle, int offsetMs, int loop, double gain, double rate);
void grandulo_audio_halt(int voice);
void grandulo_audio_gain(int handle, double gain);
void grandulo_audio_rate(int handle, double rate);
}

namespace kit {
// Hands the Web Audio device to the shared playback (page only).
void OpenWebAudio();
void CloseWebAudio();
} // namespace kit
