/*
 * Reads the command line into RunnerOptions, and writes the game's state as JSON: one trace line
 * per Play frame and one summary line. ParseCommandLine settles help, version and the two shared
 * flags first, then leaves the rest to ParseHeadless or to its own short desktop loop. The trace
 * functions share traceFile and traceProblem: OpenTrace sets both, TracePlayFrame writes while a
 * file is open, and CloseTrace flushes and records a late failure. Trace and summary both build
 * their text in a Line, whose floats come from WriteShortestFloat.
 */
#include "shell/runner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/game_state.h"
#include "game/pools.h"
#include "shell/state_hash.h"
#include "world/camera.h"

namespace {

// Null means no trace is open. Together with traceProblem it tells apart "never asked for" (null,
// empty text) and "failed" (null, with a reason).
std::FILE* traceFile = nullptr;
char traceProblem[160] = "";

void TraceWriteFailed(int error) {
    // The first reason stays. Closing after a failed write may fail again, and that second error
    // must not replace the cause.
    if (traceProblem[0] != '\0') return;
    std::snprintf(traceProblem, sizeof traceProblem, "%s",
                  error != 0 ? std::strerror(error) : "write error");
}

bool Is(const char* arg, const char* flag) {
    return std::strcmp(arg, flag) == 0;
}

// A whole argument as a number in [low, high].
bool ParseNumber(const char* text, int64_t low, int64_t high, int64_t& value) {
    const char* end = text + std::strlen(text);
    // from_chars takes neither leading spaces nor a plus sign and reports overflow as an error.
    // The test on `ptr` refuses trailing text: "12ms" stops at 'm', short of `end`.
    auto [ptr, error] = std::from_chars(text, end, value);
    return error == std::errc{} && ptr == end && ptr != text && value >= low && value <= high;
}

bool Complain(const char* what, const char* arg) {
    std::fprintf(stderr, "grandulo: %s: %s\n", what, arg);
    return false;
}

bool IsReplayName(const char* arg) {
    // The text may stand anywhere in the path, so "run.rep.old" counts too.
    return std::strstr(arg, ".rep") != nullptr;
}

// Stops at the first mistake with false, leaving `options` partly filled. ParseCommandLine then
// answers BadFlag.
bool ParseHeadless(int argc, char** argv, RunnerOptions& options) {
    HeadlessConfig& kit = options.kit;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool hasValue = i + 1 < argc;
        // Both were already taken by ParseCommandLine's first loop, so they are only stepped over
        // here.
        if (Is(arg, "--headless") || Is(arg, "--verbose")) {
            continue;
        } else if (Is(arg, "--no-raster")) {
            kit.noRaster = true;
        } else if (Is(arg, "--frames") || Is(arg, "--clock") || Is(arg, "--pad") ||
                   Is(arg, "--shot") || Is(arg, "--trace")) {
            if (!hasValue) return Complain("missing value after", arg);
            // The next argument is the value whatever it looks like; the extra ++i keeps the loop
            // from reading it as an option.
            const char* value = argv[++i];
            int64_t number = 0;
            if (Is(arg, "--frames")) {
                if (!ParseNumber(value, 0, INT64_MAX, number))
                    return Complain("--frames needs a count", value);
                kit.frames = number;
            } else if (Is(arg, "--clock")) {
                if (!ParseNumber(value, 0, INT32_MAX, number))
                    return Complain("--clock needs milliseconds 0..2147483647", value);
                kit.clockStart = static_cast<int32_t>(number);
            } else if (Is(arg, "--pad")) {
                kit.padPath = value;
            } else if (Is(arg, "--trace")) {
                options.tracePath = value;
            } else {
                // Split at the first colon, so the path may hold more of them: "3:C:\a.png" is
                // pass 3 and path "C:\a.png".
                const char* colon = std::strchr(value, ':');
                if (colon == nullptr || colon[1] == '\0')
                    return Complain("--shot needs N:PATH", value);
                int64_t pass = 0;
                auto [ptr, error] = std::from_chars(value, colon, pass);
                if (error != std::errc{} || ptr != colon || pass < 1)
                    return Complain("--shot needs a pass number from 1", value);
                // Checked before anything is stored, so shotCount never indexes past the arrays.
                if (kit.shotCount >= MaxShots) return Complain("too many --shot", value);
                kit.shotPass[kit.shotCount] = pass;
                kit.shotPath[kit.shotCount] = colon + 1;
                ++kit.shotCount;
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return Complain("unknown option", arg);
        } else if (options.replayPath != nullptr) {
            return Complain("only one replay file can be played", arg);
        } else if (!IsReplayName(arg)) {
            return Complain("not a replay file (the name must contain .rep)", arg);
        } else {
            options.replayPath = arg;
        }
    }
    return true;
}

// The significant digits (without sign) and decimal exponent of the shortest decimal that reads
// back as `value`, the nearest one when several are that short.
struct Decimal {
    // The value is the first digit, a point, the other digits, times ten to `exponent`: 0.25 is
    // "25" with exponent -1. At most nine digits are ever stored.
    char digits[16];
    int count;
    int exponent;
};

Decimal Digits(const char* scientific) {
    // "d.ddde+XX" (or "de+XX") as printf writes it.
    Decimal d{};
    const char* p = scientific;
    // Looks for the 'e' without a check for the end of the text, so only finite numbers may come
    // here; WriteShortestFloat turns the others away first.
    for (; *p != 'e'; ++p) {
        if (*p != '.') d.digits[d.count++] = *p;
    }
    d.exponent = std::atoi(p + 1);
    return d;
}

// `d` with its last digit moved by `step` (+1 or -1), carrying as needed; false when that leaves
// the count of digits.
bool Nudge(Decimal& d, int step) {
    // Works from the last digit to the left while there is a carry: "199" + 1 gives "200". "999" +
    // 1 runs out on the left and "100" - 1 becomes "099", and both answer false.
    for (int i = d.count - 1; i >= 0; --i) {
        int digit = d.digits[i] - '0' + step;
        if (digit >= 0 && digit <= 9) {
            d.digits[i] = static_cast<char>('0' + digit);
            return d.digits[0] != '0';
        }
        d.digits[i] = step > 0 ? '0' : '9';
    }
    return false;
}

bool ReadsBack(const Decimal& d, float value) {
    char text[40];
    // With one digit the text is like "5.e-1", which strtof accepts.
    std::snprintf(text, sizeof text, "%c.%.*se%d", d.digits[0], d.count - 1, d.digits + 1,
                  d.exponent);
    return std::strtof(text, nullptr) == value;
}

Decimal Shortest(float magnitude) {
    // Tries one digit first and adds more until the text reads back as the same float. Nine
    // significant digits are enough to identify any float. For 0.1f the first try, "1e-01",
    // already succeeds; zero gives the single digit "0".
    for (int count = 1; count <= 9; ++count) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(magnitude));
        // printf rounds to the nearest, ties to even, as to_chars does.
        const Decimal rounded = Digits(text);
        if (ReadsBack(rounded, magnitude)) return rounded;
        // Beside a power of two the interval that reads back is lopsided: the nearest may fall
        // out on the narrow side while its neighbour on the wide side reads back.
        for (int step : {1, -1}) {
            Decimal neighbour = rounded;
            if (Nudge(neighbour, step) && ReadsBack(neighbour, magnitude)) return neighbour;
        }
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.8e", static_cast<double>(magnitude));
    return Digits(text);
}

} // namespace

