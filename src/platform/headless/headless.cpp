// The headless backend: loop passes instead of a window, a virtual clock, the pad script and
// the screenshots of chosen passes. It opens no window, audio device or event queue.
#include "platform/kit_internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace kit {
namespace {

int64_t passLimit = 1000000;
int32_t clockStart = 0;

// One line of the pad script: `bits` (or Escape) held from `firstPass` for `count` passes.
struct PadRun {
    int64_t firstPass;
    int64_t count;
    int32_t bits;
    bool escape;
    bool blur; // the window has lost the focus on these passes
};

std::vector<PadRun> padRuns;

// Viewer words of the pad script, each acting on one pass, in pass order.
struct PadWord {
    int64_t pass;
    ViewerWord word;
};
std::vector<PadWord> padWords;

int shotCount = 0;
std::array<int64_t, MaxShots> shotPass{};
std::array<std::array<char, 1024>, MaxShots> shotPath{};
bool shotFailed = false;

// A shot's file can be written: its folder exists and takes files, and the file, if there,
// is a regular one that can be overwritten.
bool ShotWritable(const char* path) {
    std::string folder = path;
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        access(folder.c_str(), W_OK) != 0) {
        return false;
    }
    if (stat(path, &st) != 0) return true;
    return S_ISREG(st.st_mode) && access(path, W_OK) == 0;
}

std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])) != 0) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])) != 0) --last;
    return text.substr(first, last - first);
}

bool ParseHex(const std::string& text, int32_t* value) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
    }
    if (digits.empty() || digits.size() > 8) return false;
    for (char c : digits) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
    }
    *value = static_cast<int32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

bool ParseCount(const std::string& text, int64_t* count) {
    if (text.empty() || text.size() > 12) return false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    }
    *count = std::strtoll(text.c_str(), nullptr, 10);
    return *count >= 1;
}

// Parses one script line (comment already removed) into `run`; false when malformed.
bool ParsePadLine(const std::string& line, PadRun* run) {
    std::string value = line;
    run->count = 1;
    size_t star = line.find('*');
    if (star != std::string::npos) {
        value = Trim(line.substr(0, star));
        if (!ParseCount(Trim(line.substr(star + 1)), &run->count)) return false;
    }
    std::string lower = value;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    run->escape = lower == "esc";
    run->blur = lower == "blur";
    // The Escape key also shows in the pad bits, as on the keyboard.
    run->bits = run->escape ? 0x1000 : 0;
    return run->escape || run->blur || ParseHex(value, &run->bits);
}

// A viewer word line: speed N (0.25, 0.5, 1, 2, 4, 8 or max), seek F, back N, step, hold, go.
// Not a word at all: false with `isWord` false; a word with a bad argument: `isWord` true.
bool ParseViewerWord(const std::string& line, ViewerWord* word, bool* isWord) {
    const size_t space = line.find_first_of(" \t");
    const std::string name = line.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : Trim(line.substr(space));
    struct Named {
        const char* name;
        ViewerWordKind kind;
        bool takesValue;
    };
    static constexpr std::array<Named, 6> words = {{{"speed", ViewerWordKind::Speed, true},
                                                    {"seek", ViewerWordKind::Seek, true},
                                                    {"back", ViewerWordKind::Back, true},
                                                    {"step", ViewerWordKind::Step, false},
                                                    {"hold", ViewerWordKind::Hold, false},
                                                    {"go", ViewerWordKind::Go, false}}};
    *isWord = false;
    for (const Named& n : words) {
        if (name != n.name) continue;
        *isWord = true;
        word->kind = n.kind;
        word->value = 0;
        if (!n.takesValue) return arg.empty();
        if (n.kind == ViewerWordKind::Speed) {
            static constexpr std::array<std::pair<const char*, int64_t>, 9> speeds = {{{"0.25", 1},
                                                                                       {"0.5", 2},
                                                                                       {"1", 4},
                                                                                       {"2", 8},
                                                                                       {"4", 16},
                                                                                       {"8", 32},
                                                                                       {"max", 0},
                                                                                       {".25", 1},
                                                                                       {".5", 2}}};
            for (const auto& [text, quarters] : speeds) {
                if (arg == text) {
                    word->value = quarters;
                    return true;
                }
            }
            return false;
        }
        if (arg.empty() || arg.size() > 12) return false;
        for (char c : arg)
            if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
        word->value = std::strtoll(arg.c_str(), nullptr, 10);
        return true;
    }
    return false;
}

