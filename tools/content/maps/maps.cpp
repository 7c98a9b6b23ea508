#include "../content.h"

int BuildMaps(const char*, const char*) {
    return 0;
}
int RenderMapStrips(const char*, const char*) {
    return 0;
}