char* WriteShortestFloat(char* out, const char* end, float value) {
    // No text is written for infinity or NaN, nor when the room is too small: the returned pointer
    // then equals `out`. No NUL is added in any case.
    if (!std::isfinite(value)) return out;
    char text[64];
    size_t length = 0;
    // The sign is taken from the bit, so negative zero keeps its minus; the digits are worked out
    // from the magnitude alone.
    if (std::signbit(value)) text[length++] = '-';
    const Decimal d = Shortest(std::fabs(value));
    // Plain notation unless the exponent form is shorter, as std::to_chars chooses.
    char fixed[64];
    // 64 bytes are enough: the largest float has 39 digits, and the smallest needs "0.", 44 zeros
    // and a few digits.
    size_t fixedLength = 0;
    if (d.exponent >= d.count - 1) {
        // A whole number: plain notation shows all its digits exactly, as printf's %f.
        fixedLength = static_cast<size_t>(
            std::snprintf(fixed, sizeof fixed, "%.0f", static_cast<double>(std::fabs(value))));
    } else if (d.exponent >= 0) {
        // The point goes in before digit exponent + 1: "125" with exponent 1 becomes "12.5".
        for (int i = 0; i < d.count; ++i) {
            if (i == d.exponent + 1) fixed[fixedLength++] = '.';
            fixed[fixedLength++] = d.digits[i];
        }
    } else {
        fixed[fixedLength++] = '0';
        fixed[fixedLength++] = '.';
        // One zero fewer than the exponent's size, as the first digit takes that place itself:
        // "25" with exponent -3 becomes "0.0025".
        for (int i = 0; i < -d.exponent - 1; ++i) fixed[fixedLength++] = '0';
        for (int i = 0; i < d.count; ++i) fixed[fixedLength++] = d.digits[i];
    }
    char scientific[64];
    int scientificLength = std::snprintf(
        scientific, sizeof scientific, "%c%s%.*se%c%02d", d.digits[0], d.count > 1 ? "." : "",
        d.count - 1, d.digits + 1, d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    // A tie goes to plain notation: 10000 is as long as "1e+04" and stays plain, while 100000 is
    // longer than "1e+05" and gives way to it.
    if (fixedLength <= static_cast<size_t>(scientificLength)) {
        std::memcpy(text + length, fixed, fixedLength);
        length += fixedLength;
    } else {
        std::memcpy(text + length, scientific, static_cast<size_t>(scientificLength));
        length += static_cast<size_t>(scientificLength);
    }
    // Tested with the sign included and before copying, so the caller's buffer never holds part of
    // a number.
    if (length > static_cast<size_t>(end - out)) return out;
    std::memcpy(out, text, length);
    return out + length;
}

namespace {

// Appends text to a fixed line buffer; the trace and summary never allocate.
struct Line {
    // `length` stays at 767 or below while the line is built: Put cuts its text there, and the
    // numbers are given the same limit. The last byte is thus free for End's line feed.
    char text[768];
    size_t length = 0;

    void Put(const char* s) {
        size_t n = std::strlen(s);
        if (length + n >= sizeof text) n = sizeof text - 1 - length;
        std::memcpy(text + length, s, n);
        length += n;
    }
    void Int(const char* key, int64_t value) {
        Key(key);
        auto [ptr, error] = std::to_chars(text + length, text + sizeof text - 1, value);
        if (error == std::errc{}) length = static_cast<size_t>(ptr - text);
    }
    // Shortest text that reads back as the same float.
    void Float(const char* key, float value) {
        Key(key);
        // JSON has no notation for infinity or NaN, so null stands in.
        if (!std::isfinite(value)) {
            Put("null");
            return;
        }
        length = static_cast<size_t>(
            WriteShortestFloat(text + length, text + sizeof text - 1, value) - text);
    }
    void Key(const char* key) {
        // A comma goes before each key except the first after '{' or at the start of the line. The
        // opening brace must therefore be put before the first key; after a closing '}' the comma
        // comes by itself.
        if (length > 0 && text[length - 1] != '{') Put(",");
        Put("\"");
        // Written without escaping, so a key must hold no quotes or backslashes.
        Put(key);
        Put("\":");
    }
    void End(std::FILE* out) {
        text[length++] = '\n';
        // The result is not looked at here; TracePlayFrame asks the stream with ferror afterwards.
        std::fwrite(text, 1, length, out);
    }
};

} // namespace

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: grandulo [--verbose] [REPLAY.rep]\n"
                      "       grandulo --headless [--frames N] [--pad FILE] [--shot N:PATH]...\n"
                      "                [--trace PATH] [--clock MS] [--no-raster] [--verbose]\n"
                      "                [REPLAY.rep]\n"
                      "       grandulo -h | --help | -v | --version\n"
                      "\n"
                      "  --headless   no window, no sound device, a clock advancing 16 ms a pass\n"
                      "  --frames N   end after N loop passes (default 1000000)\n"
                      "  --pad FILE   pad bits per pass: hex[*COUNT] or esc, # comments\n"
                      "  --shot N:PATH  write the picture of pass N (from 1) as a PNG\n"
                      "  --trace PATH   one JSON line per Play frame\n"
                      "  --clock MS   starting value of the clock (default 0)\n"
                      "  --no-raster  skip pixel work\n"
                      "  --verbose    say how frames are shown (GRANDULO_PRESENT=gpu or software\n"
                      "               forces the window's choice) and when the first one was\n");
}

