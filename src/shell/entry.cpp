#include "shell/entry.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "effects/explosions.h"
#include "enemies/types.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/files.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/replay.h"
#include "shell/runner.h"
#include "shell/scenes.h"
#include "shell/viewer.h"
#include "world/map.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

int32_t frameStartMs;

namespace {
void (*passObserver)() = nullptr;
} // namespace

void SetPassObserver(void (*observer)()) {
    passObserver = observer;
}

namespace {

// KeyConfig is driven from the loop: the step's answer moves the prompt on or ends the scene.
void KeyConfigScene() {
    int result = KeyConfigStep(game.menuPhase);
    if (result == 1) {
        game.menuPhase += 1;
    } else if (result == 2) {
        game.menuPhase = 0;
        Scene = SceneId::Title;
    }
}

using SceneHandler = void (*)();
constexpr std::array<SceneHandler, 13> sceneHandlers = {
    UpdateTitle,          // Title
    UpdateStageIntro,     // StageIntro
    UpdatePlay,           // Play
    UpdateMiss,           // Miss
    UpdatePause,          // Pause
    UpdateAreaExit,       // AreaExit
    UpdateStageResult,    // StageResult
    UpdateGameOver,       // GameOver
    UpdateFinalResult,    // FinalResult
    UpdateEnding,         // Ending
    UpdatePracticeSelect, // PracticeSelect
    KeyConfigScene,       // KeyConfig
    UpdateSaveReplay,     // SaveReplay
};
static_assert(sceneHandlers.size() == static_cast<size_t>(SceneId::Quit),
              "one handler for every scene before Quit");

// A replay path that does not fit is refused rather than cut to another file's name.
bool TakeReplayPath(const char* path) {
    if (path == nullptr) return true;
    if (std::strlen(path) >= sizeof game.replayPath) return false;
    std::snprintf(game.replayPath, sizeof game.replayPath, "%s", path);
    game.replayPlayback = 1;
    return true;
}

// The four loaders whose failure ends the program, in order.
bool LoadCheckedTables() {
    return LoadTypeTables() && LoadWorldPictures() != 0 && LoadEffects() && LoadSoundEffects() != 0;
}

void LoadResidentMusic() {
    LoadMusicSlot(2, "music\\tw067.mp3");
    LoadMusicSlot(4, "music\\st013.mp3");
    LoadMusicSlot(3, "music\\tw044.mp3");
}

// What the player is told once about the player folder ("" when this copy owns it).
char playerFolderNote[1400] = "";

// One copy at a time keeps the player's files; another copy, or one without a folder for them,
// plays on and writes nothing (no high score, keys, replays or screenshots).
void ClaimPlayerFolder(const GameFolders& folders) {
    playerFolderNote[0] = '\0';
    char why[1200] = "";
    const char* folder = folders.playerProblem[0] != '\0' ? "" : folders.player;
    switch (HoldPlayerFolder(folder, why, sizeof why)) {
    case PlayerFolderState::Unclaimed:
    case PlayerFolderState::Held: return;
    case PlayerFolderState::InUse:
        std::snprintf(playerFolderNote, sizeof playerFolderNote,
                      "grandulo: another copy of the game is running with %s; this copy will "
                      "not save (high score, keys, replays, screenshots)",
                      why);
        break;
    case PlayerFolderState::Missing:
        std::snprintf(playerFolderNote, sizeof playerFolderNote,
                      "grandulo: no folder for the player's files (%s); nothing will be saved "
                      "(high score, keys, replays, screenshots)",
                      folders.playerProblem[0] != '\0' ? folders.playerProblem : why);
        break;
    }
}

// Ends a run that cannot go on: the message (if any) and what the loaders said stay up until
// the player has read them; a failure is never reported as success.
int EndAfterFailure(const char* message, bool headless) {
    if (message != nullptr) ShowMessage(message);
    HoldMessages();
    if (headless) PrintSummary(stdout);
    CloseTrace();
    EndKit();
    return FailureExitStatus;
}

} // namespace

void RunScene() {
    auto index = static_cast<int32_t>(Scene);
    if (index < 0 || index >= static_cast<int32_t>(sceneHandlers.size())) return;
    sceneHandlers[static_cast<size_t>(index)]();
}

