// Where the game finds its files and keeps the player's, how it reads the text files a player
// edits, and what it says when a file cannot be saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/entry.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "support.h"

namespace fs = std::filesystem;
using testsupport::Field;
using testsupport::ProgramRun;
using testsupport::ReadText;
using testsupport::SaveFolderTest;
using testsupport::ScratchDir;
using testsupport::WriteText;

namespace {

// Returning a std::string makes EXPECT_EQ compare text, not pointers. 1024 bytes leave ample room
// for the paths below.
std::string Native(const char* path) {
    char out[1024];
    NativePath(path, out, sizeof out);
    return out;
}

// The chosen folders are shared by the whole test process, so the test ends by putting the empty
// ones back.
TEST(Folders, GamePathsGoToTheDataFolderAndTheRestToThePlayers) {
    GameFolders folders{};
    std::snprintf(folders.data, sizeof folders.data, "/opt/game");
    // One folder is given without a closing slash and the other with one; the expected paths have
    // exactly one slash at the join either way.
    std::snprintf(folders.player, sizeof folders.player, "/home/p/.local/share/grandulo/");
    UseGameFolders(folders);
    struct Case {
        const char* path;
        const char* native;
    };
    // The whole first folder name picks the root: data, media, sound and music go under /opt/game,
    // other relative paths under the player's folder. Backslashes come out as slashes, and an
    // absolute path passes through unchanged.
    const Case cases[] = {
        {"data\\map1-1.csv", "/opt/game/data/map1-1.csv"},
        {"media\\title.png", "/opt/game/media/title.png"},
        {"sound/bell03.wav", "/opt/game/sound/bell03.wav"},
        {"music\\tw022.mp3", "/opt/game/music/tw022.mp3"},
        {"save\\save.dat", "/home/p/.local/share/grandulo/save/save.dat"},
        {"option.ini", "/home/p/.local/share/grandulo/option.ini"},
        {"7.rep", "/home/p/.local/share/grandulo/7.rep"},
        {"database\\x", "/home/p/.local/share/grandulo/database/x"}, // not the data folder
        {"/tmp/elsewhere.rep", "/tmp/elsewhere.rep"},
    };
    for (const Case& c : cases) EXPECT_EQ(Native(c.path), c.native) << c.path;
    // Until the entry chooses, everything is relative to the working directory.
    UseGameFolders(GameFolders{});
    // Empty folders add nothing, not even a slash: a leading one would turn data/map1-1.csv into a
    // path from the file system's root.
    EXPECT_EQ(Native("data\\map1-1.csv"), "data/map1-1.csv");
    EXPECT_EQ(Native("save\\save.dat"), "save/save.dat");
}

// ---- The built program, started from elsewhere ----

// The built game's data folders linked into `folder`.
void LinkGameData(const fs::path& folder) {
    // The folder has to exist before links can be made in it, and it must not hold these names
    // yet, as create_directory_symlink throws when the link is already there.
    fs::create_directories(folder);
    for (const char* name : {"data", "media", "sound", "music"})
        fs::create_directory_symlink(fs::path(GRANDULO_GAME_DIR) / name, folder / name);
}

// Runs `program` from `cwd` with the per-user folder under `home`.
ProgramRun RunFrom(const fs::path& cwd, const fs::path& program, const fs::path& home,
                   const std::string& arguments) {
    // The per-user folder is moved through XDG_DATA_HOME, so a run leaves the real one of whoever
    // runs the tests alone.
    return testsupport::RunProgram(cwd, arguments, program,
                                   "XDG_DATA_HOME='" + home.string() + "'");
}

TEST(Folders, StartedFromAnyFolderTheGameFindsItsDataAndKeepsSavesPerUser) {
    ScratchDir scratch("folders");
    const fs::path cwd = scratch.path / "somewhere";
    const fs::path home = scratch.path / "home";
    // Only cwd is made here; home is left missing so that the run has to create the whole path
    // down to grandulo/save.
    fs::create_directories(cwd);
    // Attack on the title starts a game: the stage's map and pictures must have been found.
    WriteText(cwd / "pad.txt", "0*20\n10\n0*300\n");
    ProgramRun run = RunFrom(cwd, GRANDULO_EXE, home, "--headless --frames 300 --pad pad.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Field(run.out, "scene"), "2") << run.out; // playing stage 1
    EXPECT_EQ(run.err.find("cannot"), std::string::npos) << run.err;
    // The player's files went to the per-user folder, created on the way.
    EXPECT_EQ(ReadText(home / "grandulo/save/keycon.dat"),
              "8\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n");
    EXPECT_TRUE(fs::exists(home / "grandulo/save/save.dat"));
    EXPECT_FALSE(fs::exists(cwd / "save"));
    EXPECT_FALSE(fs::exists(fs::path(GRANDULO_GAME_DIR) / "save"));
}

TEST(Folders, APortableCopyWithASaveFolderKeepsItsFilesToItself) {
    ScratchDir scratch("portable");
    const fs::path copy = scratch.path / "copy";
    const fs::path cwd = scratch.path / "elsewhere";
    const fs::path home = scratch.path / "home";
    LinkGameData(copy);
    // The save folder beside the program is what makes the copy portable, so it must be there
    // before the program starts.
    fs::create_directories(copy / "save");
    fs::create_directories(cwd);
    fs::copy_file(GRANDULO_EXE, copy / "grandulo");
    WriteText(copy / "save/save.dat", "1234\r\n3\r\n");
    ProgramRun run = RunFrom(cwd, copy / "grandulo", home, "--headless --frames 5");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Field(run.out, "hiScore"), "1234");
    EXPECT_EQ(Field(run.out, "progress"), "3");
    // Unlike save.dat, this file was not put there beforehand, so finding it shows that the run
    // wrote into the copy.
    EXPECT_TRUE(fs::exists(copy / "save/keycon.dat"));
    EXPECT_FALSE(fs::exists(home / "grandulo"));
}

// ---- Text files a player edits ----

class PlayerFiles : public SaveFolderTest {};

TEST_F(PlayerFiles, LfAndCrLfReadTheSame) {
    struct File {
        const char* path;
        std::vector<std::string> lines;
    };
    // The key values differ from the defaults 8, 1, 2, 4, 16, 32, 64, 128, so falling back to
    // those would show. The first line is the up key, the fifth attack (64) and the eighth pause
    // (256).
    const File files[] = {
        {"option.ini", {"2", "1"}},
        {"save/keycon.dat", {"1", "2", "4", "8", "64", "32", "16", "256"}},
        {"save/save.dat", {"98765", "4"}},
    };
    for (const char* end : {"\r\n", "\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        for (const File& f : files) {
            std::string text;
            for (const std::string& line : f.lines) text += line + end;
            WriteText(dir / f.path, text);
        }
        const DisplaySettings display = ReadDisplaySettings();
        EXPECT_EQ(display.windowChoice, 2);
        EXPECT_EQ(display.largeDisplay, 1);
        ReadKeyConfig();
        EXPECT_EQ(input.keyUp, 1);
        EXPECT_EQ(input.keyAttack, 64);
        EXPECT_EQ(input.keyPause, 256);
        // Read as it was: not replaced by the defaults.
        EXPECT_EQ(ReadText(dir / "save/keycon.dat").find("128"), std::string::npos);
        ASSERT_TRUE(ReadSaveData());
        EXPECT_EQ(hiScore, 98765);
        EXPECT_EQ(game.progress, 4);
    }
}

TEST_F(PlayerFiles, AFailedSaveIsToldAndTheOldFileKept) {
    // The disk holds 500 and 2 while memory gets 900 and 3, so a write that got through would be
    // visible.
    WriteText(dir / "save/save.dat", "500\r\n2\r\n");
    WriteText(dir / "save/keycon.dat", "8\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n");
    // A folder where the temporary file must go makes every write fail, even for root.
    for (const char* blocked : {"save/save.dat.tmp", "save/keycon.dat.tmp", "0.rep.tmp"})
        fs::create_directories(dir / blocked);
    hiScore = 900;
    game.progress = 3;
    game.replayFrame = 10;

    // Each capture is ended before the next begins, since GoogleTest allows one stderr capture at
    // a time; separate captures also tie each message to its own call.
    testing::internal::CaptureStderr();
    WriteSaveData();
    const std::string saveSaid = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    ReadKeyConfig();
    EXPECT_EQ(KeyConfigStep(8), 2); // the last step writes the keys
    const std::string keysSaid = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteReplay());
    const std::string replaySaid = testing::internal::GetCapturedStderr();

    // The message names the real file, not the temporary one, and ends with the system's text for
    // opening a directory as a file.
    EXPECT_NE(saveSaid.find("could not save save/save.dat: Is a directory"), std::string::npos)
        << saveSaid;
    EXPECT_NE(keysSaid.find("could not save save/keycon.dat: Is a directory"), std::string::npos)
        << keysSaid;
    EXPECT_NE(replaySaid.find("could not save 0.rep: Is a directory"), std::string::npos)
        << replaySaid;
    EXPECT_EQ(replaySaid.find("Replay saved"), std::string::npos) << replaySaid;
    // Writing goes to the .tmp name first, so the failure comes before the old contents are
    // touched.
    EXPECT_EQ(ReadText(dir / "save/save.dat"), "500\r\n2\r\n");
    EXPECT_FALSE(fs::exists(dir / "0.rep"));
}

TEST_F(PlayerFiles, ASavedReplayTellsItsName) {
    // 0.rep is taken, so the replay must get the next number, 1, rather than overwrite it.
    WriteText(dir / "0.rep", "0\n1\n0\n");
    game.replayFrame = 3;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WriteReplay());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Replay saved as 1.rep"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(dir / "1.rep"));
}

} // namespace
