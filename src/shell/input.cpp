#include "shell/input.h"

InputState input;

void MapInput() {}
void CaptureInput(uint8_t, uint32_t) {}
void ReadKeyConfig() {}
int KeyConfigStep(int) {
    return 0;
}
