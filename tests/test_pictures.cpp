// The pictures of the HUD and the menus, held to tests/replays/pictures.txt: the hash of the
// 320 x 240 picture at chosen passes of every committed replay and of the pad scripts of
// tests/replays/pictures/ (title, options, practice select, key configuration, pause, stage result,
// game over, continue, save replay), so a pixel moved anywhere fails and names the pass.
//
// `make pictures` writes the file again (GRANDULO_WRITE_PICTURES=1 in this test's
// environment): do it, and look at the pictures, when art or drawing changed on purpose.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "manifest.h"
#include "support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::Field;
using testsupport::ManifestReplay;
using testsupport::ManifestReplayNames;
using testsupport::ManifestReplays;
using testsupport::ReadLines;
using testsupport::replayDir;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::ShotPixels;
using testsupport::WriteText;

const fs::path scriptDir = replayDir / "pictures";
const fs::path pictureFile = replayDir / "pictures.txt";
// Where a picture that differs is left to look at.
const fs::path keptDir = fs::current_path() / "pictures";

constexpr const char* Remake = "If art or drawing changed on purpose, write the pictures again "
                               "with `make pictures`, look at them in build/asan/pictures and "
                               "commit tests/replays/pictures.txt.";

bool Writing() {
    const char* value = std::getenv("GRANDULO_WRITE_PICTURES");
    return value != nullptr && std::string(value) == "1";
}

