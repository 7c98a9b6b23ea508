#include "shell/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kit.h"
#include "shell/files.h"

PlayerOptions playerOptions = DefaultOptions();

namespace {

constexpr int32_t LargestWindowSide = 16384;
constexpr size_t OptionFileSize = OptionLineSize * (MaxKeptOptionLines + 8);

// Line 1's values: 0 one to one, 1 twice, 2 four times, 3 and up the whole screen.
constexpr int32_t LineOneX1 = 0;
constexpr int32_t LineOneX2 = 1;
constexpr int32_t LineOneX4 = 2;
constexpr int32_t LineOneFullScreen = 3;

void Tell(int line, const char* text, const char* problem) {
    char message[OptionLineSize + 160];
    std::snprintf(message, sizeof message, "grandulo: option.ini line %d: \"%s\" %s", line, text,
                  problem);
    ShowNotice(message);
}

// The whole text is digits (no sign, no spaces), within `low`..`high`.
bool ReadNumber(const char* text, int32_t low, int32_t high, int32_t* value) {
    // Six digits stay below one million, so the conversion cannot overflow, and the largest limit
    // used here, 16384, still fits. Leading zeros count towards the six. On any refusal `value` is
    // left as it was.
    if (*text == '\0' || std::strlen(text) > 6) return false;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return false;
    const int32_t n = LeadingInt(text);
    if (n < low || n > high) return false;
    *value = n;
    return true;
}

bool ReadSize(const char* text, int32_t* width, int32_t* height) {
    // The first 'x' splits the text. In "640x480x2" the right part is "480x2", which ReadNumber
    // refuses for its letter.
    const char* x = std::strchr(text, 'x');
    if (x == nullptr || x - text >= OptionLineSize) return false;
    char left[OptionLineSize];
    std::snprintf(left, sizeof left, "%.*s", static_cast<int>(x - text), text);
    return ReadNumber(left, 1, LargestWindowSide, width) &&
           ReadNumber(x + 1, 1, LargestWindowSide, height);
}

// One of our lines ("name=value"); false when it is not one we can read.
bool ReadSetting(const char* line, PlayerOptions& out, const char** problem) {
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) {
        *problem = "is not a setting (name=value); kept as it is";
        return false;
    }
    const size_t nameLength = static_cast<size_t>(equals - line);
    const char* value = equals + 1;
    // The name in `line` ends at the '=' and not at a NUL, so the lengths are compared first.
    // Without that "mus=5" would match "music". Case and spaces count: "music =5" is an unknown
    // name.
    auto named = [&](const char* name) {
        return std::strlen(name) == nameLength && std::strncmp(line, name, nameLength) == 0;
    };
    int32_t n = 0;
    if (named("music") || named("effects")) {
        int32_t& volume = named("music") ? out.musicVolume : out.effectsVolume;
        if (ReadNumber(value, 0, MaxVolumeLevel, &n)) {
            volume = n;
            return true;
        }
        *problem = "is not a volume 0-10; the volume stays at 10";
        return false;
    }
    if (named("focus-pause")) {
        if (ReadNumber(value, 0, 1, &n)) {
            out.pauseOnFocusLoss = n == 1;
            return true;
        }
        *problem = "is not 0 or 1; the game pauses when the window loses focus";
        return false;
    }
    if (named("window")) {
        if (ReadSize(value, &out.windowWidth, &out.windowHeight)) return true;
        // ReadSize may have stored the width before it refused the height, as with "640x0". Both
        // go back to 0, so no half size is remembered.
        out.windowWidth = out.windowHeight = 0;
        *problem = "is not a size WIDTHxHEIGHT; the window opens at the size of line 1";
        return false;
    }
    *problem = "is not a setting of this version; kept as it is";
    return false;
}

void Keep(PlayerOptions& out, const char* line) {
    // The array has 16 places; a further unknown line is not stored and so is not written back.
    if (out.keptCount >= MaxKeptOptionLines) return;
    std::snprintf(out.kept[out.keptCount], OptionLineSize, "%s", line);
    ++out.keptCount;
}