CommandLine ParseCommandLine(int argc, char** argv, RunnerOptions& options) {
    options = RunnerOptions{};
    // This loop goes over the whole line before anything is judged. --help and --version thus win
    // over mistakes elsewhere, and --headless may stand after the flags that need it.
    for (int i = 1; i < argc; ++i) {
        if (Is(argv[i], "--help") || Is(argv[i], "-h")) {
            PrintUsage(stdout);
            return CommandLine::Done;
        }
        if (Is(argv[i], "--version") || Is(argv[i], "-v")) {
            std::printf("grandulo %s\n", GRANDULO_VERSION);
            return CommandLine::Done;
        }
        if (Is(argv[i], "--headless")) options.headless = true;
        if (Is(argv[i], "--verbose")) options.verbose = true;
    }
    bool ok = true;
    if (options.headless) {
        ok = ParseHeadless(argc, argv, options);
    } else if (argc > 1) {
        // The desktop game takes one optional replay file (a first argument without ".rep" is
        // ignored) and --verbose; any other option, or a second argument, is a mistake worth
        // saying.
        const char* first = nullptr;
        for (int i = 1; i < argc && ok; ++i) {
            if (Is(argv[i], "--verbose")) continue;
            if (argv[i][0] == '-' && argv[i][1] != '\0') {
                ok = Complain(argv[i][1] == '-' ? "unknown option (runner flags need --headless)"
                                                : "unknown option",
                              argv[i]);
            } else if (first != nullptr) {
                ok = Complain("only one replay file can be played", argv[i]);
            } else {
                first = argv[i];
            }
        }
        if (ok && first != nullptr && IsReplayName(first)) options.replayPath = first;
    }
    if (!ok) {
        PrintUsage(stderr);
        return CommandLine::BadFlag;
    }
    return CommandLine::Run;
}

