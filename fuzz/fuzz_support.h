// What every fuzz target shares: a scratch working folder of the process's own (the loaders
// read fixed relative paths), the headless kit, and writing an input where a loader reads it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/state_hash.h"
#include "source_file.h"

namespace fuzz {

namespace fs = std::filesystem;

inline fs::path& ScratchFolder() {
    static fs::path folder;
    return folder;
}

// Standard error as it was when the target started: libFuzzer's -close_fd_mask=2 sends the
// loaders' messages about broken files nowhere, but a broken check must still be read.
inline int& ReportFd() {
    static int fd = 2;
    return fd;
}

inline void RemoveScratchFolder() {
    std::error_code ignored;
    if (!ScratchFolder().empty()) fs::remove_all(ScratchFolder(), ignored);
}

// Makes a fresh folder under the temporary folder with data/ and save/ in it, works inside
// it from now on and removes it when the process ends normally. Starts the headless kit
// (no pixel work: drawing still computes what it would draw).
inline void EnterScratchFolder(const char* tag) {
    std::string pattern =
        (fs::temp_directory_path() / (std::string("grandulo-fuzz-") + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    ScratchFolder() = pattern;
    ReportFd() = dup(2);
    fs::current_path(ScratchFolder());
    fs::create_directories("data");
    fs::create_directories("save");
    std::atexit(RemoveScratchFolder);
    HeadlessConfig config;
    config.noRaster = true;
    UseHeadless(config);
    StartKit();
}

// Writes the bytes as they are (no line-end translation).
inline void WriteFile(const char* path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

inline void WriteFile(const char* path, const std::string& text) {
    WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A broken promise of the loaders: stop here, so the input is kept as a finding.
inline void Require(bool condition, const char* what) {
    if (condition) return;
    dprintf(ReportFd(), "fuzz: broken check: %s\n", what);
    std::abort();
}

} // namespace fuzz
