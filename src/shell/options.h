// The player's settings in option.ini: the display choice on lines 1 and 2 (read as they have
// always been read), then our own "name=value" lines, which a reader of the first two lines
// never looks at. The options screen changes them; the file is written whole and atomically.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int OptionLineSize = 100;
constexpr int MaxVolumeLevel = 10;
constexpr int MaxKeptOptionLines = 16;

// Window choices of the options screen: a whole scale of the base display, or the screen.
constexpr int WindowChoiceFullScreen = 0;
constexpr int MaxWindowScale = 4;

struct PlayerOptions {
    // Lines 1 and 2 as they were read, so a hand-written file keeps its text; "" when missing.
    char line1[OptionLineSize];
    char line2[OptionLineSize];
    bool hasLine1;
    bool hasLine2;
    int32_t musicVolume;   // 0..10
    int32_t effectsVolume; // 0..10
    bool pauseOnFocusLoss; // on by default
    int32_t windowWidth;   // the window as it was closed; 0 when none is remembered
    int32_t windowHeight;
    // Lines we do not know, kept as they are when the file is written again.
    char kept[MaxKeptOptionLines][OptionLineSize];
    int keptCount;
};

extern PlayerOptions playerOptions;

// The defaults: no lines 1 and 2, both volumes 10, pause on focus loss, no remembered window.
PlayerOptions DefaultOptions();
// Parses the text of option.ini. A line of ours that cannot be read keeps its default and is
// told (ShowNotice) naming its line; returns how many such lines there were.
int ParseOptions(const char* text, size_t size, PlayerOptions& out);
// The whole file; returns its length (without a terminating NUL), 0 when `size` is too small.
size_t FormatOptions(const PlayerOptions& options, char* out, size_t size);
// Reads option.ini of the player's folder into playerOptions (the defaults when it is missing).
void ReadOptionsFile();
// Writes playerOptions to option.ini; false (and the player told) when it could not be written.
bool WriteOptionsFile();

// What line 1 says, as the options screen shows it: 1..4 or WindowChoiceFullScreen. A
// remembered window size counts in whole steps of `baseWidth`.
int32_t WindowChoiceOf(const PlayerOptions& options, int baseWidth);
// Sets line 1 (and the remembered size) for a choice of the options screen.
void SetWindowChoiceOption(PlayerOptions& options, int32_t choice, int baseWidth, int baseHeight);
// The 640 x 480 display (line 2).
bool DoubledDisplayOption(const PlayerOptions& options);
void SetDoubledDisplayOption(PlayerOptions& options, bool on);

// After StartKit: the volumes.
void ApplyPlayerOptions();
// The window as it is now into the settings: full screen on line 1, or a window (line 1 a
// window's, its size remembered). True when that changed the file's text.
bool TakeWindowState(PlayerOptions& options, int width, int height, bool fullScreen);
// Before EndKit: the open window's state goes into option.ini, which is written only when that
// changed something.
void RememberWindow();
