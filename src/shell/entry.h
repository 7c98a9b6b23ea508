// Program entry, start-up sequence and the frame loop.
#pragma once

#include <cstdint>

extern int32_t frameStartMs;

// The whole program: returns the process exit status.
int GameMain(int argc, char** argv);
void RunMainLoop();
// Milliseconds from start to now on the 31-bit wrapping clock.
int32_t ElapsedMs(int32_t start, int32_t now);
