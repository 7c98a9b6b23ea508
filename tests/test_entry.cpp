// Display options, frame pacing arithmetic and the frame loop's own rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/actions.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/entry.h"
#include "shell/state_hash.h"
#include "support.h"

namespace fs = std::filesystem;
using testsupport::WriteText;

namespace {

// The case tables fill this by position, so the order of the fields must match the rows.
struct Expected {
    int32_t windowChoice;
    int32_t largeDisplay;
    bool windowed;
    double scale;
    int width, height, bits;
    bool doubleSize;
};

// EXPECT is used throughout so that one run reports all the fields that differ; the SCOPED_TRACE
// of the caller tells which case they belong to.
void ExpectSettings(const DisplaySettings& s, const Expected& e) {
    EXPECT_EQ(s.windowChoice, e.windowChoice);
    EXPECT_EQ(s.largeDisplay, e.largeDisplay);
    EXPECT_EQ(s.windowed, e.windowed);
    EXPECT_EQ(s.windowScale, e.scale);
    EXPECT_EQ(s.screenWidth, e.width);
    EXPECT_EQ(s.screenHeight, e.height);
    EXPECT_EQ(s.colourBits, e.bits);
    EXPECT_EQ(s.doubleSize, e.doubleSize);
}

TEST(DisplaySettings, FromTheTwoLines) {
    struct Case {
        const char* line1; // nullptr: the line is missing
        const char* line2;
        Expected expected;
    };
    // A missing line and an unreadable one differ: a missing first line means 1 and a window scale
    // of 2, while text without a number means 0 and a scale of 0. Numbers are kept even when out
    // of range, and any second value other than 0, such as 7 or -1, selects the large display.
    const Case cases[] = {
        {"1", "0", {1, 0, true, 2.0, 320, 240, 16, false}},
        {"2", "1", {2, 1, true, 4.0, 640, 480, 32, true}},
        {"3", "0", {3, 0, false, 0.0, 320, 240, 16, false}},
        {"0", "0", {0, 0, true, 0.0, 320, 240, 16, false}},
        {nullptr, nullptr, {1, 0, true, 2.0, 320, 240, 16, false}},
        {"2", nullptr, {2, 0, true, 4.0, 320, 240, 16, false}},
        {"window", "big", {0, 0, true, 0.0, 320, 240, 16, false}},
        {" 2 # four times", "7", {2, 7, true, 4.0, 640, 480, 32, true}},
        {"-1", "-1", {-1, -1, true, 0.0, 640, 480, 32, true}},
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so missing lines get a readable
        // label instead.
        SCOPED_TRACE(std::string(c.line1 ? c.line1 : "(none)") + " / " +
                     (c.line2 ? c.line2 : "(none)"));
        ExpectSettings(DisplaySettingsFromLines(c.line1, c.line2), c.expected);
    }
}

class EntryFolder : public testsupport::SaveFolderTest {
  protected:
    // The configuration is handed over before StartKit, and each test sets its scene after this
    // call. Without a shotPath no picture is requested, and shotPass is then ignored.
    void StartHeadless(const std::string& padScript, int64_t frames, const char* shotPath = nullptr,
                       int64_t shotPass = 0) {
        HeadlessConfig config = testsupport::PadConfig(padScript);
        config.frames = frames;
        if (shotPath != nullptr) {
            config.shotCount = 1;
            config.shotPass[0] = shotPass;
            config.shotPath[0] = shotPath;
        }
        ASSERT_TRUE(UseHeadless(config));
        ASSERT_EQ(StartKit(), 0);
    }
};

TEST_F(EntryFolder, OptionFileIsReadThroughTheLineReader) {
    struct Case {
        const char* content; // nullptr: no file
        Expected expected;
    };
    const Case cases[] = {
        {nullptr, {1, 0, true, 2.0, 320, 240, 16, false}},
        {"", {1, 0, true, 2.0, 320, 240, 16, false}},
        {"2\r\n1\r\n", {2, 1, true, 4.0, 640, 480, 32, true}},
        {"3\r\n", {3, 0, false, 0.0, 320, 240, 16, false}},
        {"0\r\n0", {0, 0, true, 0.0, 320, 240, 16, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        // The file of the previous case is removed first; this does nothing when there is none.
        fs::remove(dir / "option.ini");
        if (c.content != nullptr) WriteText(dir / "option.ini", c.content);
        ExpectSettings(ReadDisplaySettings(), c.expected);
    }
}

TEST_F(EntryFolder, SceneOutsideTheTableRunsNothingButFramesGoOn) {
    StartHeadless("", 3, "shot.png", 2);
    Scene = static_cast<SceneId>(20);
    // The hash is taken just before the loop, so any change to the hashed state during the three
    // passes would show up in the comparison.
    const uint64_t before = StateHash();
    RunMainLoop();
    EXPECT_EQ(KitPasses(), 3);
    EXPECT_EQ(static_cast<int>(Scene), 20);
    EXPECT_EQ(StateHash(), before);
    EXPECT_TRUE(fs::exists(dir / "shot.png")) << "the frame is still shown";
}

TEST_F(EntryFolder, QuitEndsTheLoopBeforeTheFrameIsShown) {
    // The picture is requested for pass 1, the very pass that quits, so its absence shows that the
    // loop stopped before showing the frame. Ten passes were allowed, and one was used.
    StartHeadless("", 10, "shot.png", 1);
    Scene = SceneId::Quit;
    RunMainLoop();
    EXPECT_EQ(KitPasses(), 1);
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
}

TEST_F(EntryFolder, EscapeEndsTheLoopBeforeAnySceneRuns) {
    StartHeadless("esc\n", 10, "shot.png", 1);
    Scene = SceneId::KeyConfig;
    RunMainLoop();
    EXPECT_EQ(KitPasses(), 1);
    EXPECT_EQ(input.keyUp, 0) << "KeyConfig must not have seen the pass";
    EXPECT_EQ(game.menuPhase, 0);
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
}

TEST_F(EntryFolder, KeyConfigIsDrivenByTheLoop) {
    // Eight keys, each pressed then released, then the pass that saves.
    StartHeadless("8\n0\n1\n0\n2\n0\n4\n0\n10\n0\n20\n0\n40\n0\n80\n0\n", 16);
    Scene = SceneId::KeyConfig;
    RunMainLoop();
    EXPECT_EQ(KitPasses(), 16);
    EXPECT_EQ(Scene, SceneId::Title);
    EXPECT_EQ(game.menuPhase, 0);
    EXPECT_EQ(input.keyUp, 0x08);
    EXPECT_EQ(input.keyPause, 0x80);
    EXPECT_TRUE(fs::exists(dir / "save" / "keycon.dat"));
}

} // namespace
