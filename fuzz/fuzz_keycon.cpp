// save/keycon.dat through the key reader, then the masks used the way play and the key
// configuration use them.
#include "fuzz_support.h"
#include "game/actions.h"
#include "shell/input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder("keycon");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetAllGameState();
    fuzz::WriteFile("save/keycon.dat", data, size);
    ReadKeyConfig();
    for (int pass = 0; pass < 4; ++pass) {
        ProcessWindowMessages();
        MapInput();
        CaptureInput(0, 0);
        fuzz::Require((input.held & ~0xFF) == 0, "held holds more than the eight actions");
    }
    // The key configuration writes the masks back; the file must read as it was written.
    const InputState before = input;
    KeyConfigStep(8);
    ReadKeyConfig();
    fuzz::Require(input.keyUp == before.keyUp && input.keyPause == before.keyPause,
                  "key masks do not read back as written");
    return 0;
}
