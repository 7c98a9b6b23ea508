/*
 * Replaces a file by writing a temporary copy, forcing it to disk and renaming it over the target,
 * so the old content stays until the new is complete. Failures end in SaveFailed, which shows a
 * notice and supplies the false result. LeadingInt stands apart and parses numbers from text.
 */
#include "shell/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/kit.h"

namespace {

constexpr int PathSize = 512;

// The folder part of a native path ("save/keycon.dat" -> "save"), "." when there is none.
void FolderOf(const char* path, char* out, int size) {
    int slash = -1;
    for (int i = 0; path[i] != '\0'; ++i)
        if (path[i] == '/') slash = i;
    if (slash < 0) {
        std::snprintf(out, static_cast<size_t>(size), ".");
        return;
    }
    if (slash == 0) slash = 1; // "/file" lives in "/"
    std::snprintf(out, static_cast<size_t>(size), "%.*s", slash, path);
}

// Tells the player that a file was not saved; always false.
bool SaveFailed(const char* nativePath, const char* reason) {
    char text[PathSize + 160];
    std::snprintf(text, sizeof text, "grandulo: could not save %s: %s", nativePath, reason);
    ShowNotice(text);
    return false;
}

// Makes the rename itself durable; failure here does not undo the write.
void SyncFolder(const char* nativePath) {
    char folder[PathSize];
    FolderOf(nativePath, folder, PathSize);
    int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

} // namespace

bool WriteFileSafely(const char* path, const void* bytes, size_t size) {
    char target[PathSize];
    NativePath(path, target, PathSize);
    char temporary[PathSize + 8];
    int n = std::snprintf(temporary, sizeof temporary, "%s.tmp", target);
    // snprintf returns the length it wanted, so this catches a cut name before any file is opened.
    if (n < 0 || static_cast<size_t>(n) >= sizeof temporary) {
        return SaveFailed(target, "the path is too long");
    }

    std::FILE* file = std::fopen(temporary, "wb");
    if (file == nullptr) return SaveFailed(target, std::strerror(errno));
    // Holds the first failure. Later steps still run so that the file is always closed, but the
    // rename happens only without an error.
    int error = 0;
    // An empty write skips fwrite and leaves a file of zero length.
    if (size != 0 && std::fwrite(bytes, 1, size, file) != size) error = errno;
    if (std::fflush(file) != 0 && error == 0) error = errno;
    // fflush hands the data to the system and fsync puts it on disk. Both must precede the rename,
    // or a crash could leave the final name on incomplete data.
    if (fsync(fileno(file)) != 0 && error == 0) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary, target) != 0) error = errno;
    if (error != 0) {
        std::remove(temporary);
        return SaveFailed(target, std::strerror(error));
    }
    SyncFolder(target);
    return true;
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
        // Capped on every digit so that a long number cannot overflow. The cap is 2147483648, one
        // above the positive limit, because its negative is still a valid result.
        if (value > INT32_MAX + int64_t{1}) value = INT32_MAX + int64_t{1};
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}
