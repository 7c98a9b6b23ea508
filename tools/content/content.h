// The content compiler: text sources in assets/ -> runtime files of the game folder.
#pragma once

#include <string>

// Each returns 0 on success and prints what went wrong otherwise.
int BuildSprites(const char* assetDir, const char* outDir);
int BuildGallery(const char* gameDir, const char* galleryDir);
// With levels, prints each sound's length, loudness, peak, RMS and DC, and each track's.
int BuildAudio(const char* assetDir, const char* outDir, bool levels);
int BuildMaps(const char* assetDir, const char* outDir);
// One area source through a legend, both as text, into the game's map file (for the fuzzer);
// false (with the reason on standard error) for a source the build would refuse.
bool CompileAreaText(const std::string& legendText, const std::string& areaText, std::string& csv);
int RenderMapStrips(const char* gameDir, const char* stripDir);
// The desktop icons (hicolor/NxN/apps/grandulo.png, 16 to 256) from media/icon.png and
// media/icon-small.png of the game folder, enlarged by whole steps, magenta transparent.
int BuildIcons(const char* gameDir, const char* iconDir);