bool OpenTrace(const char* path) {
    // Closes an earlier trace before the problem text is cleared, since closing may itself record
    // a failure that belongs to the old file.
    CloseTrace();
    traceProblem[0] = '\0';
    const char* why = "";
    traceFile = OpenWriteStream(path, &why);
    if (traceFile == nullptr) {
        std::snprintf(traceProblem, sizeof traceProblem, "%s", why);
        return false;
    }
    // Whole lines at a time, so a failing disk is seen on the frame it fails.
    std::setvbuf(traceFile, nullptr, _IOLBF, 0);
    return true;
}

const char* TraceProblem() {
    return traceProblem;
}

bool TraceActive() {
    return traceFile != nullptr;
}

bool TracePlayFrame(uint32_t frame) {
    // Without an open file the answer is true if no trace failed. After a failed open or write it
    // stays false on later frames, until OpenTrace clears the reason.
    if (traceFile == nullptr) return traceProblem[0] == '\0';
    int enemyCount = 0;
    for (const Body& e : enemies) enemyCount += e.inUse != 0 ? 1 : 0;
    int boltCount = 0;
    for (const Body& b : bolts) boltCount += b.life > 0 ? 1 : 0;
    // Slot 0 supplies the boss values on each frame, whether or not it is in use.
    const Body& boss = enemies[0];

    Line line;
    line.Put("{");
    line.Int("frame", frame);
    line.Int("scene", static_cast<int32_t>(Scene));
    line.Int("stage", game.stage);
    line.Int("area", game.area);
    line.Float("x", player.x);
    line.Float("y", player.y);
    line.Float("vy", player.vy);
    line.Int("state", player.state);
    line.Int("facing", player.facing);
    line.Int("life", player.life);
    line.Int("hurtTimer", player.hurtTimer);
    line.Int("safeTimer", player.safeTimer);
    line.Int("attackTimer", player.attackTimer);
    line.Int("camX", camera.camX);
    line.Int("score", score);
    line.Int("lives", game.lives);
    line.Int("specialShots", game.specialShots);
    line.Int("enemies", enemyCount);
    line.Int("bolts", boltCount);
    line.Int("bossLife", boss.life);
    line.Float("bossX", boss.x);
    line.Float("bossY", boss.y);
    line.Int("areaFrames", game.areaFrames);
    line.Put("}");
    // Cleared so that an old error from another call is not reported as the cause. If the write
    // fails without setting errno, the text is "write error".
    errno = 0;
    line.End(traceFile);
    if (std::ferror(traceFile) == 0) return true;
    // Recorded before closing, because CloseTrace clears the file and TraceWriteFailed keeps only
    // the first reason.
    TraceWriteFailed(errno);
    CloseTrace();
    return false;
}

void CloseTrace() {
    if (traceFile == nullptr) return;
    errno = 0;
    // Flushing here brings out a failure on text still buffered, while its reason can still be
    // stored for TraceProblem.
    const bool failed = std::fflush(traceFile) != 0 || std::ferror(traceFile) != 0;
    if (failed) TraceWriteFailed(errno);
    std::fclose(traceFile);
    // Null again, so a second call does nothing and TraceActive answers false.
    traceFile = nullptr;
}

void PrintSummary(std::FILE* out) {
    char hash[17];
    // Sixteen hex digits and the NUL fill the buffer exactly. The hash goes out as a string
    // because many JSON readers hold numbers as doubles, which are exact only up to 2^53.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(StateHash()));
    Line line;
    line.Put("{");
    line.Int("passes", KitPasses());
    line.Int("playFrames", game.replayFrame);
    line.Int("scene", static_cast<int32_t>(Scene));
    line.Int("mode", game.mode);
    line.Int("stage", game.stage);
    line.Int("area", game.area);
    line.Int("lives", game.lives);
    line.Int("score", score);
    line.Int("hiScore", hiScore);
    line.Int("progress", game.progress);
    line.Int("continues", game.continues);
    line.Key("hero");
    line.Put("{");
    line.Float("x", player.x);
    line.Float("y", player.y);
    line.Int("life", player.life);
    line.Int("state", player.state);
    line.Put("}");
    line.Key("stateHash");
    line.Put("\"");
    line.Put(hash);
    line.Put("\"");
    line.Put("}");
    line.End(out);
    std::fflush(out);
}
