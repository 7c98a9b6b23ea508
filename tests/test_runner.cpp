// The command line, the state hash, and whole headless runs of the built program in a copy of a
// minimal game folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "effects/bolts.h"
#include "effects/explosions.h"
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/actions.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/menus.h"
#include "shell/replay.h"
#include "shell/runner.h"
#include "shell/scenes.h"
#include "shell/state_hash.h"
#include "support.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/map.h"

namespace fs = std::filesystem;
using testsupport::Field;
using testsupport::ProgramRun;
using testsupport::ReadLines;
using testsupport::ReadText;
using testsupport::WriteText;

namespace {

// Splits on newline alone: "a\nb\n" gives two lines, since a final newline starts no empty third
// one, and a carriage return would stay at the end of its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- Command line ----

struct Args {
    // Owns the text that argv points into. Adding a word after the constructor could move the
    // strings and leave those pointers dangling.
    std::vector<std::string> words;
    std::vector<char*> argv;
    // Builds the argument vector as main would get it: the program name first, then the words,
    // then a null pointer. The pointers are taken in a second loop, after the last word is in,
    // because a growing vector moves its strings.
    explicit Args(const std::vector<const char*>& list) {
        words.emplace_back("grandulo");
        for (const char* w : list) words.emplace_back(w);
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    // Counts the program name but not the closing null: {"--headless"} gives 2, while argv holds
    // three pointers.
    int argc() const { return static_cast<int>(words.size()); }
};

CommandLine Parse(Args& args, RunnerOptions& options) {
    return ParseCommandLine(args.argc(), args.argv.data(), options);
}

TEST(CommandLine, BadFlagsAreRefused) {
    // Each list breaks one rule. 2147483648 is one more than the largest 32-bit int, and the next
    // test shows 2147483647 being accepted. Shot passes count from 1, so "0:a.png" is refused, and
    // "3:" has a pass but no file name.
    const std::vector<std::vector<const char*>> cases = {
        {"--headless", "--bogus"},
        {"--headless", "--frames"},
        {"--headless", "--frames", "ten"},
        {"--headless", "--frames", "-1"},
        {"--headless", "--frames", "10x"},
        {"--headless", "--clock", "2147483648"},
        {"--headless", "--shot", "a.png"},
        {"--headless", "--shot", "0:a.png"},
        {"--headless", "--shot", "3:"},
        {"--headless", "--trace"},
        {"--headless", "a.rep", "b.rep"},
        {"--headless", "notes.txt"},
        {"--frames", "10"}, // runner flags need --headless
        {"-x"},
        {"12.rep", "13.rep"}, // the desktop game plays one replay
        {"a.txt", "b.rep"},
        {"--verbose", "12.rep", "13.rep"},
        {"--verbose", "--frames", "10"},
    };
    for (const auto& list : cases) {
        Args args(list);
        // Joins the words so that a failure in the loop shows which command line it came from.
        std::string shown;
        for (const std::string& w : args.words) shown += w + " ";
        SCOPED_TRACE(shown);
        RunnerOptions options;
        EXPECT_EQ(Parse(args, options), CommandLine::BadFlag);
    }
}

// Gives every runner option in one command line and looks for each in the parsed result. The two
// shots must keep the order they were given in.
TEST(CommandLine, HeadlessOptionsReachTheKitConfiguration) {
    Args args({"--headless", "--frames", "300", "--pad", "p.txt", "--shot", "10:/tmp/a.png",
               "--shot", "20:b.png", "--trace", "t.jsonl", "--clock", "2147483647", "--no-raster",
               "12.rep"});
    RunnerOptions options;
    ASSERT_EQ(Parse(args, options), CommandLine::Run);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.kit.frames, 300);
    EXPECT_STREQ(options.kit.padPath, "p.txt");
    // An assertion that stops the test, since the lines below read shot entries 0 and 1.
    ASSERT_EQ(options.kit.shotCount, 2);
    EXPECT_EQ(options.kit.shotPass[0], 10);
    EXPECT_STREQ(options.kit.shotPath[0], "/tmp/a.png");
    EXPECT_EQ(options.kit.shotPass[1], 20);
    EXPECT_STREQ(options.kit.shotPath[1], "b.png");
    EXPECT_STREQ(options.tracePath, "t.jsonl");
    EXPECT_EQ(options.kit.clockStart, 2147483647);
    EXPECT_TRUE(options.kit.noRaster);
    EXPECT_STREQ(options.replayPath, "12.rep");

    EXPECT_FALSE(options.verbose);

