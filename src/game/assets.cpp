/*
 * Loads the game's sounds, music and pictures through the platform kit and keeps the handles in
 * fixed global arrays. The loaders fill those arrays, and the play calls turn a slot number into a
 * handle, so loading has to come first. Music is played one slot at a time: a request for a slot
 * that is already playing is ignored, and any other request stops slots 1 to 4 before starting its
 * own. The type tables refer to picture sets by pointers to static arrays, which stay the same
 * before and after loading.
 */
#include "game/assets.h"

#include <cstddef>

#include "platform/kit.h"

// Handles start invalid: a slot that was never loaded must not name some other sound.
std::array<int, 33> soundEffect = [] {
    std::array<int, 33> handles{};
    handles.fill(-1);
    return handles;
}();
// Slot 0 has no track in the catalogue; PlayMusic takes it as a request for silence.
std::array<int, 5> musicSlot = {-1, -1, -1, -1, -1};
std::array<int, 3> lifeCells = {-1, -1, -1};
std::array<int, 14> glyphs = [] {
    std::array<int, 14> handles{};
    handles.fill(-1);
    return handles;
}();
// One -1 for each of the 36 fields. A field added to the struct without another -1 here would
// start at 0, which does not read as invalid.
ShellPictures shellPictures = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int endingPic = -1;

