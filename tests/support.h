// Helpers every test program may use: throw-away folders, the working directory, small files,
// silent sounds, pad scripts, and running the built program or a tool and reading what it said.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/actions.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/state_hash.h"
#include "world/map.h"

namespace testsupport {

namespace fs = std::filesystem;

// A fresh, empty folder /tmp/grandulo-<tag>-XXXXXX; an empty path (and a failed test) when it
// cannot be made.
inline fs::path MakeTempDir(const std::string& tag) {
    std::string pattern = "/tmp/grandulo-" + tag + "-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << pattern;
    return made != nullptr ? fs::path(made) : fs::path();
}

// The working directory is `folder` while the object lives (the game reads relative paths).
class WorkingDir {
  public:
    explicit WorkingDir(const fs::path& folder) : previous_(fs::current_path()) {
        if (!folder.empty()) fs::current_path(folder);
    }
    ~WorkingDir() { fs::current_path(previous_); }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

  private:
    fs::path previous_;
};

// A fresh folder under /tmp, removed when the object goes; the working directory stays.
struct ScratchDir {
    explicit ScratchDir(const std::string& tag) : path(MakeTempDir(tag)) {}
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    fs::path path;
};

// A fresh folder under /tmp, the working directory while the object lives, removed afterwards.
class TempFolder {
  public:
    explicit TempFolder(const std::string& tag = "test") : scratch_(tag), inside_(scratch_.path) {}
    const fs::path& Path() const { return scratch_.path; }

  private:
    ScratchDir scratch_; // made first, removed last
    WorkingDir inside_;
};

// Writes `text` as it is (no line-end translation), making the parent folders first.
inline void WriteText(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    EXPECT_TRUE(static_cast<bool>(out)) << "could not write " << path;
}

// Writes each line followed by CR LF, as the game's data files are.
inline void WriteCrLfLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    WriteText(path, text);
}

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file's lines, without their line ends.
inline std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A silent 16-bit mono WAV of `ms` milliseconds at 8000 Hz.
inline void WriteSilentWav(const fs::path& path, int ms) {
    const uint32_t rate = 8000;
    const uint32_t dataBytes = rate * static_cast<uint32_t>(ms) / 1000 * 2;
    std::vector<uint8_t> b;
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&b](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    b.resize(b.size() + dataBytes, 0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Base fixture: each test runs from a clean game and kit in a fresh working folder `dir`
// that holds an empty save folder.
class SaveFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.emplace("game");
        dir = folder_->Path();
        fs::create_directories(dir / "save");
        ResetAllGameState();
        ResetKitForTests();
    }
    void TearDown() override {
        folder_.reset();
        ResetAllGameState();
        ResetKitForTests();
    }

    fs::path dir;

  private:
    std::optional<TempFolder> folder_;
};

// Default key masks: the arrows and buttons 1..4 mean the eight actions.
inline void DefaultKeys() {
    input.keyUp = PadUp;
    input.keyDown = PadDown;
    input.keyLeft = PadLeft;
    input.keyRight = PadRight;
    input.keyAttack = 0x10;
    input.keyJump = 0x20;
    input.keyShoot = 0x40;
    input.keyPause = 0x80;
}

// The framebuffer's colour at (x, y), alpha left out.
inline uint32_t Pixel(int x, int y) {
    return FramePixels()[y * ScreenWidth + x] & 0xFFFFFFu;
}

// An empty map `width` columns wide: every tile and object cell empty.
inline void EmptyMap(int32_t width) {
    tileMap.width = width;
    for (auto& row : tileMap.tiles)
        for (auto& t : row) t = EmptyCell;
    for (auto& row : tileMap.objects)
        for (auto& t : row) t = EmptyCell;
}

// A headless pad script: one hex value a loop pass.
inline std::string PadScript(const std::vector<int32_t>& passes) {
    std::string text;
    char line[16];
    for (int32_t bits : passes) {
        std::snprintf(line, sizeof line, "%x\n", static_cast<unsigned>(bits));
        text += line;
    }
    return text;
}

// A headless set-up whose pad reads `script` (one loop pass a line) from pad.txt in the
// working folder.
// The text of a field of a one-line JSON object (a trace line or the run's summary).
inline std::string Field(const std::string& json, const std::string& key) {
    const std::string needle = "\"" + key + "\":";
    size_t at = json.find(needle);
    if (at == std::string::npos) return "<missing " + key + ">";
    at += needle.size();
    size_t end = at;
    if (json[at] == '"') {
        end = json.find('"', at + 1) + 1;
    } else {
        while (end < json.size() && json[end] != ',' && json[end] != '}') ++end;
    }
    return json.substr(at, end - at);
}

inline HeadlessConfig PadConfig(const std::string& script) {
    WriteText("pad.txt", script);
    HeadlessConfig config;
    config.padPath = "pad.txt";
    return config;
}

// Runs a shell command; gives its exit status (-1 when it did not exit) and everything it
// printed on both streams.
inline int RunCommand(const std::string& command, std::string* output) {
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buf[512];
    output->clear();
    while (std::fgets(buf, sizeof buf, p) != nullptr) *output += buf;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ProgramRun {
    int status = -1; // the exit status, -1 when it did not exit
    std::string out;
    std::string err;
};

// The pixels (0xRRGGBB) of a 320 x 240 picture file as the kit draws it; empty when it cannot
// be loaded. Uses the test's own kit: call it between tests' kit resets, not during a scene.
inline std::vector<uint32_t> ShotPixels(const fs::path& path) {
    const int handle = LoadImage(path.c_str());
    if (handle < 0) return {};
    ClearScreen();
    DrawImage(0, 0, handle, 0);
    const uint32_t* frame = FramePixels();
    std::vector<uint32_t> pixels(frame, frame + ScreenWidth * ScreenHeight);
    for (uint32_t& p : pixels) p &= 0xFFFFFFu;
    return pixels;
}

// Runs the built program (or another `program`) in `folder` with `arguments`, after the
// environment settings `environment` ("NAME='value' ..."); its output is left in out.txt and
// err.txt there as well.
inline ProgramRun RunProgram(const fs::path& folder, const std::string& arguments,
                             const fs::path& program = GRANDULO_EXE,
                             const std::string& environment = "") {
    const std::string command = "cd '" + folder.string() + "' && " + environment +
                                " ASAN_OPTIONS=detect_leaks=0 '" + program.string() + "' " +
                                arguments + " > out.txt 2> err.txt";
    ProgramRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadText(folder / "out.txt");
    run.err = ReadText(folder / "err.txt");
    return run;
}

} // namespace testsupport
