// Replay recording files and the save file. Both are written whole through WriteFileSafely,
// so a crash mid-write never leaves a truncated file behind.
#include "shell/replay.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/files.h"

std::array<uint8_t, ReplayCapacity> ReplayBuffer;

namespace {

constexpr int MaxReplayFiles = 100;
constexpr int HeaderRoom = 64;

// The file is assembled here before it is written in one go.
std::array<uint8_t, ReplayCapacity + HeaderRoom> replayFileBytes;

// One header line of a replay file; a missing line reads as 0.
int32_t ReadHeaderLine(std::FILE* file) {
    char line[100];
    if (std::fgets(line, sizeof line, file) == nullptr) return 0;
    return LeadingInt(line);
}

} // namespace

bool ReadSaveData() {
    const int file = OpenDataFile("save\\save.dat");
    if (file == 0) return false;
    char line[100];
    hiScore = ReadLine(line, sizeof line, file) == 0 ? LeadingInt(line) : 0;
    game.progress = ReadLine(line, sizeof line, file) == 0 ? LeadingInt(line) : 0;
    CloseDataFile(file);
    return true;
}

void WriteSaveData() {
    // Text lines end in CR LF, as the data-file reader expects them.
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%d\r\n%d\r\n", hiScore, game.progress);
    WriteFileSafely("save\\save.dat", text, static_cast<size_t>(length));
}

void WriteReplay() {
    // A recording longer than the buffer cannot be written whole.
    if (game.replayFrame > ReplayCapacity) return;

    char name[16];
    int number = 0;
    for (; number < MaxReplayFiles; ++number) {
        std::snprintf(name, sizeof name, "%d.rep", number);
        std::FILE* existing = std::fopen(name, "rb");
        if (existing == nullptr) break;
        std::fclose(existing);
    }
    if (number == MaxReplayFiles) return;

    // The frame count is the decimal of replayFrame, exactly as "%lu" prints it.
    const int header =
        std::snprintf(reinterpret_cast<char*>(replayFileBytes.data()), HeaderRoom, "%d\n%d\n%u\n",
                      game.mode, game.replaySeed, static_cast<unsigned>(game.replayFrame));
    std::memcpy(replayFileBytes.data() + header, ReplayBuffer.data(), game.replayFrame);
    WriteFileSafely(name, replayFileBytes.data(), static_cast<size_t>(header) + game.replayFrame);
}

bool ReadReplay() {
    std::FILE* file = std::fopen(game.replayPath, "rb");
    if (file == nullptr) return false;

    const int32_t mode = ReadHeaderLine(file);
    const int32_t seed = ReadHeaderLine(file);
    const int32_t length = ReadHeaderLine(file);
    // Only the eight modes exist; anything else is not a replay of this game.
    if (mode < 0 || mode > 7) {
        std::fclose(file);
        return false;
    }
    game.mode = mode;
    SeedRandom(static_cast<uint32_t>(seed));
    // Playback reads one byte past the recorded length, so the length must leave room for
    // it inside the buffer; a negative count means nothing was recorded.
    if (length < 0) {
        game.replayLength = 0;
    } else if (static_cast<uint32_t>(length) > ReplayCapacity - 1) {
        game.replayLength = ReplayCapacity - 1;
    } else {
        game.replayLength = static_cast<uint32_t>(length);
    }

    std::fread(ReplayBuffer.data(), 1, ReplayCapacity, file);
    std::fclose(file);
    return true;
}