namespace {

constexpr int SoundBuffers = 3;
// The range StopAllMusic walks; slot 0 is left out because it stands for silence.
constexpr int FirstMusicSlot = 1;
constexpr int LastMusicSlot = 4;
// The slot PlayMusic plays once; the others loop.
constexpr int JingleSlot = 4;
constexpr int BattleSlot = 3;

// Pairs a file with the ShellPictures field that receives its handle, so one loop can load them
// all. A new picture needs a field, a row here and a larger array size.
struct SinglePicture {
    const char* file;
    int ShellPictures::*handle;
};

// Load order after the cockpit and the two strips.
constexpr std::array<SinglePicture, 35> singlePictures = {{
    {"media\\st.png", &ShellPictures::st},
    {"media\\score.png", &ShellPictures::scoreLabel},
    {"media\\hi-score.png", &ShellPictures::hiScoreLabel},
    {"media\\enemy.png", &ShellPictures::enemyLabel},
    {"media\\clear.png", &ShellPictures::clear},
    {"media\\speedbonus.png", &ShellPictures::speedBonus},
    {"media\\avobonus.png", &ShellPictures::avoidBonus},
    {"media\\livebonus.png", &ShellPictures::liveBonus},
    {"media\\finalresult.png", &ShellPictures::finalResult},
    {"media\\totaltime.png", &ShellPictures::totalTime},
    {"media\\totaldc.png", &ShellPictures::totalDamage},
    {"media\\pause.png", &ShellPictures::pause},
    {"media\\gamestart.png", &ShellPictures::gameStart},
    {"media\\practice.png", &ShellPictures::practice},
    {"media\\replay.png", &ShellPictures::replay},
    {"media\\bossrush.png", &ShellPictures::bossRush},
    {"media\\keyconfig.png", &ShellPictures::keyConfig},
    {"media\\gameover.png", &ShellPictures::gameOver},
    {"media\\continue.png", &ShellPictures::continueItem},
    {"media\\saverep.png", &ShellPictures::saveReplay},
    {"media\\giveup.png", &ShellPictures::giveUp},
    {"media\\end.png", &ShellPictures::end},
    {"media\\cursor.png", &ShellPictures::cursor},
    {"media\\title.png", &ShellPictures::title},
    {"media\\options.png", &ShellPictures::options},
    {"media\\quit.png", &ShellPictures::quit},
    {"media\\optwindow.png", &ShellPictures::optWindow},
    {"media\\optdisplay.png", &ShellPictures::optDisplay},
    {"media\\optmusic.png", &ShellPictures::optMusic},
    {"media\\opteffects.png", &ShellPictures::optEffects},
    {"media\\optfocus.png", &ShellPictures::optFocus},
    {"media\\optback.png", &ShellPictures::optBack},
    {"media\\optfull.png", &ShellPictures::optFull},
    {"media\\opton.png", &ShellPictures::optOn},
    {"media\\optoff.png", &ShellPictures::optOff},
}};

// Slot 19 has no file.
constexpr std::array<const char*, 33> soundFiles = {
    "sound\\swing06_h.wav", "sound\\swing13.wav",   "sound\\hit_s09.wav",  "sound\\hit_p00_a.wav",
    "sound\\hit_s06.wav",   "sound\\gun23.wav",     "sound\\gun25.wav",    "sound\\weapon00.wav",
    "sound\\power09.wav",   "sound\\voice012.wav",  "sound\\voice012.wav", "sound\\bom01.wav",
    "sound\\bom17_a.wav",   "sound\\metal27_a.wav", "sound\\crash19.wav",  "sound\\gun14_a.wav",
    "sound\\bosu23_c.wav",  "sound\\goro05.wav",    "sound\\swing01.wav",  nullptr,
    "sound\\mizu01.wav",    "sound\\pi79.wav",      "sound\\mecha35.wav",  "sound\\swing11.wav",
    "sound\\fire01.wav",    "sound\\unari00.wav",   "sound\\voice033.wav", "sound\\swing17.wav",
    "sound\\on01.wav",      "sound\\byoro09.wav",   "sound\\bell15a.wav",  "sound\\bell03.wav",
    "sound\\coin03.wav",
};
// Slots 9 and 10 load the same file; this frequency, set on slot 9 alone, is what makes them sound
// different.
constexpr int LowVoiceFrequency = 35000;

// Tracks that share a slot replace each other: 1 to 6 go to slot 1, 7 to slot 2, 9 and 10 to slot
// 3, 8 and 11 to slot 4. One track from each slot can be loaded at the same time.
struct MusicTrack {
    int slot;
    const char* file;
};
// LoadStageMusic's catalogue, by track number 1..11.
constexpr std::array<MusicTrack, 11> musicTracks = {{
    {1, "music\\tw022.mp3"},
    {1, "music\\tw068.mp3"},
    {1, "music\\tw013.mp3"},
    {1, "music\\tw036.mp3"},
    {1, "music\\tw051.mp3"},
    {1, "music\\tw014b.mp3"},
    {2, "music\\tw067.mp3"},
    {4, "music\\st013.mp3"},
    {3, "music\\tw044.mp3"},
    {3, "music\\tw039.mp3"},
    {4, "music\\ST009.mp3"},
}};

// Picture sets: loaded once, rows point at their handle arrays.
std::array<int, 12> teki1Cells;
// The size of each of these arrays must match the cell count in its load call, since
// LoadImageStrip gets only a bare pointer to write through. Unlike the sound handles, these cells
// are 0, not -1, until they are loaded.
std::array<int, 36> teki2Cells;
std::array<int, 6> teki3Cells;
std::array<int, 9> teki4Cells;
std::array<int, 6> boss1Cells;
std::array<int, 3> boss2Cells;
std::array<int, 6> boss3Cells;
std::array<int, 1> chestCell;
std::array<int, 6> liftCells;
std::array<int, 3> boss4Cells;

std::array<int, 30> tekitamaCells;
std::array<int, 18> tekitama2x2Cells;
std::array<int, 6> tekitama1x2Cells;
// The largest set; MaxPictureRow in game/body.h is its last index, 41.
std::array<int, 42> itemCells;
std::array<int, 6> kakusiCells;

// The position in this list is the set number that EnemyPictureSet takes, so reordering it would
// give the table rows other pictures.
const std::array<const int*, EnemyPictureSets> enemySets = {
    teki1Cells.data(), teki2Cells.data(), teki3Cells.data(), teki4Cells.data(), boss1Cells.data(),
    boss2Cells.data(), boss3Cells.data(), chestCell.data(),  liftCells.data(),  boss4Cells.data(),
};
// Bolt sets are numbered from 0 on their own, apart from the enemy sets.
const std::array<const int*, BoltPictureSets> boltSets = {
    tekitamaCells.data(), tekitama2x2Cells.data(), tekitama1x2Cells.data(),
    itemCells.data(),     kakusiCells.data(),
};
// How many cells each set holds, in the same order.
constexpr std::array<int, EnemyPictureSets> enemySetCells = {
    static_cast<int>(teki1Cells.size()), static_cast<int>(teki2Cells.size()),
    static_cast<int>(teki3Cells.size()), static_cast<int>(teki4Cells.size()),
    static_cast<int>(boss1Cells.size()), static_cast<int>(boss2Cells.size()),
    static_cast<int>(boss3Cells.size()), static_cast<int>(chestCell.size()),
    static_cast<int>(liftCells.size()),  static_cast<int>(boss4Cells.size()),
};
// Must keep the order of boltSets, because PictureSetCells finds an index there and reads the
// count here.
constexpr std::array<int, BoltPictureSets> boltSetCells = {
    static_cast<int>(tekitamaCells.size()),    static_cast<int>(tekitama2x2Cells.size()),
    static_cast<int>(tekitama1x2Cells.size()), static_cast<int>(itemCells.size()),
    static_cast<int>(kakusiCells.size()),
};

// Accepts 0 to 4, so slot 0 passes as well.
bool ValidMusicSlot(int slot) {
    return slot >= 0 && slot < static_cast<int>(musicSlot.size());
}

} // namespace

