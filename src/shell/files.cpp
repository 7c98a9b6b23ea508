#include "shell/files.h"

bool WriteFileSafely(const char*, const void*, size_t) {
    return false;
}