    // Parsed into the same options object as above, so these defaults also show that a parse
    // starts afresh: the 300 frames, the clock and the replay of the first command line must not
    // survive into the second.
    Args plain({"--headless"});
    ASSERT_EQ(Parse(plain, options), CommandLine::Run);
    EXPECT_EQ(options.kit.frames, 1000000);
    EXPECT_EQ(options.kit.clockStart, 0);
    EXPECT_EQ(options.replayPath, nullptr);
}

TEST(CommandLine, DesktopTakesOnlyAFirstArgumentContainingDotRep) {
    struct Case {
        std::vector<const char*> words;
        const char* replay;
        bool verbose;
    };
    // The rule is a plain search for ".rep". "replay.txt" has no dot before its "rep", so the game
    // starts without a replay instead of refusing the word, whereas "notes.txt" after --headless
    // is a bad flag.
    const Case cases[] = {
        {{"12.rep"}, "12.rep", false},
        {{"replay.txt"}, nullptr, false},
        {{"old.rep.d/notes"}, "old.rep.d/notes", false}, // a substring test
        {{}, nullptr, false},
        // --verbose is no argument: the replay is still the first one.
        {{"--verbose", "12.rep"}, "12.rep", true},
        {{"12.rep", "--verbose"}, "12.rep", true},
        {{"--verbose"}, nullptr, true},
    };
    for (const Case& c : cases) {
        Args args(c.words);
        RunnerOptions options;
        ASSERT_EQ(Parse(args, options), CommandLine::Run);
        EXPECT_FALSE(options.headless);
        EXPECT_EQ(options.verbose, c.verbose);
        // A null pointer here means that no replay was asked for. It needs a pointer comparison,
        // while the other branch compares the text.
        if (c.replay == nullptr) {
            EXPECT_EQ(options.replayPath, nullptr);
        } else {
            EXPECT_STREQ(options.replayPath, c.replay);
        }
    }
}

// ---- State hash ----

// Every field zero, whatever the padding bytes hold.
void ZeroFields(Body& b) {
    // Sets the fields one by one instead of clearing the memory, so that whatever the caller put
    // in the padding stays there. A field added to Body and to the hash has to be added here too,
    // or the padding test below will see its old bytes.
    b.x = b.y = b.vy = b.param = b.dx = b.dy = 0.0f;
    b.kind = b.life = b.dir = b.phase = b.guard = b.animCounter = b.noHarm = b.blink = 0;
    b.frame = b.mapCol = b.mapRow = b.age = b.delay = b.aux = 0;
    b.inUse = b.fromMap = 0;
    b.owner = NoBody;
}

TEST(StateHash, EveryTableChangesTheHashAndResetIsStable) {
    ResetAllGameState();
    // The hash that the whole test compares with. The second reset checks that it can be
    // reproduced before anything is built on it.
    const uint64_t reset = StateHash();
    ResetAllGameState();
    ASSERT_EQ(StateHash(), reset);

    // One small change to one piece of the game state. The lambdas capture nothing because the
    // state they touch is global.
    struct Change {
        const char* table;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"game.lives", [] { game.lives = 3; }},
        {"game.areaFrames", [] { game.areaFrames = 1; }},
        {"game.clocksStopped", [] { game.clocksStopped = 1; }},
        {"game.progress", [] { game.progress = 7; }},
        {"Scene", [] { Scene = SceneId::Play; }},
        {"score", [] { score = 10; }},
        {"hiScore", [] { hiScore = 10; }},
        {"shakeTimer", [] { shakeTimer = 1; }},
        {"fadeLevel", [] { fadeLevel = 255; }},
        {"input.pressed", [] { input.pressed = 1; }},
        {"ReplayBuffer",
         [] {
             // The recorded length has to be raised first, because buffer bytes past it are not
             // hashed. That alone changes the hash, so the check in the loop would pass even if
             // the buffer were ignored; hence a second hash is taken here, between the two
             // changes.
             game.replayFrame = 1;
             const uint64_t before = StateHash();
             ReplayBuffer[0] = 2;
             ASSERT_NE(StateHash(), before);
         }},
        {"player.x", [] { player.x = 1.5f; }},
        {"player.platform", [] { player.platform = RefTo(&mapObjects[3]); }},
        {"attackSlots", [] { attackSlots[5].angle = 0.25f; }},
        {"enemies", [] { enemies[49].fromMap = 1; }},
        {"bolts.owner", [] { bolts[0].owner = RefTo(&enemies[0]); }},
        {"mapObjects", [] { mapObjects[1].dy = -1.0f; }},
        {"fixedObjects", [] { fixedObjects[4].inUse = 1; }},
        {"explosions.burst", [] { explosions[49].burst = 2; }},
        {"explosions.owner", [] { explosions[0].owner = RefTo(&enemies[1]); }},
        {"tileMap.width", [] { tileMap.width = 5; }},
        {"tileMap.tiles",
         [] {
             // As with the replay buffer, the width changes the hash by itself, so the tile gets
             // its own comparison. With a width of 5, column 4 is the last one that counts, which
             // makes this a test of the far edge.
             tileMap.width = 5;
             const uint64_t before = StateHash();
             tileMap.tiles[14][4] = 100;
             ASSERT_NE(StateHash(), before);
         }},
        {"tileMap.objects",
         [] {
             // The object layer is compared separately from the tiles, again with the width
             // already set, so that only the object byte can make the difference.
             tileMap.width = 5;
             const uint64_t before = StateHash();
             tileMap.objects[0][0] = 255;
             ASSERT_NE(StateHash(), before);
         }},
        {"tileMap.backgroundIndex", [] { tileMap.backgroundIndex = 2; }},
        {"camera.camX", [] { camera.camX = 16; }},
        {"camera.camY", [] { camera.camY = 1; }},
        {"lastSpawnColumn", [] { lastSpawnColumn = 3; }},
        {"conveyorDrift", [] { conveyorDrift = 1; }},
        {"portraitNo", [] { portraitNo = 4; }},
        {"portraitTimer", [] { portraitTimer = 60; }},
        {"lifeGaugeDelay", [] { lifeGaugeDelay = 1; }},
        {"shownBossGauge", [] { shownBossGauge = 1; }},
        {"bossGaugeDelay", [] { bossGaugeDelay = 1; }},
        {"shakeOffset", [] { shakeOffset = -0.5f; }},
        {"input.lastRecorded", [] { input.lastRecorded = ActionJump; }},
        {"game.clearWait", [] { game.clearWait = 60; }},
        {"explosions.ownerKind", [] { explosions[3].ownerKind = 25; }},
        {"generator", [] { Random(10); }},
    };
    // Each change is made alone on a reset state. Hashing again after the second reset proves that
    // ResetAllGameState restores that same table; state that was hashed but not reset would show
    // up here under its name.
    for (const Change& c : changes) {
        SCOPED_TRACE(c.table);
        ResetAllGameState();
        c.apply();
        EXPECT_NE(StateHash(), reset);
        ResetAllGameState();
        EXPECT_EQ(StateHash(), reset);
    }
    // The tables are globals shared by the tests of this process, so the last change must not be
    // left for the next test.
    ResetAllGameState();
}

