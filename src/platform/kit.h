// The game kit: every platform service the game uses. Game logic includes only this header.
// The framebuffer, pictures, text, sounds, data files and generator are shared; the window,
// clock, pad and sound device come from a backend: headless (src/platform/headless, the
// default, all that tests and tools link), SDL (src/platform/sdl, which the game picks at
// start-up unless it runs --headless) or, in the emscripten build, a web page's
// (src/platform/web). All coordinates are pixels of the 320 x 240 screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;

// ---- Window and display (called once by the entry, before StartKit unless noted) ----
void SetWindowTitle(const char* text);
void SetKitLogging(int on);
void SetWindowedMode(int windowed);
// factorY -1 means the same factor vertically.
void SetWindowScale(double factor, double factorY);
void SetScreenMode(int width, int height, int colourBits, int refreshHz);
void SetDoubleSizeDisplay(int on);
void SetFullScreenResolutionRule(int rule);
// Opens the window at this size in pixels instead of the scale's (shrunk to fit the desktop).
void SetWindowSize(int width, int height);
// -1 on failure. Seeds the random generator from NowMs().
int StartKit();
void SetTransparentColor(int r, int g, int b);
constexpr int BackBuffer = -2;
void SetDrawTarget(int target);
void EndKit();

// ---- The player's settings, any time after StartKit ----
// Music and sound-effect loudness, 0 (silent) to 10 (as SetSoundVolume set it); heard at once.
void SetVolumeLevels(int music, int effects);
// The open window to `scale` (1..4) times its base display, or the whole screen for 0.
void ChangeWindowScale(int scale);
// The open window's size in pixels and whether it fills the screen; false without a window.
bool WindowState(int* width, int* height, int* fullScreen);
// 0 while the window has lost the keyboard focus, else 1 (headless: the pad script's `blur`).
int WindowHasFocus();

// ---- Frame loop ----
// 0 while running, -1 once the window has been closed (or the headless run is over).
int ProcessWindowMessages();
void ClearScreen();
void PresentFrame();
// Milliseconds, 31 bits, wrapping to 0; only differences are meaningful.
int32_t NowMs();
// The same clock in microseconds, never wrapping: for the frame pacing.
int64_t NowUs();
// Sleeps about ms milliseconds (the headless backend returns at once).
void SleepMs(int ms);
// Sleeps until NowUs() reaches `deadline`, without spinning; returns at once when it has
// passed, and always when headless (the virtual clock never waits).
void SleepUntilUs(int64_t deadline);

// ---- Input ----
constexpr int KeyEscape = 1;
int IsKeyDown(int keyCode);
// Pad bits of the keyboard plus joypad 1.
constexpr int32_t PadDown = 0x01, PadLeft = 0x02, PadRight = 0x04, PadUp = 0x08;
constexpr int32_t PadButton1 = 0x10; // Z; buttons n = 1..24 are 0x10 << (n - 1)
// Held while joypad 1's Start button is (for a joystick without a known layout: its fifth
// button); the game pauses on it whatever the key configuration says.
constexpr int32_t PadStart = 0x10000000;
int32_t ReadPad();

// ---- Replay viewer input: keys and buttons the game never reads ----
// Keyboard keys of the replay viewer, as bits of ViewerInput::keys (held on this pass).
enum : uint32_t {
    ViewerKeyPause = 1u << 0,        // Return: pause / resume
    ViewerKeyStep = 1u << 1,         // '.': one Play frame on while paused
    ViewerKeySlower = 1u << 2,       // '-'
    ViewerKeyFaster = 1u << 3,       // '='
    ViewerKeyNormal = 1u << 4,       // '0': back to x1
    ViewerKeySeekBack = 1u << 5,     // '[': 5 s back
    ViewerKeySeekForward = 1u << 6,  // ']': 5 s on
    ViewerKeyPreviousArea = 1u << 7, // PageUp
    ViewerKeyNextArea = 1u << 8,     // PageDown
    ViewerKeyStart = 1u << 9,        // Home
    ViewerKeyEnd = 1u << 10,         // End
    ViewerKeyRewind = 1u << 11,      // Backspace, held
    ViewerKeyInputs = 1u << 12,      // I: the input display on / off
};
// A viewer word of the headless pad script (a line of its own), acting on the pass of the
// line after it. Speed values are in quarters (1 = x1/4, 4 = x1, 32 = x8), 0 for max.
enum class ViewerWordKind : uint8_t { Speed, Seek, Back, Step, Hold, Go };
struct ViewerWord {
    ViewerWordKind kind;
    int64_t value;
};
constexpr int MaxViewerWords = 8; // on one pass
struct ViewerInput {
    uint32_t keys = 0;            // ViewerKey* bits held
    int32_t padButtons = 0;       // joypad 1 alone, as pad bits: the shell maps them
    int clickX = -1, clickY = -1; // a left click made this pass, in picture pixels
    bool pointerMoved = false;
    int wordCount = 0;
    ViewerWord words[MaxViewerWords] = {};
};
void ReadViewerInput(ViewerInput& out);
// True when the headless pad script holds viewer words: the viewer then drives a playback.
bool ViewerWordsScripted();