DisplaySettings DisplaySettingsFromLines(const char* line1, const char* line2) {
    DisplaySettings s{};
    s.windowChoice = line1 == nullptr ? 1 : LeadingInt(line1);
    s.largeDisplay = line2 == nullptr ? 0 : LeadingInt(line2);
    s.windowed = s.windowChoice <= 2;
    s.windowScale = s.windowChoice == 1 ? 2.0 : (s.windowChoice == 2 ? 4.0 : 0.0);
    if (s.largeDisplay != 0) {
        s.screenWidth = 640;
        s.screenHeight = 480;
        s.colourBits = 32;
        s.doubleSize = true;
    } else {
        s.screenWidth = 320;
        s.screenHeight = 240;
        s.colourBits = 16;
        s.doubleSize = false;
    }
    return s;
}

DisplaySettings ReadDisplaySettings() {
    ReadOptionsFile();
    const PlayerOptions& o = playerOptions;
    DisplaySettings s =
        DisplaySettingsFromLines(o.hasLine1 ? o.line1 : nullptr, o.hasLine2 ? o.line2 : nullptr);
    s.windowWidth = o.windowWidth;
    s.windowHeight = o.windowHeight;
    return s;
}

void ApplyDisplaySettings(const DisplaySettings& settings) {
    if (settings.windowed) SetWindowedMode(1);
    if (settings.windowScale > 0.0) SetWindowScale(settings.windowScale, -1.0);
    // The window comes back at the size it was closed at.
    if (settings.windowed && settings.windowWidth > 0 && settings.windowHeight > 0) {
        SetWindowSize(settings.windowWidth, settings.windowHeight);
    }
    SetScreenMode(settings.screenWidth, settings.screenHeight, settings.colourBits, 60);
    if (settings.doubleSize) SetDoubleSizeDisplay(1);
}

bool RunGamePass(bool trace) {
    frameStartMs = NowMs();
    ClearScreen();

    bool wasPlay = Scene == SceneId::Play;
    uint32_t playedFrame = game.replayFrame;
    RunScene();
    // A trace that cannot be written ends the run (the entry says why, with status 2).
    const bool traced = !trace || !wasPlay || !TraceActive() || TracePlayFrame(playedFrame);
    if (passObserver != nullptr) passObserver();
    return traced;
}

LoopPass RunLoopPass() {
    if (ProcessWindowMessages() != 0) return LoopPass::End;
    if (IsKeyDown(KeyEscape) != 0) return LoopPass::End;
    // A playback in the window (or headless with viewer words) is watched through the viewer.
    if (ViewerDrives()) return ViewerLoopPass();
    if (!RunGamePass(true)) return LoopPass::End;

    if (Scene == SceneId::Quit) return LoopPass::End;
    PresentFrame();
    return LoopPass::Continue;
}

#ifdef __EMSCRIPTEN__
namespace {

int64_t browserDueUs = 0;
bool browserEnded = false;

bool BrowserPass() {
    if (browserEnded) return false;
    if (RunLoopPass() == LoopPass::Continue) return true;
    browserEnded = true;
    emscripten_cancel_main_loop();
    CloseTrace();
    EndKit();
    return false;
}

// The browser's frame callback: a pass for every 16 ms of its clock, two at most a callback
// (its frames come every 16.7 ms at 60 Hz), and a backlog beyond two passes dropped.
void BrowserFrame() {
    const int64_t now = NowUs();
    if (browserDueUs == 0 || now - browserDueUs > 2 * int64_t{FrameMs} * 1000) browserDueUs = now;
    for (int i = 0; i < 2 && now >= browserDueUs; ++i) {
        browserDueUs += int64_t{FrameMs} * 1000;
        if (!BrowserPass()) return;
    }
}

} // namespace

// The page's test hook (?virtual): `count` passes at once on the virtual clock; the passes
// run so far.
extern "C" EMSCRIPTEN_KEEPALIVE int grandulo_run_passes(int count) {
    for (int i = 0; i < count && BrowserPass(); ++i) {}
    return static_cast<int>(KitPasses());
}
#endif

void RunMainLoop() {
    bool headless = IsHeadless();
#ifdef __EMSCRIPTEN__
    // In a page the browser owns the loop and calls the passes; this never returns.
    if (!headless) emscripten_set_main_loop(BrowserFrame, 0, 1);
#endif
    for (;;) {
        // The frame ends 16 ms after its start on the microsecond clock: a sleep to that
        // absolute time, so the frame is never shorter, whatever its work took.
        const int64_t frameEndUs = NowUs() + int64_t{FrameMs} * 1000;
        if (RunLoopPass() == LoopPass::End) break;
        // Headless, the clock is virtual and advances by itself: never wait.
        if (!headless) SleepUntilUs(frameEndUs);
    }
}