// The hash is the game's: where the replay file lies and which keys the player has set are not
// part of it.
TEST(StateHash, TheReplaysNameAndTheKeysDoNotCount) {
    ResetAllGameState();
    const uint64_t reset = StateHash();
    // Path and key settings are set together and the hash must not move. The input state itself is
    // different: the test above requires input.pressed and input.lastRecorded to count.
    std::strcpy(game.replayPath, "somewhere/else/1.rep");
    input.keyUp = 0x100;
    input.keyDown = 0x200;
    input.keyLeft = 0x400;
    input.keyRight = 0x800;
    input.keyJump = 0x1000;
    input.keyAttack = 0x2000;
    input.keyShoot = 0x4000;
    input.keyPause = 0x8000;
    EXPECT_EQ(StateHash(), reset);
    ResetAllGameState();
}

TEST(StateHash, PaddingUnusedBytesAndAddressesDoNotCount) {
    ResetAllGameState();
    const uint64_t reset = StateHash();

    // Fills the whole object, padding included, with a non-zero pattern and then writes the named
    // fields back to zero. A hash taken over the raw bytes of the struct would now differ from the
    // reset one.
    std::memset(&player, 0xAB, sizeof player);
    ZeroFields(player);
    EXPECT_EQ(StateHash(), reset);

    // Bytes of the replay path after its end, of the buffer past the recorded frames, and of
    // the map past its width.
    ResetAllGameState();
    // None of these three bytes lies within a length that counts after a reset. The same
    // ReplayBuffer[0] does change the hash in the test above, once replayFrame is 1.
    game.replayPath[10] = 'x';
    ReplayBuffer[0] = 1;
    tileMap.tiles[0][0] = 7;
    EXPECT_EQ(StateHash(), reset);

    // Which slot a reference names counts; null and pool differ.
    ResetAllGameState();
    // References are told apart by pool and slot number. An address could not be used, as it may
    // differ from one run of the program to the next while the hash has to stay the same.
    player.platform = RefTo(&mapObjects[3]);
    const uint64_t onThree = StateHash();
    player.platform = RefTo(&mapObjects[4]);
    EXPECT_NE(StateHash(), onThree);
    // The slot number is again 3, but in another pool, so a hash of the number alone would fail
    // here.
    player.platform = RefTo(&bolts[3]);
    EXPECT_NE(StateHash(), onThree);
    ResetAllGameState();
}

// ---- The built program ----

