// Telling the player which file would not load and why, once: a missing folder is named once
// for all its files, a file once however often the game asks for it.
#include "platform/kit_internal.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kit {
namespace {

constexpr int MaxReported = 64;
constexpr int ReportedBytes = 256;
std::array<std::array<char, ReportedBytes>, MaxReported> reported;
int reportedCount = 0;
char lastError[512] = "";

// True the first time a name is seen (names that no longer fit are always told).
bool FirstTime(const char* name) {
    for (int i = 0; i < reportedCount; ++i)
        if (std::strncmp(reported[static_cast<size_t>(i)].data(), name, ReportedBytes - 1) == 0)
            return false;
    if (reportedCount < MaxReported)
        CopyText(reported[static_cast<size_t>(reportedCount++)].data(), ReportedBytes, name);
    return true;
}

} // namespace

const char* MissingReason(const char* nativePath) {
    struct stat st {};
    if (stat(nativePath, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return nullptr;
}

void ReportLoadFailure(const char* nativePath, const char* reason, bool lasting) {
    SetLoadError(reason);
    char folder[1024];
    CopyText(folder, sizeof folder, nativePath);
    char* slash = std::strrchr(folder, '/');
    if (slash != nullptr) *slash = '\0';
    struct stat st {};
    char text[1400];
    if (slash != nullptr && folder[0] != '\0' && stat(folder, &st) != 0) {
        if (!FirstTime(folder)) return;
        std::snprintf(text, sizeof text, "grandulo: folder missing: %s (%s)", folder,
                      std::strerror(errno));
    } else {
        if (!FirstTime(nativePath)) return;
        std::snprintf(text, sizeof text, "grandulo: cannot load %s: %s", nativePath, reason);
    }
    if (lasting) {
        ShowMessage(text);
    } else {
        ShowNotice(text);
    }
}

void SetLoadError(const char* reason) {
    CopyText(lastError, sizeof lastError, reason);
}

void ResetReports() {
    reportedCount = 0;
    lastError[0] = '\0';
}

} // namespace kit

void ShowFileProblem(const char* path, const char* problem) {
    char native[1024];
    NativePath(path, native, sizeof native);
    char text[1400];
    std::snprintf(text, sizeof text, "grandulo: %s: %s", native, problem);
    ShowMessage(text);
}

const char* LastLoadError() {
    return kit::lastError;
}
