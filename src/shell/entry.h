// Program entry, start-up sequence and the frame loop.
#pragma once

#include <cstdint>

extern int32_t frameStartMs;

// The whole program: returns the process exit status.
int GameMain(int argc, char** argv);
void RunMainLoop();
// One pass of the loop without its wait: window messages and Escape, the clock, the scene, the
// trace line and the picture. Every driver of the game (the desktop loop, a browser's frame
// callback, the search and soak tools, tests) runs the game through it.
enum class LoopPass { Continue, End };
LoopPass RunLoopPass();
// The game's part of a loop pass: the clock, the scene, the trace line of a Play frame (when
// `trace`) and the pass observer; no window messages, Escape or picture. False when the trace
// line could not be written (the run ends).
bool RunGamePass(bool trace);
// Called after the scene of every loop pass has run (nullptr: none). For tools that watch a
// whole run of the program, such as the soak test.
void SetPassObserver(void (*observer)());
// Calls the handler of the current scene, as one pass of the loop does.
void RunScene();
// A frame lasts at least this long.
constexpr int32_t FrameMs = 16;

// The display choice of option.ini.
struct DisplaySettings {
    int32_t windowChoice; // line 1; 1 when missing
    int32_t largeDisplay; // line 2; 0 when missing
    bool windowed;        // SetWindowedMode(1)
    double windowScale;   // SetWindowScale(factor, -1); 0 for none (1:1)
    int screenWidth;      // SetScreenMode(width, height, bits, 60)
    int screenHeight;
    int colourBits;
    bool doubleSize; // SetDoubleSizeDisplay(1)
    // The window as it was last closed (our own line of option.ini); 0 for none.
    int32_t windowWidth;
    int32_t windowHeight;
};
// From the two lines of option.ini; nullptr for a line that is not there.
DisplaySettings DisplaySettingsFromLines(const char* line1, const char* line2);
// Reads "option.ini" in the player's folder into playerOptions and says what it means.
DisplaySettings ReadDisplaySettings();
// The kit calls, in order; before StartKit.
void ApplyDisplaySettings(const DisplaySettings& settings);
