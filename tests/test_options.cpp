// option.ini: the display lines read as they always were, our own lines after them, and the
// window choices of the options screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/kit.h"
#include "shell/entry.h"
#include "shell/options.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

PlayerOptions Parse(const std::string& text, int* broken = nullptr) {
    PlayerOptions o{};
    const int n = ParseOptions(text.data(), text.size(), o);
    if (broken != nullptr) *broken = n;
    return o;
}

std::string Format(const PlayerOptions& o) {
    char text[4096];
    const size_t n = FormatOptions(o, text, sizeof text);
    return std::string(text, n);
}

class OptionFile : public testsupport::SaveFolderTest {};

// A file of only the two display lines means what it always meant, and so does the same file with
// our lines after them.
TEST_F(OptionFile, OldTwoLineFilesReadTheSameWithOrWithoutOurLines) {
    for (const char* old : {"", "2\r\n1\r\n", "3\r\n", "0\n0", " 1 big\r\n7x\r\n"}) {
        SCOPED_TRACE(old);
        testsupport::WriteText(dir / "option.ini", old);
        const DisplaySettings plain = ReadDisplaySettings();
        EXPECT_EQ(playerOptions.musicVolume, 10);
        EXPECT_EQ(playerOptions.effectsVolume, 10);
        EXPECT_TRUE(playerOptions.pauseOnFocusLoss);

        std::string lines = old;
        // Our lines begin on line 3: a file of fewer lines gets its missing ones written out.
        if (std::count(lines.begin(), lines.end(), '\n') < 2) lines = Format(playerOptions);
        testsupport::WriteText(dir / "option.ini", lines + "music=4\r\n");
        const DisplaySettings extended = ReadDisplaySettings();
        EXPECT_EQ(extended.windowChoice, plain.windowChoice);
        EXPECT_EQ(extended.largeDisplay, plain.largeDisplay);
        EXPECT_EQ(extended.windowed, plain.windowed);
        EXPECT_EQ(extended.windowScale, plain.windowScale);
        EXPECT_EQ(extended.screenWidth, plain.screenWidth);
        EXPECT_EQ(playerOptions.musicVolume, 4);
    }
}

TEST(Options, OurLinesRoundTripAndLinesOneAndTwoKeepTheirText) {
    const std::string text = "2 four times\r\n1\r\nmusic=3\r\neffects=0\r\nfocus-pause=0\r\n"
                             "window=960x720\r\nfuture=yes\r\n";
    int broken = 0;
    testing::internal::CaptureStderr();
    const PlayerOptions o = Parse(text, &broken);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(broken, 1) << "future=yes is not ours";
    EXPECT_STREQ(o.line1, "2 four times");
    EXPECT_STREQ(o.line2, "1");
    EXPECT_EQ(o.musicVolume, 3);
    EXPECT_EQ(o.effectsVolume, 0);
    EXPECT_FALSE(o.pauseOnFocusLoss);
    EXPECT_EQ(o.windowWidth, 960);
    EXPECT_EQ(o.windowHeight, 720);
    ASSERT_EQ(o.keptCount, 1);
    EXPECT_STREQ(o.kept[0], "future=yes");
    // Written again it is the same text, so it reads back the same.
    EXPECT_EQ(Format(o), text);

    // LF line ends and a missing second line: still lines 1 and 2.
    const PlayerOptions lf = Parse("0\n");
    EXPECT_TRUE(lf.hasLine1);
    EXPECT_FALSE(lf.hasLine2);
    EXPECT_EQ(Format(lf), "0\r\n0\r\nmusic=10\r\neffects=10\r\nfocus-pause=1\r\n");
}

