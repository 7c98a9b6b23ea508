// Reading the pad into the input record, the key file and the key-configuration scene.
#pragma once

#include <cstdint>

#include "game/actions.h"

void MapInput();
void CaptureInput(uint8_t playback, uint32_t frameIndex);
void ReadKeyConfig();
// 0 waiting, 1 a key was taken for this step, 2 finished and saved.
int KeyConfigStep(int step);