class RunnerProgram : public ::testing::Test {
  protected:
    // A private copy of the game folder for the current test. The runs write saves, shots and
    // traces into it, so the fixture in the source tree stays as it is.
    fs::path dir;

    void SetUp() override {
        // The process id and the test's name keep apart tests that run at the same time in
        // separate processes.
        dir = fs::temp_directory_path() /
              ("grandulo_runner_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left. Without it the
        // copy below would fail on files that already exist, since it is not told to overwrite
        // them.
        fs::remove_all(dir);
        fs::copy(fs::path(GRANDULO_SOURCE_DIR) / "tests/fixtures/runner/game", dir,
                 fs::copy_options::recursive);
        // Makes sure these folders exist even if the fixture lacks them; one that was copied
        // already is left alone.
        for (const char* folder : {"media", "sound", "music", "save"}) {
            fs::create_directories(dir / folder);
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with the test's folder as its game folder. The arguments pass through a
    // shell, so a file name with spaces needs its own quotes.
    ProgramRun Start(const std::string& arguments) {
        return testsupport::RunProgram(dir, arguments);
    }
    // A replay of `frames` recorded frames, every one holding `bits`.
    void WriteReplay(const char* name, int frames, uint8_t bits) {
        // Three header lines, mode 0, seed 7 and the frame count, then one byte for each frame.
        // With 30 frames the header is "0\n7\n30\n", 7 bytes, and the file is 37 bytes long.
        std::string text = "0\n7\n" + std::to_string(frames) + "\n";
        text.append(static_cast<size_t>(frames), static_cast<char>(bits));
        WriteText(dir / name, text);
    }
};

// The exit statuses used throughout these tests: 0 for a run that finished, 1 for a replay or game
// table that cannot be loaded, and 2 for a bad command line, an unreadable pad script or an output
// file that cannot be written.
TEST_F(RunnerProgram, BadFlagsExitWithStatus2AndUsage) {
    for (const char* arguments :
         {"--headless --bogus", "--headless --frames", "--frames 5", "--headless --shot 0:x.png"}) {
        SCOPED_TRACE(arguments);
        ProgramRun run = Start(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage: grandulo"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // A pad script that cannot be read is a bad command line too.
    ProgramRun run = Start("--headless --pad missing.txt --frames 5");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
}

// The version must match to the last character, newline included. The help text is only required
// to mention --headless, so its wording can change freely.
TEST_F(RunnerProgram, HelpAndVersionInBothModes) {
    for (const char* arguments : {"--version", "--headless --version", "-v", "--headless -v"}) {
        ProgramRun run = Start(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, std::string("grandulo ") + GRANDULO_VERSION + "\n");
    }
    for (const char* arguments : {"--help", "--headless --help", "-h", "--headless -h"}) {
        ProgramRun run = Start(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("--headless"), std::string::npos);
    }
}

TEST_F(RunnerProgram, HeadlessRunPrintsTheSummaryAndWritesTheShot) {
    // The second shot falls on the last pass of the run, which must still be drawn and saved
    // before the program ends.
    ProgramRun run = Start("--headless --frames 100 --shot 10:shot.png --shot 100:last.png");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Standard output holds the summary and nothing else, so a script can read it as a single
    // line.
    ASSERT_EQ(lines.size(), 1u) << run.out;
    const std::string& summary = lines[0];
    EXPECT_EQ(Field(summary, "passes"), "100");
    EXPECT_EQ(Field(summary, "playFrames"), "0");
    EXPECT_EQ(Field(summary, "scene"), "0");
    EXPECT_EQ(Field(summary, "progress"), "0");
    EXPECT_EQ(Field(summary, "hiScore"), "0");
    // The values of these keys are left open; only their presence is checked.
    for (const char* key :
         {"mode", "stage", "area", "lives", "score", "continues", "x", "y", "life", "state"}) {
        EXPECT_EQ(Field(summary, key).find("<missing"), std::string::npos) << key;
    }
    // The field keeps its quotes: 16 hex digits and two quotes make 18 characters. Searching from
    // index 1 for the first character that is not a lower-case hex digit must therefore stop at
    // index 17, the closing quote.
    const std::string hash = Field(summary, "stateHash");
    ASSERT_EQ(hash.size(), 18u) << hash;
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef", 1), 17u) << hash;

    for (const char* name : {"shot.png", "last.png"}) {
        const std::string png = ReadText(dir / name);
        // A PNG file begins with an 8-byte signature, then the first chunk's 4-byte length and
        // 4-byte type, then width and height of 4 bytes each: 24 bytes in all, with the width at
        // 16 and the height at 20.
        ASSERT_GE(png.size(), 24u) << name;
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        // PNG numbers are big-endian. The casts stop a char of 0x80 or more from being
        // sign-extended into the higher bytes. A width of 320 is stored as 00 00 01 40, which
        // gives 256 + 64.
        auto be32 = [&](size_t at) {
            return (static_cast<uint8_t>(png[at]) << 24) |
                   (static_cast<uint8_t>(png[at + 1]) << 16) |
                   (static_cast<uint8_t>(png[at + 2]) << 8) | static_cast<uint8_t>(png[at + 3]);
        };
        EXPECT_EQ(be32(16), 320);
        EXPECT_EQ(be32(20), 240);
    }
    // The first run creates the key file with its defaults and the save file.
    EXPECT_EQ(ReadText(dir / "save/keycon.dat"), "8\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n");
    EXPECT_TRUE(fs::exists(dir / "save/save.dat"));

    // The same run again gives the same state; another clock seeds another generator.
    ProgramRun again = Start("--headless --frames 100");
    EXPECT_EQ(Field(Lines(again.out).at(0), "stateHash"), hash);
    ProgramRun otherClock = Start("--headless --frames 100 --clock 5000");
    EXPECT_NE(Field(Lines(otherClock.out).at(0), "stateHash"), hash);
}

// --verbose says on standard error how frames are shown and when the first one was; the run
// and its summary are the same.
TEST_F(RunnerProgram, VerboseSaysHowFramesAreShownAndChangesNothingElse) {
    ProgramRun quiet = Start("--headless --frames 50");
    ProgramRun run = Start("--headless --verbose --frames 50");
    ASSERT_EQ(run.status, 0) << run.err;
    // Compares all of standard output, state hash included, so the extra messages may go to
    // standard error only.
    EXPECT_EQ(run.out, quiet.out);
    EXPECT_NE(run.err.find("headless: no window"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("first frame shown"), std::string::npos) << run.err;
    EXPECT_EQ(quiet.err.find("first frame shown"), std::string::npos) << quiet.err;
}

TEST_F(RunnerProgram, ReplayIsTracedFrameByFrameUntilItEnds) {
    WriteReplay("1.rep", 30, 0x02);
    ProgramRun run = Start("--headless --frames 1000 --trace trace.jsonl 1.rep");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string summary = Lines(run.out).at(0);
    EXPECT_EQ(Field(summary, "scene"), "13");
    EXPECT_EQ(Field(summary, "playFrames"), "31");
    EXPECT_EQ(Field(summary, "mode"), "0");

    const std::vector<std::string> trace = Lines(ReadText(dir / "trace.jsonl"));
    ASSERT_EQ(trace.size(), 31u);
    // The keys in the order in which each trace line must write them; a new trace field does not
    // break this test, but moving one of these does.
    const char* const keys[] = {"frame",     "scene",        "stage",       "area",   "x",
                                "y",         "vy",           "state",       "facing", "life",
                                "hurtTimer", "safeTimer",    "attackTimer", "camX",   "score",
                                "lives",     "specialShots", "enemies",     "bolts",  "bossLife",
                                "bossX",     "bossY",        "areaFrames"};
    for (size_t i = 0; i < trace.size(); ++i) {
        SCOPED_TRACE(trace[i]);
        const std::string& line = trace[i];
        ASSERT_EQ(line.front(), '{');
        ASSERT_EQ(line.back(), '}');
        // Position of the key found before, counted from 1 so that 0 can mean none yet. Each key
        // has to be found further along than the last.
        size_t last = 0;
        for (const char* key : keys) {
            // The quotes and the colon are part of the search, so "area" cannot be found inside
            // "areaFrames".
            size_t at = line.find(std::string("\"") + key + "\":");
            ASSERT_NE(at, std::string::npos) << key;
            EXPECT_GT(at + 1, last) << key << " out of order";
            last = at + 1;
        }
        EXPECT_EQ(Field(line, "frame"), std::to_string(i));
        EXPECT_EQ(Field(line, "scene"), i + 1 < trace.size() ? "2" : "13");
        // Floats come back exactly from their text.
        for (const char* key : {"x", "y", "vy", "bossX", "bossY"}) {
            const std::string text = Field(line, key);
            float value = 0;
            // Reading the text and writing it again must give the same characters, which holds
            // only for the shortest form that reads back exactly. "0.10000000149" would read as
            // the same float as "0.1" but come back as "0.1" and fail.
            auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            ASSERT_EQ(error, std::errc{}) << key << "=" << text;
            char back[32];
            auto [end, error2] = std::to_chars(back, back + sizeof back, value);
            ASSERT_EQ(error2, std::errc{});
            EXPECT_EQ(std::string(back, end), text);
        }
    }

    // A second playback traces the very same frames.
    ProgramRun again = Start("--headless --frames 1000 --trace trace2.jsonl 1.rep");
    EXPECT_EQ(ReadText(dir / "trace2.jsonl"), ReadText(dir / "trace.jsonl"));
    EXPECT_EQ(again.out, run.out);
}

// The same replay played from another name, another folder, and with other keys set: the same
// play, the same state hash.
TEST_F(RunnerProgram, APlaybacksHashDoesNotDependOnTheFilesNameOrTheKeys) {
    WriteReplay("1.rep", 40, 0x02 | 0x10);
    fs::create_directories(dir / "replays");
    fs::copy_file(dir / "1.rep", dir / "replays/a much longer name.rep");
    // No --frames is given, so the run ends by itself when the replay does. The length check
    // matters for what follows: two runs without a hash would otherwise compare as equal.
    const std::string hash = Field(Start("--headless 1.rep").out, "stateHash");
    ASSERT_EQ(hash.size(), 18u) << hash;
    EXPECT_EQ(Field(Start("--headless 'replays/a much longer name.rep'").out, "stateHash"), hash);
    // Same eight-line layout as the default key file, with five of the values changed. Playback
    // takes its input from the recorded bytes, so the play must not notice.
    WriteText(dir / "save/keycon.dat", "256\r\n512\r\n1024\r\n2048\r\n16\r\n32\r\n64\r\n4096\r\n");
    EXPECT_EQ(Field(Start("--headless 1.rep").out, "stateHash"), hash);
}

TEST_F(RunnerProgram, ReplaysThatCannotBePlayedAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::string bytes; // the file; empty for none
        const char* reason;
    };
    // The header is judged before the body: huge.rep holds none of its 216000 frames, yet the
    // reason given is the count, which is one above the largest allowed. short.rep has a good
    // header and only 3 of its 10 bytes, so there the body is the reason.
    const Case cases[] = {
        {"missing.rep", "", "No such file or directory"},
        {"folder.rep", "", "not a regular file"},
        {"mode.rep", "9\n1\n2\nab", "mode 9 is not 0..7"},
        {"negative.rep", "0\n1\n-4\n", "frame count -4 is outside 0..215999"},
        {"huge.rep", "0\n1\n216000\n", "frame count 216000 is outside 0..215999"},
        {"short.rep", "0\n1\n10\nabc", "it holds 3 of its 10 recorded frames"},
        {"words.rep", "zero\n1\n2\nab", "line 1 (the mode) is not a number"},
        {"header.rep", "0\n1\n", "line 3 (the frame count) is not a number"},
    };
    fs::create_directories(dir / "folder.rep");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases without bytes write no file, which leaves missing.rep absent and folder.rep the
        // directory made above.
        if (!c.bytes.empty()) WriteText(dir / c.name, c.bytes);
        ProgramRun run = Start(std::string("--headless --frames 100 ") + c.name);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string("cannot play the replay ") + c.name + ": " + c.reason),
                  std::string::npos)
            << run.err;
        // The summary is printed even for a refused replay, and shows that no pass was run.
        EXPECT_EQ(Field(run.out, "passes"), "0");
    }
    // Cut to fit, a long name would point at another file: it is refused too.
    WriteReplay("1.rep", 30, 0x02);
    // The long name still contains ".rep", so the command line accepts it as a replay and the
    // refusal comes from the loading step, with status 1 and not 2.
    ProgramRun run = Start("--headless --frames 100 1.rep" + std::string(300, 'x'));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("too long"), std::string::npos) << run.err;
}

TEST_F(RunnerProgram, AShotThatCannotBeWrittenIsRefusedLikeATrace) {
    // The folder "nowhere" does not exist, and the program is expected to report that instead of
    // creating it.
    for (const char* arguments : {"--headless --frames 5 --shot 2:nowhere/s.png",
                                  "--headless --frames 5 --trace nowhere/t.jsonl"}) {
        SCOPED_TRACE(arguments);
        ProgramRun run = Start(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("nowhere/"), std::string::npos) << run.err;
    }
}

// A trace that cannot be kept, from its first line (/dev/full, a pipe nobody reads) or later
// (a file size limit standing for a full disk), ends the run with status 2 and the reason.
TEST_F(RunnerProgram, ATraceThatCannotBeWrittenEndsWithStatus2) {
    // 3000 frames make a trace far larger than the file size limit used below.
    WriteReplay("1.rep", 3000, 0x02);
    // Nothing ever opens this pipe for reading. An ordinary open for writing would wait for a
    // reader and hang the test; the expected reason, "No such device or address", is what a
    // non-blocking open reports.
    ASSERT_EQ(mkfifo((dir / "unread").c_str(), 0600), 0);
    struct Case {
        const char* trace;
        const char* limits; // shell commands before the run
        const char* reason;
    };
    // The three fail at different points: the pipe when it is opened, /dev/full when the first
    // bytes are written out, the limited file part of the way through. Ignoring the XFSZ signal
    // makes the write past the limit return an error; by default the signal would kill the program
    // before it could say why.
    const Case cases[] = {
        {"/dev/full", "", "No space left on device"},
        {"unread", "", "No such device or address"},
        // 128 blocks of 512 bytes: a few hundred of the lines (err.txt must fit too).
        {"t.jsonl", "trap '' XFSZ; ulimit -f 128;", "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        ProgramRun run = testsupport::RunProgram(
            dir, std::string("--headless 1.rep --trace ") + c.trace, GRANDULO_EXE, c.limits);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(std::string("cannot write the trace ") + c.trace + ": " + c.reason),
                  std::string::npos)
            << run.err;
    }
    // The limited trace was cut short, and the run ended when it was.
    const std::vector<std::string> kept = ReadLines(dir / "t.jsonl");
    EXPECT_GT(kept.size(), 100u);
    EXPECT_LT(kept.size(), 1000u);
}

