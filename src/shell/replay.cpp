// Replay recording files and the save file. Both are written whole through WriteFileSafely,
// so a crash mid-write never leaves a truncated file behind.
#include "shell/replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/files.h"

std::array<uint8_t, ReplayCapacity> ReplayBuffer;

namespace {

constexpr int MaxReplayFiles = 100;
constexpr int32_t MaxHiScore = 999999;
constexpr int32_t MaxProgress = 7;
constexpr int HeaderRoom = 64;

// The file is assembled here before it is written in one go.
std::array<uint8_t, ReplayCapacity + HeaderRoom> replayFileBytes;

// One header line: an optional minus and decimal digits, ending in a line feed. Values too
// large for 64 bits are held at its largest; false when the line is missing or not a number.
bool ReadHeaderNumber(std::FILE* file, int64_t& value) {
    char line[100];
    if (std::fgets(line, sizeof line, file) == nullptr) return false;
    const char* p = line;
    bool negative = *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') return false;
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value > (INT64_MAX - 9) / 10 ? INT64_MAX : value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    return *p == '\n' && p[1] == '\0';
}

char replayProblem[160] = "";

bool RefuseText(const char* reason) {
    std::snprintf(replayProblem, sizeof replayProblem, "%s", reason);
    return false;
}

// The reason, from a format of at most two %lld numbers.
bool Refuse(const char* format, int64_t a = 0, int64_t b = 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(replayProblem, sizeof replayProblem, format, static_cast<long long>(a),
                  static_cast<long long>(b));
#pragma GCC diagnostic pop
    return false;
}

} // namespace

namespace {
// The high score save.dat holds as far as this run knows: read at start-up, then written.
int32_t savedHiScore = 0;
} // namespace

bool ReadSaveData() {
    savedHiScore = 0;
    const int file = OpenPlayerFile("save\\save.dat", "it is taken as a first play");
    if (file == 0) return false;
    char line[100];
    // Held within what play can make of them: the panel's six digits, stages 0..7.
    hiScore = ReadTextLine(line, sizeof line, file) == 0 ? LeadingInt(line) : 0;
    hiScore = std::clamp(hiScore, 0, MaxHiScore);
    game.progress = ReadTextLine(line, sizeof line, file) == 0 ? LeadingInt(line) : 0;
    game.progress = std::clamp(game.progress, 0, MaxProgress);
    CloseDataFile(file);
    savedHiScore = hiScore;
    return true;
}

void WriteSaveData() {
    // Text lines end in CR LF, as the data-file reader expects them.
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%d\r\n%d\r\n", hiScore, game.progress);
    if (WriteFileSafely("save\\save.dat", text, static_cast<size_t>(length))) {
        savedHiScore = hiScore;
    }
}

void SaveRisenHighScore() {
    if (hiScore > savedHiScore) WriteSaveData();
}

bool WriteReplay() {
    // A recording longer than the buffer cannot be written whole; without a player folder of
    // its own the copy writes nothing (the player was told at start).
    if (game.replayFrame > ReplayCapacity || !PlayerFilesWritable()) return false;

    char name[16];
    char native[1024];
    int number = 0;
    for (; number < MaxReplayFiles; ++number) {
        std::snprintf(name, sizeof name, "%d.rep", number);
        NativePath(name, native, sizeof native);
        if (!PathExists(native)) break;
    }
    if (number == MaxReplayFiles) {
        ShowNotice("grandulo: replay not saved: 0.rep to 99.rep are all taken");
        return false;
    }

    // The frame count is the decimal of replayFrame, exactly as "%lu" prints it.
    const int header =
        std::snprintf(reinterpret_cast<char*>(replayFileBytes.data()), HeaderRoom,
                      "%d\n%d\n%" PRIu32 "\n", game.mode, game.replaySeed, game.replayFrame);
    std::memcpy(replayFileBytes.data() + header, ReplayBuffer.data(), game.replayFrame);
    if (!WriteFileSafely(name, replayFileBytes.data(),
                         static_cast<size_t>(header) + game.replayFrame)) {
        return false;
    }
    char text[1100];
    std::snprintf(text, sizeof text, "Replay saved as %s", native);
    ShowNotice(text);
    return true;
}

bool ReadReplay() {
    replayProblem[0] = '\0';
    const char* why = "";
    std::FILE* file = OpenReadStream(game.replayPath, &why);
    if (file == nullptr) return RefuseText(why);

    int64_t mode = 0;
    int64_t seed = 0;
    int64_t length = 0;
    bool ok = ReadHeaderNumber(file, mode) || Refuse("line 1 (the mode) is not a number");
    ok = ok && (ReadHeaderNumber(file, seed) || Refuse("line 2 (the seed) is not a number"));
    ok = ok &&
         (ReadHeaderNumber(file, length) || Refuse("line 3 (the frame count) is not a number"));
    // Only the eight modes exist; anything else is not a replay of this game.
    ok = ok &&
         ((mode >= ModeNormal && mode <= ModeBossRush) || Refuse("mode %lld is not 0..7", mode));
    // Playback reads one byte past the recorded length, so it must stay inside the buffer.
    ok = ok && ((length >= 0 && length < int64_t{ReplayCapacity}) ||
                Refuse("frame count %lld is outside 0..215999", length));
    if (!ok) {
        std::fclose(file);
        return false;
    }
    const size_t body = std::fread(ReplayBuffer.data(), 1, ReplayCapacity, file);
    std::fclose(file);
    if (body < static_cast<uint64_t>(length)) {
        return Refuse("it holds %lld of its %lld recorded frames", static_cast<int64_t>(body),
                      length);
    }
    game.mode = static_cast<int32_t>(mode);
    SeedRandom(static_cast<uint32_t>(seed));
    game.replayLength = static_cast<uint32_t>(length);
    return true;
}

const char* ReplayProblem() {
    return replayProblem;
}
