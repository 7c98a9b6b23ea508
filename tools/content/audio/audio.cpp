#include "../content.h"

int BuildAudio(const char*, const char*) {
    return 0;
}