// The whole script as text; false (said on standard error) when it cannot be read. A folder
// would read as empty, and a pipe or /dev/zero would never end.
bool ReadScriptText(const char* path, std::string& text) {
    const char* why = "";
    std::FILE* file = OpenReadStream(path, &why);
    if (file == nullptr) {
        std::fprintf(stderr, "grandulo: cannot read the pad script %s: %s\n", path, why);
        return false;
    }
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        std::fprintf(stderr, "grandulo: cannot read the pad script %s: read error\n", path);
        return false;
    }
    return true;
}

// Where the script's lines have come to: the pass the next line starts on, and whether the
// run's passes are all covered (later lines are checked, not kept).
struct ScriptPlace {
    const char* path;
    int64_t number; // the line
    int64_t next = 1;
    bool full = false;
};

bool TakeViewerWord(const ViewerWord& word, const ScriptPlace& at) {
    const size_t sameSoFar = static_cast<size_t>(std::count_if(
        padWords.begin(), padWords.end(), [&](const PadWord& w) { return w.pass == at.next; }));
    if (sameSoFar >= MaxViewerWords) {
        std::fprintf(stderr, "grandulo: %s line %lld: more than %d viewer words on one pass\n",
                     at.path, static_cast<long long>(at.number), MaxViewerWords);
        padRuns.clear();
        padWords.clear();
        return false;
    }
    if (!at.full) padWords.push_back({at.next, word});
    return true;
}

bool TakePadRun(const std::string& line, ScriptPlace& at) {
    PadRun run{};
    if (!ParsePadLine(line, &run)) {
        std::fprintf(
            stderr,
            "grandulo: %s line %lld: expected a hex number, esc or blur, optionally *COUNT\n",
            at.path, static_cast<long long>(at.number));
        padRuns.clear();
        return false;
    }
    // Passes past the run's last one are never played: such lines are checked, not kept, so
    // the list stays within the run's length and the pass count cannot overflow.
    if (at.full) return true;
    run.firstPass = at.next;
    padRuns.push_back(run);
    if (run.count > passLimit - at.next) {
        at.full = true;
    } else {
        at.next += run.count;
    }
    return true;
}

// One line, its comment gone and trimmed: a viewer word or a pad run. False when broken.
bool TakeScriptLine(const std::string& line, ScriptPlace& at) {
    ViewerWord word{};
    bool isWord = false;
    if (ParseViewerWord(line, &word, &isWord)) return TakeViewerWord(word, at);
    if (isWord) {
        std::fprintf(stderr,
                     "grandulo: %s line %lld: a viewer word takes: speed 0.25|0.5|1|2|4|8|max, "
                     "seek FRAME, back FRAMES, step, hold or go\n",
                     at.path, static_cast<long long>(at.number));
        padRuns.clear();
        padWords.clear();
        return false;
    }
    return TakePadRun(line, at);
}

bool LoadPadScript(const char* path) {
    padRuns.clear();
    padWords.clear();
    std::string text;
    if (!ReadScriptText(path, text)) return false;
    std::istringstream in(text);
    std::string line;
    ScriptPlace at{path, 1};
    for (; std::getline(in, line); ++at.number) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        if (!TakeScriptLine(line, at)) return false;
    }
    return true;
}

// The run covering `pass`, or nullptr past the end of the script.
const PadRun* FindRun(int64_t pass) {
    auto it = std::upper_bound(padRuns.begin(), padRuns.end(), pass,
                               [](int64_t p, const PadRun& run) { return p < run.firstPass; });
    if (it == padRuns.begin()) return nullptr;
    const PadRun& run = *(it - 1);
    return pass < run.firstPass + run.count ? &run : nullptr;
}

// Pad bits and Escape for a loop pass of the pad script.
int32_t ScriptPad(int64_t pass) {
    const PadRun* run = FindRun(pass);
    return run != nullptr ? run->bits : 0;
}

