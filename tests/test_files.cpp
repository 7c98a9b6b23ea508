// Where the game finds its files and keeps the player's, how it reads the text files a player
// edits, and what it says when a file cannot be saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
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

// Give up a new game at once and save its replay (SAVE REPLAY is the first choice).
constexpr const char* GiveUpAndSave =
    "0*20\n10\n0*200\n4*100\n80\n0*20\n1\n0*10\n10\n0*100\n10\n0*100\n";

// Every file below `folder`, symbolic links not followed.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

size_t Count(const std::string& text, const std::string& words) {
    size_t n = 0;
    for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++n;
    return n;
}

TEST(Folders, WithoutAPlayerFolderNothingIsWrittenAnywhere) {
    ScratchDir scratch("nofolder");
    const fs::path cwd = scratch.path / "here";
    LinkGameData(cwd);
    WriteText(cwd / "pad.txt", GiveUpAndSave);
    // The same play with a folder saves its replay, so the one without had one to save.
    const fs::path home = scratch.path / "home";
    ProgramRun kept = RunFrom(cwd, GRANDULO_EXE, home, "--headless --frames 800 --pad pad.txt");
    ASSERT_EQ(kept.status, 0) << kept.err;
    ASSERT_TRUE(fs::exists(home / "grandulo/0.rep")) << kept.err;

    const std::vector<std::string> before = FilesBelow(cwd);
    const std::vector<std::string> besideProgram = FilesBelow(GRANDULO_GAME_DIR);
    const fs::path notAFolder = scratch.path / "file";
    WriteText(notAFolder, "");
    for (const std::string& environment :
         {std::string("env -u HOME -u XDG_DATA_HOME"),
          // A data folder that cannot hold the game's folder (even for root).
          "HOME='" + notAFolder.string() + "' XDG_DATA_HOME='" + notAFolder.string() + "'"}) {
        SCOPED_TRACE(environment);
        ProgramRun run = testsupport::RunProgram(cwd, "--headless --frames 800 --pad pad.txt",
                                                 GRANDULO_EXE, environment);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Field(run.out, "progress"), "1") << run.out; // the give-up was played
        EXPECT_EQ(Count(run.err, "nothing will be saved"), 1u) << run.err;
        EXPECT_EQ(run.err.find("could not save"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Replay saved"), std::string::npos) << run.err;
        // out.txt and err.txt are the test's own.
        std::vector<std::string> after = FilesBelow(cwd);
        std::erase_if(after, [](const std::string& n) { return n == "out.txt" || n == "err.txt"; });
        std::vector<std::string> expected = before;
        std::erase_if(expected,
                      [](const std::string& n) { return n == "out.txt" || n == "err.txt"; });
        EXPECT_EQ(after, expected);
        EXPECT_EQ(FilesBelow(GRANDULO_GAME_DIR), besideProgram);
        EXPECT_EQ(ReadText(notAFolder), "");
    }
}

TEST(Folders, EightZeroKeysAreResetAndTheGameCanBeStarted) {
    ScratchDir scratch("zerokeys");
    const fs::path copy = scratch.path / "copy";
    LinkGameData(copy);
    fs::create_directories(copy / "save");
    WriteText(copy / "save/keycon.dat", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    // Z on the title: GAME START with the default Attack key.
    WriteText(copy / "pad.txt", "0*20\n10\n0*100\n");
    ProgramRun run = testsupport::RunProgram(copy, "--headless --frames 120 --pad pad.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Field(run.out, "scene"), "0") << run.out;
    EXPECT_NE(run.err.find("gave no key to UP, DOWN, LEFT, RIGHT, ATTACK, JUMP, SHOOT, PAUSE; "
                           "the keys were reset"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadText(copy / "save/keycon.dat"), "8\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n");
}

// ---- Two copies on one player folder ----

// Starts the built game in `cwd` with the per-user folder under `home`, not waiting for it.
pid_t StartInBackground(const fs::path& cwd, const fs::path& home, const std::string& arguments) {
    const std::string command = "cd '" + cwd.string() + "' && XDG_DATA_HOME='" + home.string() +
                                "' ASAN_OPTIONS=detect_leaks=0 exec '" GRANDULO_EXE "' " +
                                arguments + " > a-out.txt 2> a-err.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// True while some process holds the lock on the folder's lock file.
bool FolderHeld(const fs::path& playerFolder) {
    const int fd = open((playerFolder / "grandulo.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd); // also lets go of the lock if we got it
    return held;
}

TEST(SaveLock, ASecondCopyTellsItWillNotSaveAndNeverTouchesTheFiles) {
    ScratchDir scratch("twocopies");
    const fs::path cwd = scratch.path / "here";
    const fs::path home = scratch.path / "home";
    const fs::path player = home / "grandulo";
    LinkGameData(cwd);
    fs::create_directories(player / "save");
    const std::string oldSave = "777\r\n2\r\n";
    WriteText(player / "save/save.dat", oldSave);
    WriteText(cwd / "pad.txt", GiveUpAndSave);

    // The first copy sits on the title, holding the folder, until it is killed.
    const pid_t first = StartInBackground(cwd, home, "--headless --no-raster --frames 2000000000");
    ASSERT_GT(first, 0);
    bool held = false;
    // Held, and its start-up writes done (the key file is made on the first run).
    for (int i = 0; i < 2000 && !held; ++i) {
        held = FolderHeld(player) && fs::exists(player / "save/keycon.dat");
        if (!held) usleep(10000);
    }
    if (!held) {
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
        FAIL() << "the first copy never held the folder: " << ReadText(cwd / "a-err.txt");
    }
    const std::vector<std::string> filesBefore = FilesBelow(player);

    ProgramRun second = RunFrom(cwd, GRANDULO_EXE, home, "--headless --frames 800 --pad pad.txt");
    const bool stillHeld = FolderHeld(player);
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    ASSERT_TRUE(stillHeld) << "the first copy ended early: " << ReadText(cwd / "a-err.txt");

    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Field(second.out, "progress"), "2") << second.out; // it played and gave up
    EXPECT_EQ(Count(second.err, "another copy of the game is running with " + player.string()), 1u)
        << second.err;
    EXPECT_NE(second.err.find("this copy will not save"), std::string::npos) << second.err;
    EXPECT_EQ(FilesBelow(player), filesBefore);
    EXPECT_EQ(ReadText(player / "save/save.dat"), oldSave);

    // With the first copy gone the folder is free: the same play saves.
    ProgramRun alone = RunFrom(cwd, GRANDULO_EXE, home, "--headless --frames 800 --pad pad.txt");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err.find("another copy"), std::string::npos) << alone.err;
    EXPECT_TRUE(fs::exists(player / "0.rep"));
    EXPECT_EQ(ReadText(player / "save/save.dat"), "777\r\n2\r\n");
}

// ---- Text files a player edits ----

class PlayerFiles : public SaveFolderTest {};

// Sets the file size limit for the scope (writes past it fail with EFBIG instead of a signal).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

// Standard error caught through a pipe, which no file size limit touches.
class PipedStderr {
  public:
    PipedStderr() {
        std::fflush(stderr);
        if (pipe(ends_) != 0) return;
        saved_ = dup(2);
        dup2(ends_[1], 2);
    }
    // What was written since, and stderr back as it was.
    std::string Take() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        close(ends_[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        close(ends_[0]);
        return text;
    }

  private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
};

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
    WriteText(dir / "save/save.dat", "500\r\n2\r\n");
    WriteText(dir / "save/keycon.dat", "8\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n");
    hiScore = 900;
    game.progress = 3;
    game.replayFrame = 10;
    // A file size limit of 0 makes every write fail, even for root, as a full disk would.
    FileSizeLimit limit(0);

    PipedStderr saveErr;
    WriteSaveData();
    const std::string saveSaid = saveErr.Take();
    PipedStderr keysErr;
    ReadKeyConfig();
    EXPECT_EQ(KeyConfigStep(8), 2); // the last step writes the keys
    const std::string keysSaid = keysErr.Take();
    PipedStderr replayErr;
    EXPECT_FALSE(WriteReplay());
    const std::string replaySaid = replayErr.Take();

    EXPECT_NE(saveSaid.find("could not save save/save.dat: File too large"), std::string::npos)
        << saveSaid;
    EXPECT_NE(keysSaid.find("could not save save/keycon.dat: File too large"), std::string::npos)
        << keysSaid;
    EXPECT_NE(replaySaid.find("could not save 0.rep: File too large"), std::string::npos)
        << replaySaid;
    EXPECT_EQ(replaySaid.find("Replay saved"), std::string::npos) << replaySaid;
    EXPECT_EQ(ReadText(dir / "save/save.dat"), "500\r\n2\r\n");
    EXPECT_EQ(ReadText(dir / "save/keycon.dat"), "8\r\n1\r\n2\r\n4\r\n16\r\n32\r\n64\r\n128\r\n");
    EXPECT_FALSE(fs::exists(dir / "0.rep"));
    // The failed writes took their temporary files with them.
    EXPECT_EQ(FolderNames(dir / "save"), (std::vector<std::string>{"keycon.dat", "save.dat"}));
}

TEST_F(PlayerFiles, TheCopyHoldingTheFolderClearsTemporariesAKilledCopyLeft) {
    WriteText(dir / "save/save.dat.tmp.4242.0", "half");
    WriteText(dir / "3.rep.tmp.17.5", "half");
    // Not ours: kept.
    for (const char* name : {"save/notes.tmp.txt", "save/save.dat.tmp", "x.tmp.1"})
        WriteText(dir / name, "mine");
    char why[256] = "";
    ASSERT_EQ(HoldPlayerFolder(dir.c_str(), why, sizeof why), PlayerFolderState::Held) << why;
    EXPECT_TRUE(PlayerFilesWritable());
    EXPECT_FALSE(fs::exists(dir / "save/save.dat.tmp.4242.0"));
    EXPECT_FALSE(fs::exists(dir / "3.rep.tmp.17.5"));
    for (const char* name : {"save/notes.tmp.txt", "save/save.dat.tmp", "x.tmp.1"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    // Held already by this process: asking again changes nothing.
    EXPECT_EQ(HoldPlayerFolder(dir.c_str(), why, sizeof why), PlayerFolderState::Held);
    EXPECT_EQ(HoldPlayerFolder("", why, sizeof why), PlayerFolderState::Missing);
    EXPECT_FALSE(PlayerFilesWritable());
}

TEST_F(PlayerFiles, EveryWriteHasATemporaryFileOfItsOwn) {
    // Another copy's temporary file (or the name an older build used) is never opened,
    // truncated or renamed: writes go through a file created for them alone.
    WriteText(dir / "save/save.dat.tmp", "other copy's half");
    const std::string others = "save/save.dat.tmp." + std::to_string(getpid()) + ".0";
    WriteText(dir / others, "another write's half");
    hiScore = 4321;
    game.progress = 5;
    for (int i = 0; i < 3; ++i) WriteSaveData();
    EXPECT_EQ(ReadText(dir / "save/save.dat"), "4321\r\n5\r\n");
    EXPECT_EQ(ReadText(dir / "save/save.dat.tmp"), "other copy's half");
    EXPECT_EQ(ReadText(dir / others), "another write's half");
    EXPECT_EQ(FolderNames(dir / "save").size(), 3u) << "no temporary file of ours is left";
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
