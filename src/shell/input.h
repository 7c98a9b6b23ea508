// Reading the pad into the input record, the key file and the key-configuration scene.
#pragma once

#include <cstdint>

#include "game/actions.h"

void MapInput();
// The Play frame's reading: held from the pad (or, in playback, from the recording plus the
// live Pause key); newly pressed against the last Play frame's recorded actions.
void CaptureInput(uint8_t playback, uint32_t frameIndex);
void ReadKeyConfig();
// 0 waiting, 1 a key was taken for this step, 2 finished and saved.
int KeyConfigStep(int step);
