/*
 * Defines the shared sound, music and picture variables; its loading and playing functions do
 * nothing, and those with a result report success.
 */
#include "shell/assets.h"

std::array<int, 33> soundEffect;
std::array<int, 5> musicSlot;
std::array<int, 3> lifeCells;
std::array<int, 14> glyphs;
ShellPictures shellPictures;
int endingPic;

void LoadShellPictures() {}
int LoadSoundEffects() {
    return 1;
}
int LoadStageMusic(int) {
    return 1;
}
bool PlayMusic(int, int) {
    return true;
}
void StopAllMusic() {}
void PlaySound(int) {}
void LoadMusicSlot(int, const char*) {}
void StartJingle() {}
void StartBattleMusic() {}
