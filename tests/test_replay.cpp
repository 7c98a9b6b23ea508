// Replay files (recording, names, reading back, bad headers) and the save file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <string>
#include <vector>

#include "game/pools.h"
#include "player/player.h"
#include "scene_support.h"
#include "shell/replay.h"
#include "shell/scenes.h"
#include "world/map.h"

using namespace scene_test;

namespace {

// Fixture for the replay and save file tests. The code under test works on globals such as game,
// ReplayBuffer and hiScore and on files named relative to the current directory, so each test has
// to begin with fresh state and a folder of its own.
class Replay : public ::testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without the
    // headless setup.
    void SetUp() override {
        ResetAllGameState();
        ResetKitForTests();
        ASSERT_TRUE(UseHeadless(HeadlessConfig{}));
        DefaultKeys();
    }
    // Runs even after a failed assertion in the body, so changed globals do not leak into the next
    // test.
    void TearDown() override {
        ResetAllGameState();
        ResetKitForTests();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it spans the whole
    // test. One test deletes everything in the current directory, which makes this folder
    // essential.
    TempFolder folder;
};

// Builds the three decimal lines that precede the recorded bytes, each closed by a line feed.
// Header(4, 8765, 1234) gives "4\n8765\n1234\n", 12 bytes, so that recording's file is 1246 bytes
// long.
std::string Header(int32_t mode, int32_t seed, uint32_t frames) {
    return std::to_string(mode) + "\n" + std::to_string(seed) + "\n" + std::to_string(frames) +
           "\n";
}

TEST_F(Replay, ARecordingOf1234PlayFramesBecomes0Rep) {
    // Raw pad bits cycling through the arrows, the four buttons (button 4 is Pause) and an
    // unmapped button.
    std::vector<int32_t> pads;
    // 37 is odd, so the low eight bits run through all 256 values every 256 frames and every
    // combination of those bits turns up. Bit 0x4000 is set only for i from 443 to 885, where the
    // product lies between 16384 and 32767.
    for (int i = 0; i < 1234; ++i) pads.push_back((i * 37) & 0x40FF);
    UsePad(pads);
    LoadHeroPictures();
    testsupport::EmptyMap(30);
    game.timeLimit = 999;
    game.mode = 4;
    game.replaySeed = 8765;
    PlayerReset(player);
    player.y = 100;
    for (int i = 0; i < 1234; ++i) {
        // One message pass per update keeps the pad list and the recording in step: byte i of the
        // file is later compared with pads[i].
        ProcessWindowMessages();
        UpdatePlay(); // the hero falls out of the map early on; recording goes on regardless
    }
    ASSERT_EQ(game.replayFrame, 1234u);

    WriteReplay();
    const std::string bytes = ReadText("0.rep");
    const std::string header = Header(4, 8765, 1234);
    ASSERT_EQ(bytes.size(), header.size() + 1234);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    bool pauseSeen = false;
    for (int i = 0; i < 1234; ++i) {
        const int32_t raw = pads[i];
        // The expected byte is rebuilt from action bits, because the file holds mapped actions and
        // not raw pad bits. Pause (0x80) and the unmapped bit add nothing to it.
        int32_t expected = 0;
        if (raw & PadUp) expected |= ActionUp;
        if (raw & PadDown) expected |= ActionDown;
        if (raw & PadLeft) expected |= ActionLeft;
        if (raw & PadRight) expected |= ActionRight;
        if (raw & 0x10) expected |= ActionAttack;
        if (raw & 0x20) expected |= ActionJump;
        if (raw & 0x40) expected |= ActionShoot;
        pauseSeen = pauseSeen || (raw & 0x80) != 0;
        const auto b = static_cast<uint8_t>(bytes[header.size() + i]);
        ASSERT_EQ(b, expected) << "frame " << i;
        ASSERT_EQ(b & 0x80, 0);
    }
    // Without a Pause press in the input, the check that bit 0x80 stays clear would prove nothing.
    EXPECT_TRUE(pauseSeen);
    EXPECT_FALSE(fs::exists("0.rep.tmp"));
}

// The lowest unused number wins, not the one after the highest: with 0, 1, 2, 3 and 5 present the
// recording goes to 4.rep. Files already there must keep their contents.
TEST_F(Replay, TheFirstFreeNumberIsTaken) {
    struct Case {
        std::vector<int> present;
        std::string expected;
    };
    for (const Case& c : {Case{{}, "0.rep"}, Case{{0, 1}, "2.rep"}, Case{{1}, "0.rep"},
                          Case{{0, 1, 2, 3, 5}, "4.rep"}}) {
        // Files left by the previous case would occupy numbers and shift the expected name.
        for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
        for (int n : c.present) WriteText(std::to_string(n) + ".rep", "old");
        // The frame count and buffer are filled directly, so no play is needed. Mode and seed are
        // left at their reset values, hence the zeros in the expected header.
        game.replayFrame = 2;
        ReplayBuffer[0] = 1;
        ReplayBuffer[1] = 2;
        WriteReplay();
        EXPECT_EQ(ReadText(c.expected), Header(0, 0, 2) + "\x01\x02") << c.expected;
        for (int n : c.present) EXPECT_EQ(ReadText(std::to_string(n) + ".rep"), "old");
    }
}

TEST_F(Replay, NothingIsWrittenWhenAllHundredNamesAreTaken) {
    for (int n = 0; n < 100; ++n) WriteText(std::to_string(n) + ".rep", "x");
    game.replayFrame = 10;
    WriteReplay();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(".")) {
        ++files;
        EXPECT_EQ(ReadText(entry.path()), "x") << entry.path();
    }
    // The count also catches an extra file, such as a 100.rep or a leftover temporary one.
    EXPECT_EQ(files, 100);
}

