#include "shell/entry.h"

int32_t frameStartMs;

int GameMain(int, char**) {
    return 0;
}
void RunMainLoop() {}
int32_t ElapsedMs(int32_t start, int32_t now) {
    return (now - start) & 0x7fffffff;
}
