// Action mapping, replay capture and the key configuration (file and prompts).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "support.h"

namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::WriteText;

namespace {

const char* const DefaultKeyFile = "8\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n";

// Masks in the file's order: Up, Down, Left, Right, Attack, Jump, Shoot, Pause.
std::array<int32_t, 8> MasksInFileOrder() {
    return {input.keyUp,     input.keyDown, input.keyLeft,  input.keyRight,
            input.keyAttack, input.keyJump, input.keyShoot, input.keyPause};
}

// Each test runs in its own folder with a save folder: the game reads relative paths.
class InputTest : public testsupport::SaveFolderTest {
  protected:
    // Headless kit whose pad reads the script, one line per loop pass.
    void StartWithPad(const std::string& script, bool raster = false) {
        HeadlessConfig config = testsupport::PadConfig(script);
        config.noRaster = !raster;
        ASSERT_TRUE(UseHeadless(config));
        ASSERT_EQ(StartKit(), 0);
    }
    static void NextPass() { ProcessWindowMessages(); }
};

TEST_F(InputTest, KeyConfigFileIsReadOrReplacedByDefaults) {
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
        std::array<int32_t, 8> masks;
        const char* fileAfter;
    };
    const std::string custom = "8\r\n1\r\n2\r\n4\r\n32\r\n16\r\n64\r\n1024\r\n";
    const Case cases[] = {
        {"missing file", nullptr, {8, 1, 2, 4, 16, 32, 64, 128}, DefaultKeyFile},
        {"three lines", "1\r\n2\r\n3\r\n", {8, 1, 2, 4, 16, 32, 64, 128}, DefaultKeyFile},
        {"empty file", "", {8, 1, 2, 4, 16, 32, 64, 128}, DefaultKeyFile},
        // Attack comes before Jump in the file.
        {"custom", custom.c_str(), {8, 1, 2, 4, 32, 16, 64, 1024}, custom.c_str()},
        // A line that is not a number gives no key: that action gets its default back.
        {"not a number",
         "up\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n",
         {8, 1, 2, 4, 16, 32, 64, 128},
         DefaultKeyFile},
        {"eight zeros",
         "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n",
         {8, 1, 2, 4, 16, 32, 64, 128},
         DefaultKeyFile},
        // Only bits no key or button sets (above joypad Start, the sign bit): no key either.
        {"unreachable bits",
         "536870912\r\n1\r\n-2147483648\r\n4\r\n16\r\n32\r\n64\r\n1024\r\n",
         {8, 1, 2, 4, 16, 32, 64, 1024},
         "8\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n1024\r\n"},
        // Any reachable bit keeps the mask as it is, joypad Start and all bits included.
        {"reachable masks kept",
         "268435456\r\n-1\r\n2\r\n4\r\n134217728\r\n32\r\n64\r\n128\r\n",
         {268435456, -1, 2, 4, 134217728, 32, 64, 128},
         "268435456\r\n-1\r\n2\r\n4\r\n134217728\r\n32\r\n64\r\n128\r\n"},
        {"digits then text, ninth line",
         "12ab\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n7\r\n",
         {12, 1, 2, 4, 16, 32, 64, 128},
         "12ab\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n7\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "save" / "keycon.dat");
        if (c.content != nullptr) WriteText(dir / "save" / "keycon.dat", c.content);
        input = InputState{};
        ReadKeyConfig();
        EXPECT_EQ(MasksInFileOrder(), c.masks);
        EXPECT_EQ(ReadText(dir / "save" / "keycon.dat"), c.fileAfter);
    }
}

TEST_F(InputTest, AKeylessActionIsResetAndThePlayerTold) {
    WriteText(dir / "save" / "keycon.dat", "8\r\n0\r\n2\r\n4\r\n0\r\n32\r\n64\r\n128\r\n");
    testing::internal::CaptureStderr();
    ReadKeyConfig();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("save/keycon.dat gave no key to DOWN, ATTACK; the keys were reset"),
              std::string::npos)
        << said;
    // A complete file is read without a word.
    testing::internal::CaptureStderr();
    ReadKeyConfig();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadText(dir / "save" / "keycon.dat"), DefaultKeyFile);
}

TEST_F(InputTest, WithoutSaveFolderDefaultsStayInMemoryOnly) {
    fs::remove_all(dir / "save");
    ReadKeyConfig();
    EXPECT_EQ(MasksInFileOrder(), (std::array<int32_t, 8>{8, 1, 2, 4, 16, 32, 64, 128}));
    EXPECT_FALSE(fs::exists(dir / "save"));
    EXPECT_TRUE(fs::is_empty(dir)) << "no temporary file may be left behind";
}