TEST_F(Replay, AnEmptyRecordingIsJustTheHeader) {
    game.mode = 7;
    game.replaySeed = 10000;
    WriteReplay();
    EXPECT_EQ(ReadText("0.rep"), "7\n10000\n0\n");
}

TEST_F(Replay, ReadingAReplaySetsModeLengthInputAndTheSeed) {
    std::string body;
    // The values 0..127 include NUL, carriage return and line feed, so the body must be read as
    // raw bytes by count, not as text lines.
    for (int i = 0; i < 300; ++i) body.push_back(static_cast<char>(i % 128));
    WriteText("run.rep", Header(3, 4321, 300) + body);
    std::snprintf(game.replayPath, sizeof game.replayPath, "run.rep");
    game.replaySeed = 99;
    ASSERT_TRUE(ReadReplay());
    EXPECT_EQ(game.mode, 3);
    EXPECT_EQ(game.replayLength, 300u);
    EXPECT_EQ(game.replaySeed, 99) << "the seed goes to the generator only";
    for (int i = 0; i < 300; ++i) ASSERT_EQ(ReplayBuffer[i], i % 128);
    // The draws after ReadReplay must come first, since SeedRandom restarts the sequence. Equal
    // lists then show that reading had seeded the generator with 4321.
    std::vector<int> drawn, expected;
    for (int i = 0; i < 4; ++i) drawn.push_back(Random(100000));
    SeedRandom(4321);
    for (int i = 0; i < 4; ++i) expected.push_back(Random(100000));
    EXPECT_EQ(drawn, expected);
}

