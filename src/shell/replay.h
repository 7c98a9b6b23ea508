// Replay recording and files; the save file.
#pragma once

#include <array>
#include <cstdint>

constexpr uint32_t ReplayCapacity = 216000;
extern std::array<uint8_t, ReplayCapacity> ReplayBuffer;

bool ReadSaveData();
void WriteSaveData();
// At the end of the program (Escape, the window closed, QUIT): writes save.dat when the high
// score has risen since it was read or last written, so a high score is never lost. The stage
// reached is written as it stands.
void SaveRisenHighScore();
// Writes the recording under the first free name 0.rep .. 99.rep in the player's folder and
// tells the player the name (or why it could not be saved).
bool WriteReplay();
// Reads the file `replayPath` into ReplayBuffer, sets `mode` and `replayLength` and seeds the
// generator. A file that cannot be read, or whose header or length is broken, is refused:
// false, with the reason in ReplayProblem().
bool ReadReplay();
const char* ReplayProblem();
