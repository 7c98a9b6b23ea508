// Whole-file writes that never leave a half-written file behind, and the number reading shared
// by the game's text files.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes to a temporary file of its own beside `path` (a game path such as
// "save\\save.dat"), then renames it into place. False when nothing could be written (the
// player is told why), and at once when this copy has no player folder of its own.
bool WriteFileSafely(const char* path, const void* bytes, size_t size);

// Opens one of the player's text files (option.ini, the key or save file) as OpenDataFile does;
// 0 when it cannot be read. A missing file is the ordinary first run; a folder, pipe or device
// in its place is named once, with what the game does instead.
int OpenPlayerFile(const char* path, const char* instead);

// The leading decimal integer of a text: white space, one optional sign, digits up to the
// first other character. No digits gives 0; values beyond 32 bits saturate.
int32_t LeadingInt(const char* text);
