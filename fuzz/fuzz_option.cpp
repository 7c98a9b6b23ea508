// option.ini through the display reader and the kit calls it makes before start-up.
#include "fuzz_support.h"
#include "shell/entry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder("option");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("option.ini", data, size);
    const DisplaySettings s = ReadDisplaySettings();
    fuzz::Require(s.windowed == (s.windowChoice <= 2), "window choice misread");
    fuzz::Require(s.screenWidth == 320 || s.screenWidth == 640, "screen mode out of range");
    ApplyDisplaySettings(s);
    return 0;
}