// FNV-1a 64 over the pixels as 0xRRGGBB, row by row, three bytes each.
std::string PictureHash(const std::vector<uint32_t>& pixels) {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t p : pixels) {
        for (int shift : {16, 8, 0}) {
            h ^= (p >> shift) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// A source of pictures: a committed replay, or a pad script through the menus.
struct Source {
    std::string name;
    bool replay = false;
};
void PrintTo(const Source& source, std::ostream* out) {
    *out << source.name;
}

std::vector<Source> Sources() {
    std::vector<Source> sources;
    for (const std::string& name : ManifestReplayNames()) sources.push_back({name, true});
    std::vector<std::string> scripts;
    for (const auto& entry : fs::directory_iterator(scriptDir))
        if (entry.path().extension() == ".pad") scripts.push_back(entry.path().stem().string());
    std::sort(scripts.begin(), scripts.end());
    for (const std::string& name : scripts) sources.push_back({name, false});
    return sources;
}

// The passes a source's pictures are taken at when they are written: a script names them on
// its "# shots:" line; a replay is taken at a fifth, two fifths ... of its passes, and 300 and
// 60 passes before its end (the final result and the ending, for those that reach them).
std::vector<int64_t> ChosenPasses(const Source& source) {
    std::vector<int64_t> passes;
    if (!source.replay) {
        for (const std::string& line : ReadLines(scriptDir / (source.name + ".pad"))) {
            if (line.rfind("# shots:", 0) != 0) continue;
            std::istringstream in(line.substr(8));
            for (int64_t pass; in >> pass;) passes.push_back(pass);
        }
        return passes;
    }
    int64_t total = 0;
    for (const ManifestReplay& r : ManifestReplays())
        if (r.name == source.name) total = std::atoll(Field(r.summary, "passes").c_str());
    for (int k = 1; k <= 4; ++k) passes.push_back(total * k / 5);
    for (int64_t before : {300, 60})
        if (total - before > passes.back()) passes.push_back(total - before);
    return passes;
}

// The recorded pictures of one source: pass -> hash.
std::map<int64_t, std::string> Recorded(const std::string& name) {
    std::map<int64_t, std::string> recorded;
    for (const std::string& line : ReadLines(pictureFile)) {
        std::istringstream in(line);
        std::string word, source, hash;
        int64_t pass = 0;
        if (in >> word >> source >> pass >> hash && word == "picture" && source == name)
            recorded[pass] = hash;
    }
    return recorded;
}

// Plays the source headless with a --shot at each pass; the picture of each pass, in order
// (empty where none was written).
std::vector<std::vector<uint32_t>> Play(const Source& source, const std::vector<int64_t>& passes) {
    ScratchDir scratch("pictures");
    const fs::path& dir = scratch.path;
    std::string arguments = "--headless";
    if (source.replay) {
        // A game folder of the built content with a fresh save, Attack held between Play
        // frames, as the replay tests play them.
        for (const char* folder : {"data", "media", "sound", "music"})
            fs::create_directory_symlink(fs::path(GRANDULO_GAME_DIR) / folder, dir / folder);
        WriteText(dir / "save/save.dat", "0\r\n0\r\n");
        WriteText(dir / "pad.txt", "10*999999999999\n");
        fs::copy_file(replayDir / (source.name + ".rep"), dir / (source.name + ".rep"));
    } else {
        // The scene tests' small game (its maps and tables, short clocks, a boss that falls to
        // one blow) with the built pictures and sounds, every menu row offered.
        fs::copy(fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/scenes/game/data", dir / "data",
                 fs::copy_options::recursive);
        for (const char* folder : {"media", "sound", "music"})
            fs::create_directory_symlink(fs::path(GRANDULO_GAME_DIR) / folder, dir / folder);
        WriteText(dir / "save/save.dat", "0\r\n7\r\n");
        fs::copy_file(scriptDir / (source.name + ".pad"), dir / "pad.txt");
        arguments += " --frames " + std::to_string(passes.empty() ? 1 : passes.back() + 1);
    }
    arguments += " --pad pad.txt";
    for (int64_t pass : passes)
        arguments += " --shot " + std::to_string(pass) + ":" + std::to_string(pass) + ".png";
    if (source.replay) arguments += " " + source.name + ".rep";
    // The game's own pixel font, whatever fonts the machine has: the pictures are the game's.
    const testsupport::ProgramRun run =
        RunProgram(dir, arguments, GRANDULO_EXE, "GRANDULO_PIXEL_FONT=1");
    EXPECT_EQ(run.status, 0) << source.name << ": " << run.err;
    std::vector<std::vector<uint32_t>> pictures;
    for (int64_t pass : passes) {
        pictures.push_back(ShotPixels(dir / (std::to_string(pass) + ".png")));
        if (!pictures.back().empty()) {
            fs::create_directories(keptDir);
            fs::copy_file(dir / (std::to_string(pass) + ".png"),
                          keptDir / (source.name + "-" + std::to_string(pass) + ".png"),
                          fs::copy_options::overwrite_existing);
        }
    }
    return pictures;
}

// Writing: the source's lines take the place of its old ones; the file stays in the order of
// Sources(). The tests of `make pictures` run at once, so each holds a lock while it writes.
void WritePictures(const std::string& name, const std::vector<std::string>& lines) {
    fs::create_directories(keptDir);
    const int lock = open((keptDir / "write.lock").c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(lock, 0);
    flock(lock, LOCK_EX);
    std::map<std::string, std::vector<std::string>> bySource;
    for (const std::string& line : ReadLines(pictureFile)) {
        std::istringstream in(line);
        std::string word, source;
        if (in >> word >> source && word == "picture") bySource[source].push_back(line);
    }
    bySource[name] = lines;
    std::ofstream out(pictureFile, std::ios::binary);
    out << "# The picture (FNV-1a 64 over the 320 x 240 pixels as RRGGBB, row by row) at chosen\n"
           "# passes of the committed replays and of the scripts in pictures/, played by the\n"
           "# sanitizer build. Written by `make pictures`; checked by tests/test_pictures.cpp.\n"
           "# picture SOURCE PASS HASH\n";
    for (const Source& source : Sources())
        for (const std::string& line : bySource[source.name]) out << line << "\n";
    out.close();
    flock(lock, LOCK_UN);
    close(lock);
}

class Pictures : public ::testing::TestWithParam<Source> {
  protected:
    void SetUp() override {
        ResetKitForTests();
        ASSERT_TRUE(UseHeadless(HeadlessConfig{}));
    }
    void TearDown() override { ResetKitForTests(); }
};

TEST_P(Pictures, StayAsRecorded) {
    const Source& source = GetParam();
    if (Writing()) {
        const std::vector<int64_t> passes = ChosenPasses(source);
        ASSERT_FALSE(passes.empty()) << source.name << ": no passes chosen";
        const auto pictures = Play(source, passes);
        std::vector<std::string> lines;
        for (size_t i = 0; i < passes.size(); ++i) {
            ASSERT_EQ(pictures[i].size(), static_cast<size_t>(ScreenWidth * ScreenHeight))
                << source.name << " pass " << passes[i] << " gave no picture";
            lines.push_back("picture " + source.name + " " + std::to_string(passes[i]) + " " +
                            PictureHash(pictures[i]));
        }
        WritePictures(source.name, lines);
        return;
    }

    const std::map<int64_t, std::string> recorded = Recorded(source.name);
    ASSERT_FALSE(recorded.empty())
        << pictureFile << " has no pictures of " << source.name << ". " << Remake;
    std::vector<int64_t> passes;
    for (const auto& [pass, hash] : recorded) passes.push_back(pass);
    const auto pictures = Play(source, passes);
    for (size_t i = 0; i < passes.size(); ++i) {
        const std::string now = pictures[i].empty() ? "no picture" : PictureHash(pictures[i]);
        EXPECT_EQ(now, recorded.at(passes[i]))
            << "the picture of " << source.name << " at pass " << passes[i]
            << " is not the one recorded (it is kept as " << keptDir.string() << "/" << source.name
            << "-" << passes[i] << ".png). " << Remake;
    }
}

INSTANTIATE_TEST_SUITE_P(Guard, Pictures, ::testing::ValuesIn(Sources()),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// What the guard stands on: every source is recorded, at passes its run reaches.
TEST(PictureFile, NamesOnlyKnownSourcesAndEachPassOnce) {
    std::vector<std::string> known;
    for (const Source& s : Sources()) known.push_back(s.name);
    std::map<std::string, int> seen;
    for (const std::string& line : ReadLines(pictureFile)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string word, source, hash;
        int64_t pass = 0;
        ASSERT_TRUE(in >> word >> source >> pass >> hash) << line;
        EXPECT_EQ(word, "picture") << line;
        EXPECT_NE(std::find(known.begin(), known.end(), source), known.end())
            << line << ": no such replay or script. " << Remake;
        EXPECT_EQ(hash.size(), 16u) << line;
        EXPECT_EQ(++seen[source + " " + std::to_string(pass)], 1) << line;
    }
}

} // namespace
