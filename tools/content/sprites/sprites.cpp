#include "../content.h"

int BuildSprites(const char*, const char*) {
    return 0;
}
int BuildGallery(const char*, const char*) {
    return 0;
}