TEST_F(Replay, BrokenReplaysAreRefusedWithTheirReasonAndChangeNothing) {
    struct Case {
        std::string text;
        // Refused rows leave out mode and length; these become 0 and are not compared, because the
        // loop moves on after checking the message.
        const char* problem; // nullptr: it plays
        int32_t mode;
        uint32_t length;
    };
    // Both sides of the length limit are covered: 215999 frames play, 216000 do not. A number must
    // fill its whole line and end in a line feed, so "4 " and an unterminated "4" fail. The
    // 20-digit count is reported as the largest 64-bit value, so it is capped instead of wrapping
    // into range.
    const std::vector<Case> cases = {
        {"1\n5\n2\nAB", nullptr, 1, 2},
        {"0\n1\n0\n", nullptr, 0, 0},
        {"7\n-3\n3\nABCDE", nullptr, 7, 3}, // bytes after the count are not played
        {"0\n1\n215999\n" + std::string(215999, 'x'), nullptr, 0, 215999},
        {"", "line 1 (the mode) is not a number"},
        {"abc\nxyz\n", "line 1 (the mode) is not a number"},
        {"2\n", "line 2 (the seed) is not a number"},
        {"2\n1\n4", "line 3 (the frame count) is not a number"}, // no line feed
        {"2\n1\n4 \n", "line 3 (the frame count) is not a number"},
        {"8\n1\n10\n", "mode 8 is not 0..7"},
        {"-1\n1\n10\n", "mode -1 is not 0..7"},
        {"1\n5\n-40\nAB", "frame count -40 is outside 0..215999"},
        {"0\n1\n216000\n", "frame count 216000 is outside 0..215999"},
        {"0\n1\n99999999999999999999\n", "frame count 9223372036854775807 is outside 0..215999"},
        {"0\n1\n3\nAB", "it holds 2 of its 3 recorded frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        game = GameState{};
        game.mode = 5;
        // A recognisable fill, so that bytes the reader did not touch can be told from loaded
        // ones.
        ReplayBuffer.fill(0x55);
        WriteText("case.rep", c.text);
        std::snprintf(game.replayPath, sizeof game.replayPath, "case.rep");
        ASSERT_EQ(ReadReplay(), c.problem == nullptr) << ReplayProblem();
        if (c.problem != nullptr) {
            EXPECT_STREQ(ReplayProblem(), c.problem);
            EXPECT_EQ(game.mode, 5);
            EXPECT_EQ(game.replayLength, 0u);
            continue;
        }
        EXPECT_EQ(game.mode, c.mode);
        EXPECT_EQ(game.replayLength, c.length);
        // The last line feed ends the header, as no accepted body here contains one. For
        // "1\n5\n2\nAB" it is at index 5, so the body starts at 6.
        const size_t header = c.text.rfind('\n') + 1;
        for (size_t i = header; i < c.text.size() && i - header < 8; ++i)
            EXPECT_EQ(ReplayBuffer[i - header], static_cast<uint8_t>(c.text[i]));
        // Bytes beyond the end of the file stay as they were.
        if (c.length < 1000) {
            // With "AB" loaded, index 2 must still hold 0x55. In the ABCDE case all five bytes are
            // loaded although the length is 3, so the first untouched index is 5.
            EXPECT_EQ(ReplayBuffer[c.text.size() - header], 0x55);
        }
    }
    std::snprintf(game.replayPath, sizeof game.replayPath, "missing.rep");
    EXPECT_FALSE(ReadReplay());
    EXPECT_STREQ(ReplayProblem(), "No such file or directory");
    std::filesystem::create_directories("folder.rep");
    std::snprintf(game.replayPath, sizeof game.replayPath, "folder.rep");
    EXPECT_FALSE(ReadReplay());
    EXPECT_STREQ(ReplayProblem(), "not a regular file");
    // A pipe would block the open: refused before it, as any path that is not a file.
    ASSERT_EQ(mkfifo("pipe.rep", 0600), 0);
    std::snprintf(game.replayPath, sizeof game.replayPath, "pipe.rep");
    EXPECT_FALSE(ReadReplay());
    EXPECT_STREQ(ReplayProblem(), "not a regular file");
}

TEST_F(Replay, AMissingReplayGivesTheOrdinaryTitleScreen) {
    game.replayPlayback = 1;
    std::snprintf(game.replayPath, sizeof game.replayPath, "nothing.rep");
    // The failed read clears the playback flag and leaves the title showing, so the flag has to be
    // set again before the second attempt.
    UpdateTitle();
    EXPECT_EQ(game.replayPlayback, 0);
    EXPECT_EQ(Scene, SceneId::Title);

    WriteText("good.rep", Header(7, 3, 5) + "\x01\x02\x03\x04\x05");
    std::snprintf(game.replayPath, sizeof game.replayPath, "good.rep");
    game.replayPlayback = 1;
    UpdateTitle();
    EXPECT_EQ(Scene, SceneId::StageIntro);
    EXPECT_EQ(game.mode, 7);
    EXPECT_EQ(game.stage, 1);
    EXPECT_EQ(game.area, 3);
    EXPECT_EQ(game.replayLength, 5u);
}

TEST_F(Replay, SaveFileRoundTripsInItsTextForm) {
    fs::create_directories("save");
    // The folder exists but the file does not, which counts as a failed read.
    EXPECT_FALSE(ReadSaveData());

    hiScore = 654321;
    game.progress = 4;
    WriteSaveData();
    EXPECT_EQ(ReadText("save/save.dat"), "654321\r\n4\r\n");
    EXPECT_FALSE(fs::exists("save/save.dat.tmp"));
    // Cleared so that the values checked next can only have come from the file.
    hiScore = 0;
    game.progress = 0;
    ASSERT_TRUE(ReadSaveData());
    EXPECT_EQ(hiScore, 654321);
    EXPECT_EQ(game.progress, 4);

    // Save parsing is lenient where replay headers are strict: a line with no leading number
    // counts as 0 and the next line is still read, so "x" then "7" gives 0 and 7. Trailing text is
    // ignored, as in "3 stages".
    struct Case {
        std::string text;
        int32_t hi, progress;
    };
    // Out of reach of any play: held at 0..999999 and 0..7.
    for (const Case& c :
         {Case{"500\r\n", 500, 0}, Case{"", 0, 0}, Case{"x\r\n7\r\n", 0, 7},
          Case{"12\r\n3 stages\r\n", 12, 3}, Case{"-5\r\n-2147483648\r\n", 0, 0},
          Case{"99999999999\r\n2147483647\r\n", 999999, 7}, Case{"1000000\r\n8\r\n", 999999, 7}}) {
        // -1 lies outside both permitted ranges, so a value the read failed to set would show.
        hiScore = game.progress = -1;
        WriteText("save/save.dat", c.text);
        ASSERT_TRUE(ReadSaveData());
        EXPECT_EQ(hiScore, c.hi) << c.text;
        EXPECT_EQ(game.progress, c.progress) << c.text;
    }
}

// Writing does not create the save folder, and the empty directory shows that no temporary file is
// left elsewhere in it.
TEST_F(Replay, WithoutASaveFolderNothingIsWritten) {
    hiScore = 10;
    WriteSaveData();
    EXPECT_FALSE(fs::exists("save"));
    EXPECT_TRUE(fs::is_empty("."));
}

} // namespace