// Appends one line, "KEYtext" and CR LF; false once it no longer fits.
bool Append(char* out, size_t size, size_t* used, const char* key, const char* text) {
    const int n = std::snprintf(out + *used, size - *used, "%s%s\r\n", key, text);
    // snprintf returns the length the line needed, without its NUL. A length equal to the room
    // left therefore means the line was cut, and `used` stays where it was.
    if (n < 0 || static_cast<size_t>(n) >= size - *used) return false;
    *used += static_cast<size_t>(n);
    return true;
}

void SetLine1(PlayerOptions& options, int32_t value) {
    std::snprintf(options.line1, sizeof options.line1, "%d", value);
    options.hasLine1 = true;
}

int32_t LineOneValue(const PlayerOptions& options) {
    return options.hasLine1 ? LeadingInt(options.line1) : LineOneX2;
}

} // namespace

PlayerOptions DefaultOptions() {
    // The braces zero every field, which gives the missing lines, the empty kept list and the 0 x
    // 0 window.
    PlayerOptions o{};
    o.musicVolume = MaxVolumeLevel;
    o.effectsVolume = MaxVolumeLevel;
    o.pauseOnFocusLoss = true;
    return o;
}

int ParseOptions(const char* text, size_t size, PlayerOptions& out) {
    out = DefaultOptions();
    int broken = 0;
    size_t at = 0;
    for (int number = 1; at < size; ++number) {
        // A line ends at LF (a CR before it is dropped) or at the end of the text; a longer line
        // than we keep is cut, as the line reader cuts it.
        size_t end = at;
        while (end < size && text[end] != '\n') ++end;
        size_t length = end - at;
        if (length > 0 && text[at + length - 1] == '\r') --length;
        char line[OptionLineSize];
        const size_t kept = std::min(length, sizeof line - 1);
        std::memcpy(line, text + at, kept);
        line[kept] = '\0';
        // A NUL inside the line would end it early for the string functions below, so each becomes
        // a space.
        for (size_t i = 0; i < kept; ++i)
            if (line[i] == '\0') line[i] = ' ';
        // Steps over the LF. A text ending in LF yields no extra empty line, because `at` then
        // equals `size`.
        at = end < size ? end + 1 : end;

        if (number == 1) {
            std::memcpy(out.line1, line, sizeof line);
            out.hasLine1 = true;
        } else if (number == 2) {
            std::memcpy(out.line2, line, sizeof line);
            out.hasLine2 = true;
        } else if (line[0] != '\0') {
            const char* problem = "";
            if (!ReadSetting(line, out, &problem)) {
                Tell(number, line, problem);
                // The wording of the message decides here: only problems containing "kept" put the
                // line back into the file. A volume message that gained this word would make the
                // bad line return at each save.
                if (std::strstr(problem, "kept") != nullptr) Keep(out, line);
                ++broken;
            }
        }
    }
    return broken;
}

size_t FormatOptions(const PlayerOptions& options, char* out, size_t size) {
    if (size == 0) return 0;
    size_t used = 0;
    // A missing line 1 or 2 is written with the value it stood for, so it still means the same.
    const char* line1 = options.hasLine1 ? options.line1 : "1";
    const char* line2 = options.hasLine2 ? options.line2 : "0";
    char number[32];
    // Each step is joined with &&, so after the first line that does not fit nothing more is
    // appended.
    bool fits = Append(out, size, &used, "", line1) && Append(out, size, &used, "", line2);
    std::snprintf(number, sizeof number, "%d", options.musicVolume);
    fits = fits && Append(out, size, &used, "music=", number);
    std::snprintf(number, sizeof number, "%d", options.effectsVolume);
    fits = fits && Append(out, size, &used, "effects=", number);
    fits = fits && Append(out, size, &used, "focus-pause=", options.pauseOnFocusLoss ? "1" : "0");
    if (options.windowWidth > 0 && options.windowHeight > 0) {
        std::snprintf(number, sizeof number, "%dx%d", options.windowWidth, options.windowHeight);
        fits = fits && Append(out, size, &used, "window=", number);
    }
    for (int i = 0; i < options.keptCount; ++i)
        fits = fits && Append(out, size, &used, "", options.kept[i]);
    if (!fits) {
        // A partial text is never handed out: the caller gets the whole file or an empty string
        // and 0.
        out[0] = '\0';
        return 0;
    }
    return used;
}

