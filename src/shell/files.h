// Whole-file writes that never leave a half-written file behind.
#pragma once

#include <cstddef>

// Writes the bytes to a temporary file beside `path` (a game path such as "save\\save.dat"),
// then renames it into place. False when nothing could be written.
bool WriteFileSafely(const char* path, const void* bytes, size_t size);