// ---- Game clock, drawing and sound for the replay viewer ----
// While ms >= 0, NowMs() reads this clock (kept to 31 bits) instead of the backend's; -1 gives
// the backend's back. The viewer runs the game on the passes of its timeline, not the passes
// shown. NowUs() (the pacing) is never changed.
void SetGameClockMs(int64_t ms);
// While on, ReadPad() returns `bits` instead of the backend's pad, and WindowHasFocus() 1: the
// viewer gives each game pass of its timeline the pad that pass first took.
void SetPadOverride(int on, int32_t bits);
// Copies a whole 320 x 240 picture (0x00RRGGBB) into the framebuffer: a held picture shown again.
void LoadFramePixels(const uint32_t* pixels);
// While on, drawing keeps its effects but skips the pixel work (as --no-raster). Returns the
// setting before.
int SetDrawingSkipped(int on);
// The sound playback's bookkeeping (loaded sounds, playing voices, where stopped ones resume)
// as bytes, for the viewer's keyframes. Restoring makes the device match it.
size_t SoundStateSize();
void SaveSoundState(uint8_t* out);
void RestoreSoundState(const uint8_t* in);
// SoundDevice: a sound device, when open, plays and decides when a sound has ended.
// SoundClock: the NowMs clock decides (a run that must repeat itself); the device plays.
// SoundSilent: the clock decides and the device plays nothing. Going back to SoundClock starts
// the music the bookkeeping says is playing, from where it has got to.
// SoundDetached: the clock decides and the device is told nothing, left playing as it was (a
// look-ahead that restores the state it began from); leaving it goes back to the mode before.
enum SoundPlayback { SoundDevice = 0, SoundClock = 1, SoundSilent = 2, SoundDetached = 3 };
// Returns the mode before.
int SetSoundPlayback(int mode);

// ---- Pictures ----
// Handles are >= 0; -1 is invalid and draws nothing.
int LoadImage(const char* path);
// Cuts the picture into cells numbered left to right, then down; stores `total` handles
// (cells outside the picture get -1). Returns 0, or -1 when the file cannot be loaded
// (then every handle is -1).
int LoadImageStrip(const char* path, int total, int across, int down, int cellWidth, int cellHeight,
                   int* handles);
void DrawImage(int x, int y, int handle, int transparent);
void DrawImageMirrored(int x, int y, int handle, int transparent);
// 0 on success, -1 for an invalid handle (then both are 0).
int ImageSize(int handle, int* width, int* height);
uint32_t MakeColor(int r, int g, int b);
// The box covers x1..x2-1, y1..y2-1; filled 0 draws its outline only.
void DrawFilledBox(int x1, int y1, int x2, int y2, uint32_t colour, int filled);
constexpr int BlendNone = 0;
constexpr int BlendMultiply = 4;
void SetBlend(int mode, int parameter);
void SetBrightness(int r, int g, int b);

// ---- Text in the default font ----
void SetTextSize(int size);
void SetTextWeight(int weight);
int TextWidth(const char* text, int byteCount);
void DrawText(int x, int y, const char* text, uint32_t colour);

// ---- Sound ----
constexpr int SoundOnce = 1;
constexpr int SoundLoop = 3;
// A WAV or MP3 file; -1 on failure.
int LoadSound(const char* path, int buffers);
// Releases a handle (used when a music slot is reloaded).
void DeleteSound(int handle);
void StartSound(int handle, int mode, int fromStart);
void StopSound(int handle);
int IsSoundPlaying(int handle);
void SetSoundVolume(int volume, int handle);
void SetSoundFrequency(int hz, int handle);

// ---- Data files ----
// 0 on failure, else a file id.
int OpenDataFile(const char* path);
// The next line without its CR LF, at most size - 1 bytes (a longer line comes back in
// pieces); a lone LF does not end a line. 0 on success, -1 at the end of the file.
int ReadLine(char* buffer, int size, int file);
// The same for the text files a player may edit (option.ini, the key and save files): a line
// ends at CR LF or at a lone LF.
int ReadTextLine(char* buffer, int size, int file);
void CloseDataFile(int file);
// Appends to the on-screen message log and writes the text to standard error.
void ShowMessage(const char* text);
// Shows the text over the picture for about five seconds and writes it to standard error.
void ShowNotice(const char* text);
// Why the last picture, sound or data file failed to load, in English ("" before any).
const char* LastLoadError();
// True when the last data file that would not open was simply not there (as opposed to a
// folder, a pipe or an unreadable file in its place).
bool LastLoadMissing();
// A lasting message naming the file (as a native path) and what is wrong with it.
void ShowFileProblem(const char* path, const char* problem);
// The native path of a game path: "data\\map1-1.csv" -> "<data folder>/data/map1-1.csv".
// Paths under data, media, sound and music are the game's own; any other relative path
// (option.ini, save\\..., replays, screenshots) is the player's; absolute paths stay as
// they are.
void NativePath(const char* path, char* out, int size);

