#include "shell/replay.h"

std::array<uint8_t, ReplayCapacity> ReplayBuffer;

bool ReadSaveData() {
    return false;
}
void WriteSaveData() {}
void WriteReplay() {}
bool ReadReplay() {
    return false;
}