namespace {

// The command line, the headless kit and the trace: an exit status when the run ends here.
std::optional<int> TakeCommandLine(int argc, char** argv, RunnerOptions& options) {
    switch (ParseCommandLine(argc, argv, options)) {
    case CommandLine::Done: return 0;
    case CommandLine::BadFlag: return UsageExitStatus;
    case CommandLine::Run: break;
    }
    if (options.headless && !UseHeadless(options.kit)) return UsageExitStatus;
    if (options.verbose) SetKitVerbose(1);
    if (options.tracePath != nullptr && !OpenTrace(options.tracePath)) {
        std::fprintf(stderr, "grandulo: cannot write the trace %s: %s\n", options.tracePath,
                     TraceProblem());
        return UsageExitStatus;
    }
    return std::nullopt;
}

struct StartedKit {
    bool started;
    bool replayPathFits;
};

// The folders, the display and the kit, in the order the kit takes them.
StartedKit StartTheKit(const RunnerOptions& options) {
    SetWindowTitle("Grandulo");
    SetKitLogging(0);
    const GameFolders folders = LocateGameFolders();
    UseGameFolders(folders);
    ClaimPlayerFolder(folders);
    ApplyDisplaySettings(ReadDisplaySettings());
    const bool replayPathFits = TakeReplayPath(options.replayPath);
    SetFullScreenResolutionRule(1);
    if (StartKit() == -1) {
        CloseTrace();
        return {false, replayPathFits};
    }
    SetTransparentColor(255, 0, 255);
    ApplyPlayerOptions();
    if (playerFolderNote[0] != '\0') ShowNotice(playerFolderNote);
    return {true, replayPathFits};
}

// The replay to play, the pictures, keys, save and tables: an exit status when one of them
// cannot be had.
std::optional<int> LoadTheGame(const RunnerOptions& options, bool replayPathFits) {
    // A replay that cannot be played is refused at once, before anything else is loaded.
    if (!replayPathFits) {
        return EndAfterFailure("grandulo: cannot play the replay: its path is too long",
                               options.headless);
    }
    if (game.replayPlayback == 1 && !ReadReplay()) {
        char text[sizeof game.replayPath + 200];
        std::snprintf(text, sizeof text, "grandulo: cannot play the replay %s: %s", game.replayPath,
                      ReplayProblem());
        return EndAfterFailure(text, options.headless);
    }
    LoadHeroPictures();
    PlayerReset(player);
    LoadShellPictures();
    ReadKeyConfig();
    if (!ReadSaveData()) {
        game.progress = 0;
        WriteSaveData();
    }
    if (!LoadCheckedTables()) {
        // The loaders have said what is missing.
        return EndAfterFailure(nullptr, options.headless);
    }
    LoadResidentMusic();
    endingPic = LoadImage("media\\owari.png");
    SetDrawTarget(BackBuffer);
    return std::nullopt;
}

// After the loop: Escape, the window closed and QUIT lose nothing (a risen high score and the
// window); the trace, the summary, the kit. The exit status.
int EndTheRun(const RunnerOptions& options) {
    SaveRisenHighScore();
    RememberWindow();

    CloseTrace();
    const bool traceLost = TraceProblem()[0] != '\0';
    if (traceLost) {
        std::fprintf(stderr, "grandulo: cannot write the trace %s: %s; the trace is cut short\n",
                     options.tracePath, TraceProblem());
    }
    if (options.headless) PrintSummary(stdout);
    EndKit();
    return (options.headless && HeadlessShotsFailed()) || traceLost ? UsageExitStatus : 0;
}

} // namespace

int GameMain(int argc, char** argv) {
    RunnerOptions options;
    if (const std::optional<int> status = TakeCommandLine(argc, argv, options)) return *status;
    const StartedKit kit = StartTheKit(options);
    if (!kit.started) return -1;
    if (const std::optional<int> status = LoadTheGame(options, kit.replayPathFits)) {
        return *status;
    }
    RunMainLoop();
    return EndTheRun(options);
}