// ---- Opening and writing files (never waiting on a pipe or a device) ----
// A regular file opened for reading, or nullptr with `why` set ("not a regular file" for a
// folder, pipe or device, else the system's reason). Never blocks on a FIFO.
std::FILE* OpenReadStream(const char* nativePath, const char** why);
// A file created or emptied for writing, or nullptr with `why` set; a FIFO without a reader
// fails at once rather than waiting.
std::FILE* OpenWriteStream(const char* nativePath, const char** why);
// True when something (of any kind) is at the path.
bool PathExists(const char* nativePath);
// Creates the folder unless it is there; false when it cannot be made.
bool MakeFolder(const char* nativePath);
// Writes the bytes to a temporary file of its own beside the file (created exclusively, never
// another's), syncs it and renames it into place. False with `why` set when anything failed;
// the old file is then as it was.
bool ReplaceFile(const char* nativePath, const void* bytes, size_t size, const char** why);
// One running copy of the game owns the player folder (an advisory lock on grandulo.lock in
// it); any other copy reads but never writes there. Unclaimed until HoldPlayerFolder is
// called (tests and tools: writes allowed).
enum class PlayerFolderState { Unclaimed, Held, Missing, InUse };
// Takes the folder for this copy. Missing ("" or a folder that takes no files) and InUse
// (another copy holds it) both stop every write; `why` says which folder or what failed.
PlayerFolderState HoldPlayerFolder(const char* folder, char* why, int size);
// False when the player's files must not be written (no folder, or another copy owns it).
bool PlayerFilesWritable();

// ---- Where files live ----
struct GameFolders {
    char data[1024];   // holds data, media, sound and music
    char player[1024]; // holds option.ini, save, replays and screenshots; "" when there is none
    bool installed;    // the data came from the installed copy
    bool portable;     // a save folder beside the data keeps the player's files there
    char playerProblem[256]; // why there is no player folder ("" when there is one)
};
// The working directory when it holds a game (its data tables beside the built maps or a media
// folder), else the program's own folder,
// else the installed data folder. The player's files stay beside the data when a save folder
// is there (and the copy is not installed); otherwise they go to the per-user folder
// (~/.local/share/grandulo), whose save folder is created when missing.
GameFolders LocateGameFolders();
// Until this is called both folders are the working directory.
void UseGameFolders(const GameFolders& folders);

// ---- Random numbers: MT19937 with the 1998 reference seeding ----
void SeedRandom(uint32_t seed);
// (u * (max + 1)) >> 32 in 64 bits: 0..max.
int Random(int max);

// ---- Backends (pick one before StartKit) ----
// The window, real clock, keyboard, joypads and sound device over SDL2; only in programs that
// link the SDL backend (the game). In the web build the same call picks the page's canvas,
// clock, keyboard, gamepads and Web Audio instead.
void UseSdlKit();
// Says on standard error how frames are shown and how long the first one took (--verbose).
void SetKitVerbose(int on);

// ---- Headless backend (the test and tool runner) ----
constexpr int MaxShots = 64;
struct HeadlessConfig {
    int64_t frames = 1000000;      // loop passes before ProcessWindowMessages reports the end
    const char* padPath = nullptr; // pad script, or none
    int shotCount = 0;
    int64_t shotPass[MaxShots] = {};
    const char* shotPath[MaxShots] = {};
    int32_t clockStart = 0; // NowMs at start; +16 per pass
    bool noRaster = false;  // drawing keeps its effects but skips pixel work
};
// Picks the headless backend (before StartKit): no window, audio device or real clock. Returns
// false (and prints why) when the pad script cannot be read or a shot could never be written.
bool UseHeadless(const HeadlessConfig& config);
// True when a --shot could not be written when its pass came.
bool HeadlessShotsFailed();
// True unless the SDL backend was picked: the clock is virtual and the loop never waits.
bool IsHeadless();
// Loop passes seen so far (PresentFrame / ProcessWindowMessages count them).
int64_t KitPasses();
// The 320 x 240 framebuffer, 0x00RRGGBB per pixel.
const uint32_t* FramePixels();
// Writes the framebuffer as a PNG; false on failure.
bool WriteFramePng(const char* path);
// Resets the kit's state for tests: clears handles, sounds, files and the message log.
void ResetKitForTests();
// How many playback buffers of a sound are sounding now (0 for an invalid handle); for tests.
int SoundVoicesPlaying(int handle);

// The generator's whole state, for tools that snapshot and restore the game between frames.
struct RandomSnapshot {
    uint32_t mt[624];
    int32_t index;
};
void SaveRandom(RandomSnapshot& out);
void RestoreRandom(const RandomSnapshot& in);

// After a fatal start-up message: keeps the message log visible until a key is pressed or the
// window is closed (a desktop player must see it). Returns at once when headless.
void HoldMessages();
