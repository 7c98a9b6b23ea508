// Placeholder kit: replaced by the real SDL and headless backends.
#include "platform/kit.h"

// Answers the kit's calls without a window, sound device or files, and no call affects a later
// one. Setters and drawing calls ignore their arguments, loaders report failure, and the clock and
// pad read 0. A loop that polls ProcessWindowMessages ends at its first pass.
void SetWindowTitle(const char*) {}
void SetKitLogging(int) {}
void SetWindowedMode(int) {}
void SetWindowScale(double, double) {}
void SetScreenMode(int, int, int, int) {}
void SetDoubleSizeDisplay(int) {}
void SetFullScreenResolutionRule(int) {}
int StartKit() {
    return 0;
}
void SetTransparentColor(int, int, int) {}
void SetDrawTarget(int) {}
void EndKit() {}
int ProcessWindowMessages() {
    return -1;
}
void ClearScreen() {}
void PresentFrame() {}
int32_t NowMs() {
    return 0;
}
void SleepMs(int) {}
int IsKeyDown(int) {
    return 0;
}
int32_t ReadPad() {
    return 0;
}
int LoadImage(const char*) {
    return -1;
}
int LoadImageStrip(const char*, int total, int, int, int, int, int* handles) {
    // The handles are filled despite the failure, so a caller that ignores the result holds -1,
    // not garbage.
    for (int i = 0; i < total; ++i) handles[i] = -1;
    return -1;
}
void DrawImage(int, int, int, int) {}
void DrawImageMirrored(int, int, int, int) {}
int ImageSize(int, int* w, int* h) {
    *w = 0;
    *h = 0;
    return -1;
}
uint32_t MakeColor(int r, int g, int b) {
    // Components must be 0 to 255, as they are not masked: 255, 128, 0 gives 0xFF8000, but a green
    // of 256 would spill into red.
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}
void DrawFilledBox(int, int, int, int, uint32_t, int) {}
void SetBlend(int, int) {}
void SetBrightness(int, int, int) {}
void SetTextSize(int) {}
void SetTextWeight(int) {}
int TextWidth(const char*, int) {
    return 0;
}
void DrawText(int, int, const char*, uint32_t) {}
int LoadSound(const char*, int) {
    return -1;
}
void DeleteSound(int) {}
void StartSound(int, int, int) {}
void StopSound(int) {}
int IsSoundPlaying(int) {
    return 0;
}
void SetSoundVolume(int, int) {}
void SetSoundFrequency(int, int) {}
int OpenDataFile(const char*) {
    return 0;
}
int ReadLine(char*, int, int) {
    return -1;
}
void CloseDataFile(int) {}
void ShowMessage(const char*) {}
// Adds no folder: data\map1-1.csv becomes data/map1-1.csv. Longer paths are cut at size - 1 bytes;
// size must be at least 1 for the terminator.
void NativePath(const char* path, char* out, int size) {
    int i = 0;
    for (; path[i] != '\0' && i < size - 1; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    out[i] = '\0';
}
void SeedRandom(uint32_t) {}
int Random(int) {
    return 0;
}
bool UseHeadless(const HeadlessConfig&) {
    return true;
}
bool IsHeadless() {
    return true;
}
int64_t KitPasses() {
    return 0;
}
// Static storage starts zeroed, so the frame reads as black.
static uint32_t stubPixels[ScreenWidth * ScreenHeight];
const uint32_t* FramePixels() {
    return stubPixels;
}
bool WriteFramePng(const char*) {
    return false;
}
void ResetKitForTests() {}
void HoldMessages() {}
void SaveRandom(RandomSnapshot&) {}
void RestoreRandom(const RandomSnapshot&) {}