// Each pass: the pad bits, the step asked, the answer expected.
TEST_F(InputTest, KeyConfigTakesOnlyNewlyPressedKeysAndSavesAfterTheEighth) {
    StartWithPad("0\n400\n400\n401\n0\n6\n10\n20\n0\n20\n40\n80\n0\n20\n");
    struct Pass {
        int step;
        int result;
    };
    const Pass passes[] = {
        {0, 0},                         // nothing pressed
        {0, 1},                         // Q for UP
        {1, 0},                         // Q still held: not taken for DOWN
        {1, 1},                         // Down arrow pressed while Q is held: DOWN = 0x01 only
        {2, 0}, {2, 1},                 // Left and Right in the same frame: LEFT = both
        {3, 1}, {4, 1}, {5, 0}, {5, 1}, // JUMP on the same key as ATTACK
        {6, 1}, {7, 1}, {8, 2},         // saved
    };
    for (const Pass& p : passes) {
        NextPass();
        SCOPED_TRACE("pass " + std::to_string(KitPasses()));
        EXPECT_EQ(KeyConfigStep(p.step), p.result);
    }
    EXPECT_EQ(MasksInFileOrder(),
              (std::array<int32_t, 8>{0x400, 0x01, 0x06, 0x10, 0x20, 0x20, 0x40, 0x80}));
    EXPECT_EQ(ReadText(dir / "save" / "keycon.dat"),
              "1024\r\n1\r\n6\r\n16\r\n32\r\n32\r\n64\r\n128\r\n");

    // The shared key does both.
    NextPass();
    MapInput();
    EXPECT_EQ(input.held, ActionAttack | ActionJump);

    // The saved masks come back at the next start.
    input = InputState{};
    ReadKeyConfig();
    EXPECT_EQ(MasksInFileOrder(),
              (std::array<int32_t, 8>{0x400, 0x01, 0x06, 0x10, 0x20, 0x20, 0x40, 0x80}));
}

TEST_F(InputTest, StepsOutsideThePromptsDoNothing) {
    StartWithPad("10\n10\n");
    NextPass();
    ReadKeyConfig();
    const auto before = MasksInFileOrder();
    fs::remove(dir / "save" / "keycon.dat");
    EXPECT_EQ(KeyConfigStep(9), 0);
    NextPass();
    EXPECT_EQ(KeyConfigStep(-1), 0);
    EXPECT_EQ(MasksInFileOrder(), before);
    EXPECT_FALSE(fs::exists(dir / "save" / "keycon.dat"));
}

TEST_F(InputTest, PromptIsDrawnCentredAtRow120InMagenta) {
    StartWithPad("0\n0\n", true);
    NextPass();
    ClearScreen();
    ASSERT_EQ(KeyConfigStep(0), 0);
    const uint32_t* pixels = FramePixels();
    int minX = ScreenWidth, maxX = -1, minY = ScreenHeight, maxY = -1;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (pixels[y * ScreenWidth + x] != 0xFF00FFu) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    ASSERT_GE(maxX, 0) << "no prompt drawn";
    EXPECT_GE(minY, 120);
    EXPECT_LT(maxY, 120 + 16);
    EXPECT_NEAR((minX + maxX) / 2.0, 160.0, 3.0);

    NextPass();
    ClearScreen();
    KeyConfigStep(8);
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) ASSERT_EQ(FramePixels()[i], 0u);
}

TEST_F(InputTest, MapInputHoldsAnActionWhenAnyBitOfItsMaskIsHeld) {
    StartWithPad("400\n400\n18\n0\n");
    ReadKeyConfig();
    input.keyUp = 0x08 | 0x400; // arrow up or W
    struct Pass {
        int32_t held;
        int32_t pressed;
    };
    const Pass passes[] = {
        {ActionUp, ActionUp},
        {ActionUp, 0},
        {ActionUp | ActionAttack, ActionAttack},
        {0, 0},
    };
    for (const Pass& p : passes) {
        NextPass();
        SCOPED_TRACE("pass " + std::to_string(KitPasses()));
        MapInput();
        EXPECT_EQ(input.held, p.held);
        EXPECT_EQ(input.pressed, p.pressed);
        EXPECT_EQ(input.previous, p.held);
    }
}

TEST_F(InputTest, PlaybackTakesTheRecordedByteAndOnlyTheLivePauseKey) {
    // Live: Left and Z; then button 4 (Pause) as well; then Left alone.
    StartWithPad("12\n92\n2\n92\n");
    ReadKeyConfig();
    ReplayBuffer[3] = 0x15;
    ReplayBuffer[4] = 0xFF;

    NextPass();
    CaptureInput(1, 3);
    EXPECT_EQ(input.held, 0x15);
    EXPECT_EQ(input.pressed, 0x15);

    NextPass();
    CaptureInput(1, 3);
    EXPECT_EQ(input.held, 0x15 | ActionPause);
    EXPECT_EQ(input.pressed, ActionPause);

    NextPass();
    CaptureInput(1, 4); // the whole byte, bit 7 included
    EXPECT_EQ(input.held, 0xFF);

    NextPass();
    CaptureInput(1, ReplayCapacity + 5); // past the buffer: nothing recorded, Pause still live
    EXPECT_EQ(input.held, ActionPause);

    // Not in playback: the live pad through the masks.
    CaptureInput(0, 3);
    EXPECT_EQ(input.held, ActionLeft | ActionAttack | ActionPause);
}

TEST_F(InputTest, AJoypadsStartPausesWhateverTheKeysSay) {
    // Start alone; Start with Z; nothing. Pause itself is mapped to S only.
    StartWithPad("10000000\n10000010\n0\n10000000\n");
    ReadKeyConfig();
    input.keyPause = 0x100;
    NextPass();
    MapInput();
    EXPECT_EQ(input.held, ActionPause);
    NextPass();
    MapInput();
    EXPECT_EQ(input.held, ActionPause | ActionAttack);
    NextPass();
    MapInput();
    EXPECT_EQ(input.held, 0);
    // In playback it is live input, like the Pause key.
    ReplayBuffer[0] = ActionRight;
    NextPass();
    CaptureInput(1, 0);
    EXPECT_EQ(input.held, ActionRight | ActionPause);
}

} // namespace