void LoadShellPictures() {
    shellPictures.cockpit = LoadImage("media\\cockpit.png");
    // The numbers are cell count, columns, rows, cell width and cell height: three cells of 4 x 8
    // in one row.
    LoadImageStrip("media\\life.png", 3, 3, 1, 4, 8, lifeCells.data());
    LoadImageStrip("media\\bullet.png", 14, 14, 1, 8, 8, glyphs.data());
    for (const SinglePicture& picture : singlePictures) {
        // The row's member pointer selects which field of shellPictures is written.
        shellPictures.*picture.handle = LoadImage(picture.file);
    }
}

// Returns 1 whatever happens; a failed load shows only in the stored handle.
int LoadSoundEffects() {
    for (std::size_t slot = 0; slot < soundFiles.size(); ++slot) {
        // An entry without a file keeps the -1 it started with.
        if (soundFiles[slot] == nullptr) continue;
        soundEffect[slot] = LoadSound(soundFiles[slot], SoundBuffers);
        if (slot == SndVoice012Low) SetSoundFrequency(LowVoiceFrequency, soundEffect[slot]);
    }
    return 1;
}

// Loads the new track before deleting the old one, and starts nothing. The slot takes whatever
// LoadSound returned, even when the load failed, so the old track is gone in that case too.
void LoadMusicSlot(int slot, const char* path) {
    if (!ValidMusicSlot(slot)) return;
    int previous = musicSlot[static_cast<std::size_t>(slot)];
    int handle = LoadSound(path, SoundBuffers);
    // The volume belongs to the handle, so each newly loaded track needs it set again.
    SetSoundVolume(MusicVolume, handle);
    musicSlot[static_cast<std::size_t>(slot)] = handle;
    // Skips an empty slot, and also the case where the kit hands back the same handle, since
    // deleting that would remove the track just loaded.
    if (previous >= 0 && previous != handle) DeleteSound(previous);
}

// Only loads; PlayMusic or one of the Start calls makes it heard. Track 8, for example, is index 7
// and goes to slot 4. A number outside 1 to 11 loads nothing, and the result is 1 either way.
int LoadStageMusic(int n) {
    if (n >= 1 && n <= static_cast<int>(musicTracks.size())) {
        const MusicTrack& track = musicTracks[static_cast<std::size_t>(n - 1)];
        LoadMusicSlot(track.slot, track.file);
    }
    return 1;
}

// Returns true when it changed what is playing, and false for a bad slot or one already playing.
bool PlayMusic(int slot, int fromStart) {
    if (!ValidMusicSlot(slot)) return false;
    // Has to come before StopAllMusic: this lets a scene ask for the same tune on every frame
    // without restarting it.
    if (IsSoundPlaying(musicSlot[static_cast<std::size_t>(slot)]) == 1) return false;
    StopAllMusic();
    // Slot 0 ends here, with the music stopped and nothing started.
    if (slot == 0) return true;
    int mode = slot == JingleSlot ? SoundOnce : SoundLoop;
    StartSound(musicSlot[static_cast<std::size_t>(slot)], mode, fromStart);
    return true;
}

// Sound effects are not touched, since only the music slots are walked.
void StopAllMusic() {
    for (int slot = FirstMusicSlot; slot <= LastMusicSlot; ++slot) {
        StopSound(musicSlot[static_cast<std::size_t>(slot)]);
    }
}

