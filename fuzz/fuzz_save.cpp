// save/save.dat through the save reader, then the title and practice menus that read it,
// moved through every choice.
#include "fuzz_support.h"
#include "game/actions.h"
#include "shell/input.h"
#include "shell/menus.h"
#include "shell/replay.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder("save");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetAllGameState();
    fuzz::WriteFile("save/save.dat", data, size);
    if (!ReadSaveData()) return 0;
    fuzz::Require(hiScore >= 0 && hiScore <= 999999, "high score out of range");
    fuzz::Require(game.progress >= 0 && game.progress <= 7, "progress out of range");
    const int32_t moves[] = {ActionDown, 0, ActionDown, 0, ActionUp, 0, ActionRight, 0, ActionLeft};
    for (int32_t held : moves) {
        input.pressed = held & ~input.previous;
        input.held = input.previous = held;
        TitleMenu();
        PracticeMenu();
    }
    return 0;
}