bool ScriptEscape(int64_t pass) {
    const PadRun* run = FindRun(pass);
    return run != nullptr && run->escape;
}

// Writes the presented picture if a --shot asks for this pass.
void TakeShots() {
    const uint32_t* picture = nullptr;
    for (std::size_t i = 0; i < static_cast<std::size_t>(shotCount); ++i) {
        if (shotPass[i] != passes) continue;
        if (picture == nullptr) picture = ComposePresented();
        if (!WritePng(shotPath[i].data(), picture, ScreenWidth, ScreenHeight)) {
            std::fprintf(stderr, "grandulo: cannot write %s\n", shotPath[i].data());
            shotFailed = true;
        }
    }
}

int Start() {
    if (verbose) std::fprintf(stderr, "grandulo: headless: no window, frames shown nowhere\n");
    return 0;
}

void End() {}

int ProcessMessages() {
    if (passes >= passLimit) return -1;
    ++passes;
    return 0;
}

// Virtual milliseconds since the clock's start, unwrapped.
int64_t VirtualMs() {
    return static_cast<int64_t>(clockStart) + 16 * std::max<int64_t>(0, passes - 1);
}

int32_t Now() {
    return static_cast<int32_t>(VirtualMs() & 0x7fffffff);
}

int64_t NowMicro() {
    return VirtualMs() * 1000;
}

// The clock is virtual: sleeping takes no time.
void Sleep(int) {}
void SleepUntil(int64_t) {}

// Nobody is watching: the messages went to standard error as well.
void HoldMessages() {}

int EscapeDown() {
    return ScriptEscape(passes) ? 1 : 0;
}

int32_t Pad() {
    return ScriptPad(passes);
}

void TitleChanged() {}

int HasFocus() {
    const PadRun* run = FindRun(passes);
    return run != nullptr && run->blur ? 0 : 1;
}

// No window to change or measure.
void ChangeWindowScale(int) {}
bool WindowState(int*, int*, int*) {
    return false;
}

void ReadViewer(ViewerInput& out) {
    auto it = std::lower_bound(padWords.begin(), padWords.end(), passes,
                               [](const PadWord& w, int64_t p) { return w.pass < p; });
    for (; it != padWords.end() && it->pass == passes && out.wordCount < MaxViewerWords; ++it)
        out.words[out.wordCount++] = it->word;
}

} // namespace

extern const Backend headlessBackend = {
    .headless = true,
    .start = Start,
    .end = End,
    .processMessages = ProcessMessages,
    .present = TakeShots,
    .nowMs = Now,
    .nowUs = NowMicro,
    .sleepMs = Sleep,
    .sleepUntilUs = SleepUntil,
    .holdMessages = HoldMessages,
    .escapeDown = EscapeDown,
    .readPad = Pad,
    .titleChanged = TitleChanged,
    .hasFocus = HasFocus,
    .changeWindowScale = ChangeWindowScale,
    .windowState = WindowState,
    .readViewer = ReadViewer,
};

} // namespace kit

using namespace kit;

bool ViewerWordsScripted() {
    return backend == &headlessBackend && !padWords.empty();
}

bool HeadlessShotsFailed() {
    return shotFailed;
}

bool UseHeadless(const HeadlessConfig& config) {
    backend = &headlessBackend;
    noRaster = config.noRaster;
    passLimit = config.frames;
    clockStart = config.clockStart;
    passes = 0;
    shotCount = std::clamp(config.shotCount, 0, MaxShots);
    shotFailed = false;
    for (int i = 0; i < shotCount; ++i) {
        auto& path = shotPath[static_cast<std::size_t>(i)];
        shotPass[static_cast<std::size_t>(i)] = config.shotPass[i];
        CopyText(path.data(), path.size(), config.shotPath[i]);
        // Like a trace file, a shot that could never be written is a mistake said at once.
        if (!ShotWritable(path.data())) {
            std::fprintf(stderr, "grandulo: cannot write the shot %s\n", path.data());
            return false;
        }
    }
    padRuns.clear();
    padWords.clear();
    return config.padPath == nullptr || LoadPadScript(config.padPath);
}
