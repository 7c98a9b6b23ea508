// Replay recording and files; the save file.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t ReplayCapacity = 216000;
extern std::array<uint8_t, ReplayCapacity> ReplayBuffer;

bool ReadSaveData();
void WriteSaveData();
void WriteReplay();
bool ReadReplay();