TEST(Options, ABrokenLineGetsTheDefaultAndIsTold) {
    struct Case {
        const char* line;
        const char* told; // a word of the message
    };
    const Case cases[] = {
        {"music=eleven", "volume"}, {"music=11", "volume"},      {"effects=-1", "volume"},
        {"effects=", "volume"},     {"focus-pause=2", "0 or 1"}, {"window=960", "size"},
        {"window=0x720", "size"},   {"window=99999x5", "size"},  {"nonsense", "not a setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStderr();
        int broken = 0;
        const PlayerOptions o =
            Parse(std::string("1\r\n0\r\n") + c.line + "\r\nmusic=5\r\n", &broken);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(broken, 1);
        EXPECT_NE(err.find("option.ini line 3"), std::string::npos) << err;
        EXPECT_NE(err.find(c.told), std::string::npos) << err;
        // The line's setting is the default; the lines after it still count.
        EXPECT_EQ(o.effectsVolume, 10);
        EXPECT_TRUE(o.pauseOnFocusLoss);
        EXPECT_EQ(o.windowWidth, 0);
        EXPECT_EQ(o.musicVolume, 5);
    }
}

TEST(Options, WindowChoicesSetLineOneAsTheDesignReadsIt) {
    struct Case {
        int32_t choice;
        const char* line1;
        int32_t width; // remembered size, 0 for unchanged
    };
    const Case cases[] = {
        {1, "0", 320},
        {2, "1", 640},
        {3, "1", 960},
        {4, "2", 1280},
        {WindowChoiceFullScreen, "3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        PlayerOptions o = DefaultOptions();
        SetWindowChoiceOption(o, c.choice, ScreenWidth, ScreenHeight);
        EXPECT_STREQ(o.line1, c.line1);
        EXPECT_EQ(o.windowWidth, c.width);
        EXPECT_EQ(WindowChoiceOf(o, ScreenWidth), c.choice);
        const DisplaySettings s = DisplaySettingsFromLines(o.line1, nullptr);
        EXPECT_EQ(s.windowed, c.choice != WindowChoiceFullScreen);
    }
    // Without a remembered size line 1 alone says it; a hand-resized window counts its steps.
    EXPECT_EQ(WindowChoiceOf(Parse("2\r\n"), ScreenWidth), 4);
    EXPECT_EQ(WindowChoiceOf(Parse(""), ScreenWidth), 2);
    EXPECT_EQ(WindowChoiceOf(Parse("1\r\n0\r\nwindow=700x500\r\n"), ScreenWidth), 2);

    PlayerOptions o = Parse("2\r\n");
    SetDoubledDisplayOption(o, true);
    EXPECT_STREQ(o.line1, "2");
    EXPECT_STREQ(o.line2, "1");
    EXPECT_TRUE(DoubledDisplayOption(o));
}

// Saving goes through the atomic writer; a folder that cannot be written is told.
TEST_F(OptionFile, WritingReplacesTheFileWholeAndAFailureIsTold) {
    testsupport::WriteText(dir / "option.ini", "1\r\n1\r\n");
    ReadOptionsFile();
    playerOptions.effectsVolume = 6;
    ASSERT_TRUE(WriteOptionsFile());
    EXPECT_EQ(testsupport::ReadText(dir / "option.ini"),
              "1\r\n1\r\nmusic=10\r\neffects=6\r\nfocus-pause=1\r\n");

    fs::remove(dir / "option.ini");
    fs::create_directory(dir / "option.ini"); // cannot be replaced by a file
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteOptionsFile());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not save"), std::string::npos) << err;
}

// The window as it was closed: its size comes back next time, full screen as line 1 says it;
// closing as it opened writes nothing.
TEST(Options, TheWindowAsItWasClosedIsKept) {
    struct Case {
        const char* file;
        int width, height;
        bool full;
        bool changed;
        const char* line1;
        int32_t keptWidth;
    };
    const Case cases[] = {
        {"1\r\n0\r\nwindow=640x480\r\n", 640, 480, false, false, "1", 640},
        {"1\r\n0\r\n", 960, 720, false, true, "1", 960},      // resized by hand
        {"2 big\r\n", 1280, 960, false, true, "2 big", 1280}, // line 1 keeps its text
        {"1\r\n0\r\nwindow=960x720\r\n", 1920, 1080, true, true, "3", 960},
        {"3\r\n0\r\nwindow=960x720\r\n", 1920, 1080, true, false, "3", 960},
        {"3\r\n0\r\n", 700, 500, false, true, "1", 700}, // left full screen by hand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PlayerOptions o = Parse(c.file);
        EXPECT_EQ(TakeWindowState(o, c.width, c.height, c.full), c.changed);
        EXPECT_STREQ(o.line1, c.line1);
        EXPECT_EQ(o.windowWidth, c.keptWidth);
        const DisplaySettings s = DisplaySettingsFromLines(o.line1, o.line2);
        EXPECT_EQ(s.windowed, !c.full);
    }
}

} // namespace