void PlaySound(int slot) {
    // Guards the index only; a slot that was never loaded passes its -1 on to StartSound.
    if (slot < 0 || slot >= static_cast<int>(soundEffect.size())) return;
    StartSound(soundEffect[static_cast<std::size_t>(slot)], SoundOnce, 1);
}

// Does the same as PlayMusic(JingleSlot, 1), without a result.
void StartJingle() {
    if (IsSoundPlaying(musicSlot[JingleSlot]) == 1) return;
    StopAllMusic();
    StartSound(musicSlot[JingleSlot], SoundOnce, 1);
}

// Does the same as PlayMusic(BattleSlot, 1), without a result.
void StartBattleMusic() {
    if (IsSoundPlaying(musicSlot[BattleSlot]) == 1) return;
    StopAllMusic();
    StartSound(musicSlot[BattleSlot], SoundLoop, 1);
}

// In each call the cell count is columns times rows, 36 = 3 x 12 for teki2, except for teki3
// below.
void LoadEnemyPictureSets() {
    LoadImageStrip("media\\teki1.png", 12, 3, 4, 16, 16, teki1Cells.data());
    LoadImageStrip("media\\teki2.png", 36, 3, 12, 16, 32, teki2Cells.data());
    // Six cells asked of a 3 x 1 strip: the kit gives -1 for the three outside the picture.
    LoadImageStrip("media\\teki3.png", 6, 3, 1, 32, 16, teki3Cells.data());
    LoadImageStrip("media\\teki4.png", 9, 3, 3, 32, 32, teki4Cells.data());
    LoadImageStrip("media\\boss1.png", 6, 3, 2, 32, 48, boss1Cells.data());
    LoadImageStrip("media\\boss2.png", 3, 3, 1, 48, 32, boss2Cells.data());
    LoadImageStrip("media\\boss3.png", 6, 3, 2, 32, 64, boss3Cells.data());
    // A single picture kept as a set of one cell, so that table rows can point at it like any
    // other set.
    chestCell[0] = LoadImage("media\\chest.png");
    LoadImageStrip("media\\lift.png", 6, 3, 2, 32, 16, liftCells.data());
    LoadImageStrip("media\\boss4.png", 3, 3, 1, 19, 34, boss4Cells.data());
}

// The bolt sheets are six cells wide, so 30 cells make 5 rows and 42 make 7.
void LoadBoltPictureSets() {
    LoadImageStrip("media\\tekitama.png", 30, 6, 5, 16, 16, tekitamaCells.data());
    LoadImageStrip("media\\tekitama2x2.png", 18, 6, 3, 32, 32, tekitama2x2Cells.data());
    LoadImageStrip("media\\tekitama1x2.png", 6, 6, 1, 16, 32, tekitama1x2Cells.data());
    LoadImageStrip("media\\item.png", 42, 6, 7, 16, 16, itemCells.data());
    LoadImageStrip("media\\kakusi.png", 6, 6, 1, 64, 32, kakusiCells.data());
}

// The pointer can be taken before the pictures are loaded, because the loaders fill the same array
// in place.
const int* EnemyPictureSet(int set) {
    return set >= 0 && set < EnemyPictureSets ? enemySets[static_cast<size_t>(set)] : nullptr;
}
const int* BoltPictureSet(int set) {
    return set >= 0 && set < BoltPictureSets ? boltSets[static_cast<size_t>(set)] : nullptr;
}

// Finds the set by its start address, so a pointer into the middle of a set gives 0. The pointer
// from BoltPictureSet(3) matches no enemy set, then matches bolt index 3 and gives 42. The count
// is the array's size, so teki3 gives 6 although its picture has three cells.
int PictureSetCells(const int* pictures) {
    if (pictures == nullptr) return 0;
    for (int set = 0; set < EnemyPictureSets; ++set)
        if (enemySets[static_cast<size_t>(set)] == pictures)
            return enemySetCells[static_cast<size_t>(set)];
    for (int set = 0; set < BoltPictureSets; ++set)
        if (boltSets[static_cast<size_t>(set)] == pictures)
            return boltSetCells[static_cast<size_t>(set)];
    return 0;
}
