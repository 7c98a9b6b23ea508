// A pad script of the headless runner through the script reader, then played for the passes
// of a short run.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder("pad");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("pad.txt", data, size);
    HeadlessConfig config;
    config.noRaster = true;
    config.frames = 500;
    config.padPath = "pad.txt";
    if (!UseHeadless(config)) return 0;
    volatile int32_t bits = 0;
    while (ProcessWindowMessages() == 0) {
        ViewerInput viewer;
        ReadViewerInput(viewer);
        fuzz::Require(viewer.wordCount >= 0 && viewer.wordCount <= MaxViewerWords,
                      "more viewer words on a pass than a pass takes");
        bits = bits | ReadPad() | IsKeyDown(KeyEscape) | viewer.wordCount;
    }
    fuzz::Require(KitPasses() == config.frames, "run ended before its passes");
    return 0;
}
