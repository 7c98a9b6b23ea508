// The asset catalogue: the handles of every sound effect, music slot, shell picture and picture
// set of the type tables, the files they come from, and the calls that play sounds and music.
#pragma once

#include <array>
#include <cstdint>

// Sound-effect slots, named after their files.
constexpr int SndSwing06h = 0;    // blade live
constexpr int SndSwing13 = 1;     // jump; practice cancel
constexpr int SndHitS09 = 2;      // menu confirm; explosion kinds 1 and 4
constexpr int SndHitP00a = 3;     // hero hurt
constexpr int SndHitS06 = 4;      // attack hurts an enemy
constexpr int SndGun23 = 5;       // volley released
constexpr int SndGun25 = 6;       // boss attack
constexpr int SndWeapon00 = 7;    // cast ends; special-shot item
constexpr int SndPower09 = 8;     // life item
constexpr int SndVoice012Low = 9; // the copy at 35000 Hz
constexpr int SndVoice012 = 10;
constexpr int SndBom01 = 11;
constexpr int SndBom17a = 12;
constexpr int SndMetal27a = 13;
constexpr int SndCrash19 = 14;
constexpr int SndGun14a = 15;
constexpr int SndBosu23c = 16;
constexpr int SndGoro05 = 17;
constexpr int SndSwing01 = 18;
constexpr int SndMizu01 = 20;
constexpr int SndPi79 = 21;
constexpr int SndMecha35 = 22;
constexpr int SndSwing11 = 23;
constexpr int SndFire01 = 24;
constexpr int SndUnari00 = 25;
constexpr int SndVoice033 = 26;
constexpr int SndSwing17 = 27;
constexpr int SndOn01 = 28;    // menu cursor
constexpr int SndByoro09 = 29; // life lost
constexpr int SndBell15a = 30; // game over
constexpr int SndBell03 = 31;  // pause
constexpr int SndCoin03 = 32;  // 1000 points instead of an item

constexpr int MusicVolume = 191;

struct ShellPictures {
    int cockpit;
    int st;
    int scoreLabel;
    int hiScoreLabel;
    int enemyLabel;
    int clear;
    int speedBonus;
    int avoidBonus;
    int liveBonus;
    int finalResult;
    int totalTime;
    int totalDamage;
    int pause;
    int gameStart;
    int practice;
    int replay;
    int bossRush;
    int keyConfig;
    int gameOver;
    int continueItem;
    int saveReplay;
    int giveUp;
    int end;
    int cursor;
    int title;
    // The title's OPTIONS and QUIT rows and the options screen.
    int options;
    int quit;
    int optWindow;
    int optDisplay;
    int optMusic;
    int optEffects;
    int optFocus;
    int optBack;
    int optFull;
    int optOn;
    int optOff;
};

extern std::array<int, 33> soundEffect;
extern std::array<int, 5> musicSlot;
extern std::array<int, 3> lifeCells;
extern std::array<int, 14> glyphs;
extern ShellPictures shellPictures;
extern int endingPic;

// Picture sets of the type tables: a row's `pictures` points at one of them.
constexpr int EnemyPictureSets = 10;
constexpr int BoltPictureSets = 5;
// The cell handles of enemy picture set 0..9 / bolt picture set 0..4 (nullptr outside).
const int* EnemyPictureSet(int set);
const int* BoltPictureSet(int set);
// Cells in the enemy or bolt picture set whose handles start at `pictures`; 0 for none or
// unknown.
int PictureSetCells(const int* pictures);

void LoadShellPictures();
void LoadEnemyPictureSets();
void LoadBoltPictureSets();
int LoadSoundEffects();
int LoadStageMusic(int n);
bool PlayMusic(int slot, int fromStart);
void StopAllMusic();
// Plays a sound effect once, from the start.
void PlaySound(int slot);
// Replaces a music slot's track (volume 191).
void LoadMusicSlot(int slot, const char* path);
// Unless slot 4 is playing: stop all music, play slot 4 once from the start.
void StartJingle();
// Unless slot 3 is playing: stop all music, play slot 3 looping from the start.
void StartBattleMusic();
