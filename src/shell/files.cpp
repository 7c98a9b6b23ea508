/*
 * Saves and opens the player's files, and turns a failure into one notice that carries the native
 * path and a reason. A write goes through ReplaceFile, whose reason text feeds that notice; a read
 * hands its caller 0 on failure and stays silent when the file is merely missing. LeadingInt
 * stands apart and gets a number from whatever text it is given.
 */
#include "shell/files.h"

#include <cstdio>

#include "platform/kit.h"

namespace {

constexpr int PathSize = 1024;

// Tells the player that a file was not saved; always false.
bool SaveFailed(const char* nativePath, const char* reason) {
    char text[PathSize + 160];
    std::snprintf(text, sizeof text, "grandulo: could not save %s: %s", nativePath, reason);
    ShowNotice(text);
    return false;
}

} // namespace

bool WriteFileSafely(const char* path, const void* bytes, size_t size) {
    // Without a player folder of its own this copy writes nothing; the player was told once.
    if (!PlayerFilesWritable()) return false;
    char target[PathSize];
    NativePath(path, target, PathSize);
    const char* why = "";
    if (!ReplaceFile(target, bytes, size, &why)) return SaveFailed(target, why);
    return true;
}

int OpenPlayerFile(const char* path, const char* instead) {
    const int file = OpenDataFile(path);
    if (file == 0 && !LastLoadMissing()) {
        char native[PathSize];
        NativePath(path, native, PathSize);
        char text[PathSize + 300];
        std::snprintf(text, sizeof text, "grandulo: cannot load %s: %s; %s", native,
                      LastLoadError(), instead);
        ShowNotice(text);
    }
    return file;
}

int32_t LeadingInt(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Holding the value at 2147483648 keeps the next value * 10 well inside 64 bits however
        // many digits follow. That is one above INT32_MAX, so "-2147483648" still comes out exact,
        // while the positive case is cut to 2147483647 below.
        if (value > INT32_MAX + int64_t{1}) value = INT32_MAX + int64_t{1};
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}
