// Line-oriented reading of the game's text files. Files are read through a fixed buffer per
// open file (POSIX read), so reading a map during play allocates nothing.
#include "platform/kit_internal.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace kit {
namespace {

constexpr int MaxDataFiles = 16;
constexpr int BufferSize = 4096;

struct DataFile {
    int fd = -1;
    int start = 0; // first unread byte in `bytes`
    int end = 0;   // one past the last buffered byte
    bool eof = false;
    std::array<char, BufferSize> bytes;
};

std::array<DataFile, MaxDataFiles> files;

// Makes at least `count` unread bytes available unless the file ends first; returns how many
// are available.
int Fill(DataFile& f, int count) {
    if (f.end - f.start >= count || f.eof) return f.end - f.start;
    if (f.start > 0) {
        std::memmove(f.bytes.data(), f.bytes.data() + f.start,
                     static_cast<size_t>(f.end - f.start));
        f.end -= f.start;
        f.start = 0;
    }
    while (f.end - f.start < count && !f.eof) {
        ssize_t got = ::read(f.fd, f.bytes.data() + f.end, static_cast<size_t>(BufferSize - f.end));
        if (got <= 0) {
            f.eof = true; // a read error ends the file as well
        } else {
            f.end += static_cast<int>(got);
        }
    }
    return f.end - f.start;
}

// True when the unread bytes begin with CR LF.
bool AtLineEnd(DataFile& f) {
    return Fill(f, 2) >= 2 && f.bytes[static_cast<std::size_t>(f.start)] == '\r' &&
           f.bytes[static_cast<std::size_t>(f.start) + 1] == '\n';
}

DataFile* FindFile(int file) {
    if (file < 1 || file > MaxDataFiles || files[static_cast<std::size_t>(file - 1)].fd < 0)
        return nullptr;
    return &files[static_cast<std::size_t>(file - 1)];
}

} // namespace

bool lastLoadMissing = false;

void ResetDataFiles() {
    lastLoadMissing = false;
    for (int i = 1; i <= MaxDataFiles; ++i) CloseDataFile(i);
}

void CopyText(char* out, size_t size, const char* text) {
    if (size == 0) return;
    size_t i = 0;
    for (; text != nullptr && text[i] != '\0' && i + 1 < size; ++i) out[i] = text[i];
    out[i] = '\0';
}

} // namespace kit

using namespace kit;

bool LastLoadMissing() {
    return lastLoadMissing;
}

int OpenDataFile(const char* path) {
    lastLoadMissing = false;
    if (path == nullptr) return 0;
    for (int i = 0; i < MaxDataFiles; ++i) {
        DataFile& slot = files[static_cast<std::size_t>(i)];
        if (slot.fd >= 0) continue;
        char native[1024];
        NativePath(path, native, sizeof native);
        // A folder would read as an empty file, and a pipe or device could wait for ever.
        const char* why = "";
        errno = 0;
        int fd = OpenRegular(native, &why);
        if (fd < 0) {
            lastLoadMissing = errno == ENOENT || errno == ENOTDIR || native[0] == '\0';
            SetLoadError(native[0] == '\0' ? std::strerror(ENOENT) : why);
            return 0;
        }
        slot.fd = fd;
        slot.start = slot.end = 0;
        slot.eof = false;
        return i + 1;
    }
    return 0;
}

namespace {

// Both readers: `lenient` also ends a line at a lone LF (dropping a CR before it).
int ReadPiece(char* buffer, int size, int file, bool lenient) {
    DataFile* f = FindFile(file);
    if (f == nullptr || buffer == nullptr || size <= 0) return -1;
    if (Fill(*f, 1) == 0) {
        buffer[0] = '\0';
        return -1;
    }
    int length = 0;
    auto atEnd = [&](DataFile& d) {
        if (AtLineEnd(d)) {
            d.start += 2;
            return true;
        }
        if (lenient && Fill(d, 1) >= 1 && d.bytes[static_cast<std::size_t>(d.start)] == '\n') {
            d.start += 1;
            return true;
        }
        return false;
    };
    while (length < size - 1) {
        if (atEnd(*f)) {
            buffer[length] = '\0';
            return 0;
        }
        if (Fill(*f, 1) == 0) break; // last line without a line end
        buffer[length++] = f->bytes[static_cast<std::size_t>(f->start++)];
    }
    // A full piece: when the line ends exactly here, take its line end too so that no empty
    // line follows.
    atEnd(*f);
    buffer[length] = '\0';
    return 0;
}

} // namespace

int ReadLine(char* buffer, int size, int file) {
    return ReadPiece(buffer, size, file, false);
}

int ReadTextLine(char* buffer, int size, int file) {
    return ReadPiece(buffer, size, file, true);
}

void CloseDataFile(int file) {
    DataFile* f = FindFile(file);
    if (f == nullptr) return;
    ::close(f->fd);
    f->fd = -1;
    f->start = f->end = 0;
    f->eof = false;
}
