// A replay file through the replay reader: a readable one must give a mode of the game and a
// length that playback can read one byte past.
#include "fuzz_support.h"
#include "shell/replay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder("replay");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    game = GameState{};
    fuzz::WriteFile("x.rep", data, size);
    std::snprintf(game.replayPath, sizeof game.replayPath, "x.rep");
    if (!ReadReplay()) return 0;
    fuzz::Require(game.mode >= 0 && game.mode <= 7, "replay mode out of range");
    fuzz::Require(game.replayLength < ReplayCapacity, "replay longer than the buffer");
    return 0;
}
