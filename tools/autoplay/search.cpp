/*
 * Runs the game headless inside a search tool. StartGame brings up the kit and loads the assets,
 * StartRun then enters a run by way of a replay file, and after that Pass moves the game on by one
 * loop pass at a time. Chosen inputs reach the game through ReplayBuffer, at the index held in
 * game.replayFrame, which is why a run has to be in playback before Pass can steer it.
 */
#include "search.h"

#include <unistd.h>

#include <cstdio>

#include "effects/explosions.h"
#include "enemies/types.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/entry.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "shell/scenes.h"
#include "world/map.h"

namespace search {

int64_t framesRun = 0;

void Pass(uint8_t pad) {
    if (Scene == SceneId::Play && game.replayFrame < ReplayCapacity) {
        ReplayBuffer[game.replayFrame] = pad;
    }
    RunLoopPass();
    ++framesRun;
}

bool StartGame(const char* padPath) {
    HeadlessConfig config;
    config.noRaster = true;
    config.frames = 1LL << 40;
    config.padPath = padPath;
    if (!UseHeadless(config)) return false;
    SetWindowTitle("Grandulo");
    SetKitLogging(0);
    if (StartKit() == -1) return false;
    SetTransparentColor(255, 0, 255);
    LoadHeroPictures();
    PlayerReset(player);
    LoadShellPictures();
    ReadKeyConfig();
    if (!LoadTypeTables() || LoadWorldPictures() == 0 || !LoadEffects() || LoadSoundEffects() == 0)
        return false;
    LoadMusicSlot(2, "music\\tw067.mp3");
    LoadMusicSlot(4, "music\\st013.mp3");
    LoadMusicSlot(3, "music\\tw044.mp3");
    SetDrawTarget(BackBuffer);
    return true;
}

bool StartRun(int mode, uint32_t seed, const std::string& stem) {
    const std::string seedFile = stem + ".rep";
    // The zero bytes are placeholders: Pass overwrites the one for the current Play frame just
    // before the loop runs.
    if (!WriteReplayFile(seedFile, mode, seed, std::vector<uint8_t>(ReplayCapacity - 1, 0))) {
        std::fprintf(stderr, "cannot write the start file %s\n", seedFile.c_str());
        return false;
    }
    std::snprintf(game.replayPath, sizeof game.replayPath, "%s", seedFile.c_str());
    game.replayPlayback = 1;
    Scene = SceneId::Title;
    Pass(0);
    std::remove(seedFile.c_str());
    // One pass in playback must move the title on to the stage intro; staying in any other scene
    // counts as a file that was not read.
    if (Scene != SceneId::StageIntro) {
        std::fprintf(stderr, "the start file %s was not read\n", seedFile.c_str());
        return false;
    }
    return true;
}

bool WriteReplayFile(const std::string& path, int mode, uint32_t seed,
                     const std::vector<uint8_t>& inputs) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // The seed is written as a signed number, so 4294967295 appears as -1.
    std::fprintf(f, "%d\n%d\n%zu\n", mode, static_cast<int>(seed), inputs.size());
    bool ok = inputs.empty() || std::fwrite(inputs.data(), 1, inputs.size(), f) == inputs.size();
    return std::fclose(f) == 0 && ok;
}

void WriteText(const std::string& path, const char* text) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

Arena::Arena(std::size_t count) : slots(count) {
    // Filled from the top down because Take pops from the back: a count of 3 gives {2, 1, 0}, so
    // slot 0 goes out first.
    for (std::size_t i = count; i > 0; --i) free.push_back(static_cast<int>(i - 1));
}

int Arena::Take() {
    if (free.empty()) return -1;
    const int i = free.back();
    free.pop_back();
    return i;
}

void Arena::Give(int i) {
    // Ignoring negatives lets a node whose state is still -1 be given back. A slot must be
    // returned once only, or two later Takes would share it.
    if (i >= 0) free.push_back(i);
}

} // namespace search
