// Whole-file writes that never leave a half-written file behind, and the number reading shared
// by the game's text files.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes to a temporary file beside `path` (a game path such as "save\\save.dat"),
// then renames it into place. False when nothing could be written; the player is told why.
bool WriteFileSafely(const char* path, const void* bytes, size_t size);

// The leading decimal integer of a text: white space, one optional sign, digits up to the
// first other character. No digits gives 0; values beyond 32 bits saturate.
int32_t LeadingInt(const char* text);
