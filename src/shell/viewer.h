// The replay viewer: a playback watched like a film (pause, step, speeds, seek, rewind, a
// timeline bar and the recorded buttons), all outside the game. The game only ever runs the
// passes of the timeline (shell/timeline.h), each with the pad it first took, so whatever the
// viewer does the game at every pass is what plain playback has there.
#pragma once

#include <cstdint>

#include "shell/entry.h"

// A playback in the window, or headless with viewer words in the pad script.
bool ViewerDrives();
// One shown pass: the viewer's keys and words, the game passes they call for, the picture with
// the viewer's marks over it.
LoopPass ViewerLoopPass();
// The loop's own count as the game sees it: the timeline's pass while the viewer drives.
int64_t GameLoopCount();

// The viewer's speeds, in quarters of x1 (0 is as fast as possible).
constexpr int SpeedMax = 0;
// What the overlay shows.
struct ViewerView {
    int32_t frame; // the Play frame shown
    int32_t total; // Play frames of the whole playback
    int quarters;  // speed
    bool paused, rewinding, inputsShown, barShown;
    int32_t stage, area;
};
// The timeline bar's place on the picture: a click there seeks.
constexpr int BarLeft = 8, BarRight = 312, BarTop = 199, BarBottom = 204;
constexpr int PanelTop = 160, PanelBottom = 207;
// The corner the speed label and the input display use.
constexpr int LabelRight = 94, LabelBottom = 45;
void DrawViewerOverlay(const ViewerView& view);
