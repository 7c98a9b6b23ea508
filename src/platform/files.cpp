// Opening the game's files without ever waiting on a pipe or a device, writing whole files
// through a temporary file of their own, and holding the player folder for one copy of the
// game. The POSIX calls of the kit's file handling live here (a browser backend supplies its
// own).
#include "platform/kit_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kit {
namespace {

constexpr const char* NotRegular = "not a regular file";
constexpr int PathSize = 1100;

// Back to blocking reads: a regular file never waits, and the readers expect whole reads.
bool ClearNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// "save/save.dat" -> "save", "." when there is no folder part.
void FolderOf(const char* path, char* out, size_t size) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::snprintf(out, size, ".");
    } else if (slash == path) {
        std::snprintf(out, size, "/");
    } else {
        std::snprintf(out, size, "%.*s", static_cast<int>(slash - path), path);
    }
}

// Makes the rename itself durable; failure here does not undo the write.
void SyncFolder(const char* nativePath) {
    char folder[PathSize];
    FolderOf(nativePath, folder, sizeof folder);
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

int WriteAll(int fd, const void* bytes, size_t size) {
    const auto* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// The player folder: unclaimed (tests and tools that never ask: writes allowed), held by this
// copy, missing, or held by another copy.
PlayerFolderState folderState = PlayerFolderState::Unclaimed;
int lockFd = -1;
char lockPath[PathSize] = "";

// Temporary files are "<name>.tmp.<pid>.<n>": with the folder held, any left there belong to a
// copy that died mid-write.
bool IsLeftTemporary(const char* name) {
    const char* tmp = std::strstr(name, ".tmp.");
    if (tmp == nullptr || tmp == name) return false;
    int dots = 0;
    for (const char* p = tmp + 5; *p != '\0'; ++p) {
        if (*p == '.') {
            ++dots;
        } else if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return dots == 1;
}

void RemoveLeftTemporaries(const char* folder) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        if (!IsLeftTemporary(entry->d_name)) continue;
        char path[PathSize];
        std::snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
        std::remove(path);
    }
    closedir(dir);
}

} // namespace

int OpenRegular(const char* nativePath, const char** why) {
    // A pipe is refused before it is opened; the non-blocking open and fstat catch one put
    // there in between (opening a FIFO or a tape can wait for ever).
    struct stat st {};
    if (stat(nativePath, &st) != 0) {
        *why = std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = NotRegular;
        return -1;
    }
    int fd = ::open(nativePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ClearNonBlocking(fd)) {
        ::close(fd);
        *why = NotRegular;
        return -1;
    }
    return fd;
}

void ReleasePlayerFolder() {
    if (lockFd >= 0) ::close(lockFd);
    lockFd = -1;
    lockPath[0] = '\0';
    folderState = PlayerFolderState::Unclaimed;
}

} // namespace kit

using namespace kit;

std::FILE* OpenReadStream(const char* nativePath, const char** why) {
    const char* reason = "";
    int fd = OpenRegular(nativePath, &reason);
    if (why != nullptr) *why = reason;
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        if (why != nullptr) *why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

std::FILE* OpenWriteStream(const char* nativePath, const char** why) {
    // A FIFO without a reader fails at once (ENXIO) instead of waiting for one.
    int fd = ::open(nativePath, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 || !ClearNonBlocking(fd)) {
        if (why != nullptr) *why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        if (why != nullptr) *why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

bool PathExists(const char* nativePath) {
    struct stat st {};
    return lstat(nativePath, &st) == 0;
}

bool ReplaceFile(const char* nativePath, const void* bytes, size_t size, const char** why) {
    // A name of its own, created exclusively: two copies (or two writes) never share or
    // truncate each other's temporary file.
    static unsigned serial = 0;
    char temporary[PathSize];
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        int n = std::snprintf(temporary, sizeof temporary, "%s.tmp.%ld.%u", nativePath,
                              static_cast<long>(getpid()), serial++);
        if (n < 0 || static_cast<size_t>(n) >= sizeof temporary) {
            *why = "the path is too long";
            return false;
        }
        fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    int error = WriteAll(fd, bytes, size);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary, nativePath) != 0) error = errno;
    if (error != 0) {
        std::remove(temporary);
        *why = std::strerror(error);
        return false;
    }
    SyncFolder(nativePath);
    return true;
}

PlayerFolderState HoldPlayerFolder(const char* folder, char* why, int size) {
    if (folder == nullptr || folder[0] == '\0') {
        ReleasePlayerFolder();
        folderState = PlayerFolderState::Missing;
        return folderState;
    }
    char path[PathSize];
    size_t n = std::strlen(folder);
    std::snprintf(path, sizeof path, "%s%sgrandulo.lock", folder,
                  n > 0 && folder[n - 1] == '/' ? "" : "/");
    if (lockFd >= 0 && std::strcmp(path, lockPath) == 0) return folderState;
    ReleasePlayerFolder();
    int fd = ::open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0) {
        // A folder that takes no files (read-only, full of something else) keeps nothing.
        std::snprintf(why, static_cast<size_t>(size), "%s: %s", path, std::strerror(errno));
        folderState = PlayerFolderState::Missing;
        return folderState;
    }
    // A file system without locks (some network ones) keeps the files as before: unguarded.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        std::snprintf(why, static_cast<size_t>(size), "%s", folder);
        folderState = PlayerFolderState::InUse;
        return folderState;
    }
    lockFd = fd;
    std::snprintf(lockPath, sizeof lockPath, "%s", path);
    folderState = PlayerFolderState::Held;
    RemoveLeftTemporaries(folder);
    char save[PathSize];
    std::snprintf(save, sizeof save, "%s%ssave", folder, n > 0 && folder[n - 1] == '/' ? "" : "/");
    RemoveLeftTemporaries(save);
    return folderState;
}

bool PlayerFilesWritable() {
    return folderState == PlayerFolderState::Unclaimed || folderState == PlayerFolderState::Held;
}

bool MakeFolder(const char* nativePath) {
    return mkdir(nativePath, 0755) == 0 || errno == EEXIST;
}