TEST_F(RunnerProgram, APadScriptThatIsNotARegularFileIsRefused) {
    fs::create_directory(dir / "folder.pad");
    // Opening a pipe without a writer can block for good and /dev/zero never ends, so the kind of
    // file has to be checked before any reading starts.
    ASSERT_EQ(mkfifo((dir / "fifo.pad").c_str(), 0600), 0);
    for (const char* pad : {"folder.pad", "fifo.pad", "/dev/zero"}) {
        SCOPED_TRACE(pad);
        ProgramRun run = Start(std::string("--headless --frames 5 --pad ") + pad);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(
            run.err.find(std::string("cannot read the pad script ") + pad + ": not a regular file"),
            std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(RunnerProgram, MissingPicturesAreNamedOnceOnScreenAndTheGameGoesOn) {
    fs::remove_all(dir / "media");
    ProgramRun run = Start("--headless --frames 20 --shot 20:shot.png");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string said = "folder missing: " + (dir / "media").string();
    // The position is kept so that a second search can start just after it; finding the text again
    // would mean that the message was repeated.
    const size_t at = run.err.find(said);
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << "told twice:\n" << run.err;
    EXPECT_EQ(Field(run.out, "passes"), "20");

    // Without pictures the screen is black but for the message at its top.
    const std::vector<uint32_t> pixels = testsupport::ShotPixels(dir / "shot.png");
    // Has to hold before the loop below, which indexes the pixels by row and column.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(ScreenWidth * ScreenHeight));
    int lit = 0;
    // Counts the pure white pixels of the top 40 rows. The bound of 100 only shows that some text
    // is there and does not depend on its wording.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < ScreenWidth; ++x) lit += pixels[y * ScreenWidth + x] == 0xffffff;
    EXPECT_GT(lit, 100);
}

TEST_F(RunnerProgram, ATruncatedMapIsNamedWithWhatIsWrong) {
    const std::string map = ReadText(dir / "data/map1-1.csv");
    // Each turn moves to just after the next line break, so after six turns the cut is at the
    // start of the seventh line. The fixture's map must have at least six lines ending in CR LF
    // for this to work.
    size_t cut = 0;
    for (int line = 0; line < 6; ++line) cut = map.find("\r\n", cut) + 2;
    WriteText(dir / "data/map1-1.csv", map.substr(0, cut));
    // Attack on the title starts a game, whose first area loads the map.
    WriteText(dir / "pad.txt", "0*20\n10\n0*200\n");
    // The script lasts 20 + 1 + 200 = 221 passes, longer than the 200 of the run. A broken map is
    // only reported and the run still ends with status 0, unlike the broken tables further down,
    // which stop the program.
    ProgramRun run = Start("--headless --frames 200 --pad pad.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.err.find((dir / "data/map1-1.csv").string() + ": the map ends inside its tile rows"),
        std::string::npos)
        << run.err;
}

TEST_F(RunnerProgram, EscapeOnTheFirstPassEndsBeforeAnythingIsShown) {
    WriteText(dir / "pad.txt", "esc # held at start-up\n");
    ProgramRun run = Start("--headless --pad pad.txt --shot 1:first.png");
    ASSERT_EQ(run.status, 0) << run.err;
    // The pass on which Escape is seen is still counted, but its shot is not written.
    EXPECT_EQ(Field(run.out, "passes"), "1");
    EXPECT_FALSE(fs::exists(dir / "first.png"));
}

TEST_F(RunnerProgram, ABrokenTableEndsTheProgramNamingTheFileAndTheReason) {
    struct Case {
        const char* file;
        std::string bytes; // empty: the file is removed
        std::vector<std::string> said;
    };
    // A table states its size first, and the error tells how far the reading got: boltdata.csv
    // promises 3 rows and has one after its heading, hence "after 1 of its 3 rows". An absent file
    // is reported with the system's own reason.
    const Case cases[] = {
        {"data/tekidata.csv",
         "",
         {"tekidata.dat読み込みエラー", "data/tekidata.csv: No such file or directory"}},
        {"data/boltdata.csv",
         "3\r\nheading\r\n0,1,2\r\n",
         {"the table ends after 1 of its 3 rows"}},
        {"data/baku.dat", "", {"data/baku.dat: No such file or directory"}},
        {"data/baku.dat",
         "2\r\n1\r\n0,0\r\n",
         {"data/baku.dat: the file ends before its counts say"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Kept so that the file can be put back at the end of the turn. Each case must fail
        // because of its own file alone, and two of them break the same one.
        const std::string kept = ReadText(dir / c.file);
        if (c.bytes.empty()) {
            fs::remove(dir / c.file);
        } else {
            WriteText(dir / c.file, c.bytes);
        }
        ProgramRun run = Start("--headless --frames 50 --shot 1:never.png");
        EXPECT_EQ(run.status, 1);
        for (const std::string& words : c.said)
            EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
        // The tables are loaded before the first pass, so no pass is counted and the shot asked
        // for on pass 1 never appears.
        EXPECT_EQ(Field(run.out, "passes"), "0");
        EXPECT_FALSE(fs::exists(dir / "never.png"));
        // Loaders that ran before it have done their work.
        EXPECT_TRUE(fs::exists(dir / "save/keycon.dat"));
        WriteText(dir / c.file, kept);
    }
}

} // namespace

// The portable float writer gives std::to_chars's text: the trace and summary read the same on
// every build, the web one included.
std::string Portable(float v) {
    // WriteShortestFloat returns the end of what it wrote, and the string is built from the two
    // pointers, so no terminating null is needed.
    char text[64];
    return std::string(text, WriteShortestFloat(text, text + sizeof text, v));
}

// The reference text from the standard library. An error gives "?", which is no number and so
// fails the comparison visibly.
std::string Library(float v) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, v);
    return error == std::errc{} ? std::string(text, end) : "?";
}

// Copies the bytes, which is the well-defined way to see a float's bits. In a failure message they
// tell apart values that print alike, such as 0 and -0.
uint32_t BitsOf(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits) {
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

TEST(ShortestFloat, WritesWhatToCharsWrites) {
    // Covers both zeros, the largest float, the smallest normal one and the smallest of all.
    // Others lie where the form changes: to_chars takes the shorter of plain and exponent
    // notation, so 100000 becomes "1e+05", 5 characters against 6, while 123456.7 stays plain.
    const float table[] = {
        0.0f,       -0.0f,    1.0f,         -1.5f,     32.0f,       80.25f,        0.1f,
        1e-5f,      1e-4f,    123456.7f,    1e10f,     16777216.0f, 3.4028235e38f, 1.17549435e-38f,
        1e-45f,     2.5e-40f, 9.999999e-5f, 100000.0f, 1e7f,        0.3f,          -254.0f,
        0.00390625f};
    for (float v : table) EXPECT_EQ(Portable(v), Library(v)) << BitsOf(v);
    // Every power of two (where the interval that reads back is lopsided) and its neighbours.
    for (uint32_t exponent = 0; exponent < 255; ++exponent) {
        // Shifting by 23 puts the number in the exponent field with a zero fraction. The loop
        // stops before 255, which stands for infinity and NaN.
        const uint32_t power = exponent << 23;
        // For exponent 0, power - 1 wraps round to all ones; the mask clears the sign bit and
        // leaves a NaN, which the finite check skips.
        for (uint32_t bits : {power, power + 1, power - 1}) {
            const float v = FromBits(bits & 0x7fffffffu);
            if (std::isfinite(v)) {
                EXPECT_EQ(Portable(v), Library(v)) << bits;
            }
        }
    }
    // A spread over every finite float, both signs.
    for (uint64_t bits = 0; bits < 0x100000000ull; bits += 65521) {
        const float v = FromBits(static_cast<uint32_t>(bits));
        if (std::isfinite(v)) {
            ASSERT_EQ(Portable(v), Library(v)) << bits;
        }
    }
}

TEST(ShortestFloat, RefusesWhatDoesNotFit) {
    // 123.25 needs 6 characters and does not fit in 4, which is reported by returning the start of
    // the buffer. 12.5 needs exactly 4 and fills it to the end, so there is no room for a
    // terminating null and the string below is given its length.
    char text[4];
    EXPECT_EQ(WriteShortestFloat(text, text + sizeof text, 123.25f), text);
    EXPECT_EQ(WriteShortestFloat(text, text + sizeof text, 12.5f), text + 4);
    EXPECT_EQ(std::string(text, 4), "12.5");
}