void ReadOptionsFile() {
    char text[OptionFileSize];
    size_t size = 0;
    const int file = OpenPlayerFile("option.ini", "the settings keep their defaults");
    if (file != 0) {
        // Through the text-line reader, as the display lines have always been read.
        char line[OptionLineSize];
        while (ReadTextLine(line, sizeof line, file) != -1) {
            const int n = std::snprintf(text + size, sizeof text - size, "%s\n", line);
            // A line that does not fit ends the reading. `size` does not count it, so ParseOptions
            // sees whole lines only.
            if (n < 0 || static_cast<size_t>(n) >= sizeof text - size) break;
            size += static_cast<size_t>(n);
        }
        CloseDataFile(file);
    }
    // Runs without a file too: `size` is then 0 and playerOptions becomes the defaults.
    ParseOptions(text, size, playerOptions);
}

bool WriteOptionsFile() {
    char text[OptionFileSize];
    const size_t size = FormatOptions(playerOptions, text, sizeof text);
    if (size == 0) {
        ShowNotice("grandulo: could not save option.ini: the settings do not fit");
        return false;
    }
    return WriteFileSafely("option.ini", text, size);
}

int32_t WindowChoiceOf(const PlayerOptions& options, int baseWidth) {
    const int32_t value = LineOneValue(options);
    if (value >= LineOneFullScreen) return WindowChoiceFullScreen;
    if (options.windowWidth > 0 && baseWidth > 0) {
        // Whole steps, rounded down: with a base width of 320, a width of 1000 gives 3, and 200
        // gives 0, which is raised to 1. The height plays no part.
        return std::clamp(options.windowWidth / baseWidth, 1, MaxWindowScale);
    }
    if (value == LineOneX2) return 2;
    if (value == LineOneX4) return 4;
    return 1;
}

void SetWindowChoiceOption(PlayerOptions& options, int32_t choice, int baseWidth, int baseHeight) {
    if (choice == WindowChoiceFullScreen) {
        SetLine1(options, LineOneFullScreen);
        // The remembered size is left alone, so it is still there when the window is no longer
        // full screen.
        return;
    }
    choice = std::clamp(choice, 1, MaxWindowScale);
    // Line 1 has no three times: it says twice, and the remembered size says the rest.
    SetLine1(options, choice == 1 ? LineOneX1 : choice == 4 ? LineOneX4 : LineOneX2);
    options.windowWidth = baseWidth * choice;
    options.windowHeight = baseHeight * choice;
}

bool DoubledDisplayOption(const PlayerOptions& options) {
    return options.hasLine2 && LeadingInt(options.line2) != 0;
}

void SetDoubledDisplayOption(PlayerOptions& options, bool on) {
    if (DoubledDisplayOption(options) == on) return;
    std::snprintf(options.line2, sizeof options.line2, "%d", on ? 1 : 0);
    options.hasLine2 = true;
    if (!options.hasLine1) SetLine1(options, LineOneX2);
}

void ApplyPlayerOptions() {
    SetVolumeLevels(playerOptions.musicVolume, playerOptions.effectsVolume);
}

bool TakeWindowState(PlayerOptions& o, int width, int height, bool fullScreen) {
    char before[OptionFileSize];
    const size_t beforeSize = FormatOptions(o, before, sizeof before);
    const bool wasFull = LineOneValue(o) >= LineOneFullScreen;
    if (fullScreen) {
        if (!wasFull) SetLine1(o, LineOneFullScreen);
    } else if (width > 0 && height > 0) {
        if (wasFull) SetLine1(o, LineOneX2);
        // Held to the limit ReadSize accepts, or the size would be refused at the next start.
        o.windowWidth = std::min(width, LargestWindowSide);
        o.windowHeight = std::min(height, LargestWindowSide);
    }
    char after[OptionFileSize];
    const size_t afterSize = FormatOptions(o, after, sizeof after);
    return afterSize != beforeSize || std::memcmp(before, after, afterSize) != 0;
}

void RememberWindow() {
    int width = 0;
    int height = 0;
    int full = 0;
    if (!WindowState(&width, &height, &full)) return;
    if (TakeWindowState(playerOptions, width, height, full != 0)) WriteOptionsFile();
}
