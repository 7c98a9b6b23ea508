// option.ini through the display reader and the kit calls it makes before start-up; what it
// read, written out and read again, means the same.
#include "fuzz_support.h"
#include <cstring>

#include "shell/entry.h"
#include "shell/options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder("option");
    return 0;
}

// The settings make two trips, from the file into playerOptions and then through text in memory
// into a fresh PlayerOptions, so a value that the writer or the parser alters shows up as a
// difference between the two.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("option.ini", data, size);
    const DisplaySettings s = ReadDisplaySettings();
    fuzz::Require(s.windowed == (s.windowChoice <= 2), "window choice misread");
    fuzz::Require(s.screenWidth == 320 || s.screenWidth == 640, "screen mode out of range");
    ApplyDisplaySettings(s);

    static char text[8192];
    const size_t length = FormatOptions(playerOptions, text, sizeof text);
    // A length of 0 counts as a failed write, since the parser would have nothing to compare.
    fuzz::Require(length > 0, "the settings read could not be written");
    PlayerOptions again{};
    fuzz::Require(ParseOptions(text, length, again) == again.keptCount, "a written line is broken");
    const PlayerOptions& o = playerOptions;
    fuzz::Require(again.musicVolume == o.musicVolume && again.effectsVolume == o.effectsVolume &&
                      again.pauseOnFocusLoss == o.pauseOnFocusLoss &&
                      again.windowWidth == o.windowWidth && again.windowHeight == o.windowHeight,
                  "a setting changed on the way through the file");
    const char* line1 = o.hasLine1 ? o.line1 : "1";
    fuzz::Require(std::strcmp(again.line1, line1) == 0, "line 1 changed");
    return 0;
}
