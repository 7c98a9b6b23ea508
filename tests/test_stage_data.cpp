// The shipped stage 1 played through: the committed replay (found by tools/autoplay) is played
// back headless in a copy of the built game folder, and must reach the stage result with the
// boss defeated, the same way every time.
#include <gtest/gtest.h>

#include "support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::Field;
using testsupport::ReadText;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

int IntField(const std::string& json, const std::string& key) {
    return std::atoi(Field(json, key).c_str());
}

struct Playback {
    int status = -1;
    std::string summary;
    std::vector<std::string> trace;
};

class StageOneReplay : public ::testing::Test {
  protected:
    static fs::path dir;

    static void SetUpTestSuite() {
        dir = fs::temp_directory_path() / ("grandulo_stage_data_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "save");
        for (const char* folder : {"data", "media", "sound", "music"}) {
            fs::copy(fs::path(GRANDULO_GAME_DIR) / folder, dir / folder,
                     fs::copy_options::recursive);
        }
        fs::copy_file(fs::path(GRANDULO_SOURCE_DIR) / "tests/replays/stage1.rep",
                      dir / "stage1.rep");
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static Playback Play(const std::string& trace, const std::string& pad = "") {
        std::string command = "cd '" + dir.string() +
                              "' && ASAN_OPTIONS=detect_leaks=0 '" GRANDULO_EXE
                              "' --headless --no-raster --trace " +
                              trace;
        if (!pad.empty()) {
            std::ofstream(dir / "pad.txt") << pad;
            command += " --pad pad.txt";
        }
        command += " stage1.rep > summary.txt 2> err.txt";
        Playback run;
        int raw = std::system(command.c_str());
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.summary = ReadText(dir / "summary.txt");
        run.trace = Lines(ReadText(dir / trace));
        return run;
    }
};

fs::path StageOneReplay::dir;

TEST_F(StageOneReplay, FileIsAReplayOfANormalGame) {
    const std::string bytes = ReadText(dir / "stage1.rep");
    std::istringstream header(bytes);
    int mode = -1, seed = -1;
    unsigned long frames = 0;
    header >> mode >> seed >> frames;
    EXPECT_EQ(mode, 0);
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 10000);
    // Three header lines, then exactly one input byte per recorded frame.
    size_t body = 0;
    for (int newlines = 0; body < bytes.size() && newlines < 3; ++body)
        if (bytes[body] == '\n') ++newlines;
    EXPECT_EQ(bytes.size() - body, frames);
    for (size_t i = body; i < bytes.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(bytes[i]) & 0x80, 0) << "pause in frame " << i - body;
}

TEST_F(StageOneReplay, ReachesTheStageResultWithTheBossDefeated) {
    Playback run = Play("trace1.jsonl");
    ASSERT_EQ(run.status, 0) << ReadText(dir / "err.txt");
    ASSERT_FALSE(run.trace.empty());

    // Every area of the stage is played in order, without a lost life.
    const std::string& first = run.trace.front();
    EXPECT_EQ(IntField(first, "stage"), 1);
    EXPECT_EQ(IntField(first, "area"), 1);
    EXPECT_EQ(IntField(first, "frame"), 0);
    std::vector<int> areas;
    size_t result = run.trace.size();
    for (size_t i = 0; i < run.trace.size(); ++i) {
        const std::string& line = run.trace[i];
        EXPECT_NE(IntField(line, "scene"), 3) << "a life was lost: " << line;
        int area = IntField(line, "area");
        if (IntField(line, "stage") == 1 && (areas.empty() || areas.back() != area))
            areas.push_back(area);
        if (IntField(line, "scene") == 6 && result == run.trace.size()) result = i;
    }
    EXPECT_EQ(areas, (std::vector<int>{1, 2, 3}));
    ASSERT_LT(result, run.trace.size()) << "the stage result never came";
    const std::string& cleared = run.trace[result];
    EXPECT_EQ(IntField(cleared, "stage"), 1);
    EXPECT_EQ(IntField(cleared, "area"), 3);
    EXPECT_EQ(IntField(cleared, "bossLife"), 0);
    EXPECT_GT(IntField(cleared, "life"), 0);
    EXPECT_EQ(IntField(cleared, "lives"), 3);
    // The boss was really fought: its life went down from full during area 3.
    int highest = 0;
    for (const std::string& line : run.trace)
        if (IntField(line, "area") == 3 && IntField(line, "stage") == 1)
            highest = std::max(highest, IntField(line, "bossLife"));
    EXPECT_GT(highest, 0);

    // After the result the game moves on to stage 2, where the recording runs out.
    EXPECT_EQ(IntField(run.summary, "stage"), 2);
    EXPECT_EQ(IntField(run.summary, "scene"), 13);
}

TEST_F(StageOneReplay, PlaysBackTheSameEveryTime) {
    Playback one = Play("trace_a.jsonl");
    Playback two = Play("trace_b.jsonl");
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(two.status, 0);
    ASSERT_EQ(one.trace.size(), two.trace.size());
    for (size_t i = 0; i < one.trace.size(); ++i) ASSERT_EQ(one.trace[i], two.trace[i]) << i;
    EXPECT_EQ(Field(one.summary, "stateHash"), Field(two.summary, "stateHash"));
    EXPECT_EQ(Field(one.summary, "stateHash").size(), 18u); // 16 hex digits and the quotes
}

// Live pauses while the replay is watched: two frames after each of the first three sword hits
// on the boss (its 30 frames of protection outlast none of them), 60 frames into the wait after
// its last explosion and on that wait's last frame. The Play frames are those of the plain
// playback, and the game still goes on to stage 2.
TEST_F(StageOneReplay, LivePausesChangeNoPlayFrame) {
    Playback plain = Play("plain.jsonl");
    ASSERT_EQ(plain.status, 0);
    std::vector<int> exits, hits;
    int result = -1;
    for (size_t i = 0; i < plain.trace.size(); ++i) {
        const std::string& line = plain.trace[i];
        const int frame = IntField(line, "frame");
        if (IntField(line, "scene") == 5) exits.push_back(frame);
        if (IntField(line, "scene") == 6 && result < 0) result = frame;
        if (i > 0 && IntField(line, "area") == 3 &&
            IntField(line, "bossLife") < IntField(plain.trace[i - 1], "bossLife"))
            hits.push_back(frame);
    }
    ASSERT_GE(hits.size(), 3u);
    ASSERT_GT(result, 0);
    const std::vector<int> pauses = {hits[0] + 2, hits[1] + 2, hits[2] + 2, result - 60, result};

    // Loop pass of Play frame f: one for the title, 61 for the stage card, one for each Play
    // frame before, 51 for each area change before it, and 33 for each pause before it
    // (Pause let go, pressed again for CONTINUE, which comes 31 passes later).
    std::string pad;
    int pass = 1;
    for (size_t k = 0; k < pauses.size(); ++k) {
        int at = 63 + pauses[k] + 33 * static_cast<int>(k);
        for (int e : exits) at += e < pauses[k] ? 51 : 0;
        pad += "0*" + std::to_string(at - pass) + "\n80\n0\n80\n";
        pass = at + 3;
    }
    Playback paused = Play("paused.jsonl", pad);
    ASSERT_EQ(paused.status, 0) << ReadText(dir / "err.txt");

    std::vector<int> pausedOn;
    for (std::string& line : paused.trace) {
        const size_t at = line.find("\"scene\":4,");
        if (at == std::string::npos) continue;
        pausedOn.push_back(IntField(line, "frame"));
        line.replace(at, 10, "\"scene\":2,");
    }
    // The last one came on the frame that brought the stage result: that frame does not pause.
    EXPECT_EQ(pausedOn, std::vector<int>(pauses.begin(), pauses.end() - 1));
    ASSERT_EQ(paused.trace.size(), plain.trace.size());
    for (size_t i = 0; i < plain.trace.size(); ++i)
        ASSERT_EQ(paused.trace[i], plain.trace[i]) << "frame " << i;
    EXPECT_EQ(IntField(paused.summary, "stage"), 2);
    EXPECT_EQ(Field(paused.summary, "stateHash"), Field(plain.summary, "stateHash"));
}

} // namespace
