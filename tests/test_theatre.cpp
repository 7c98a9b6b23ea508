// The replay viewer never changes the game: every committed replay watched with seeks, rewinds,
// speeds and steps at random places ends as plain playback does, every Play frame it shows is
// the one plain playback shows, and the picture right after a seek is plain playback's.
#include <gtest/gtest.h>

#include "manifest.h"
#include "support.h"

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shell/viewer.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Field;
using testsupport::ManifestReplayNames;
using testsupport::ReadLines;
using testsupport::ReadText;
using testsupport::replayDir;
using testsupport::ReplayTestName;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::ShotPixels;
using testsupport::WriteText;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

int FrameOf(const std::string& line) {
    return std::atoi(Field(line, "frame").c_str());
}

// The summary without the loop passes, which the viewer's own passes change.
std::string WithoutPasses(const std::string& summary) {
    const size_t at = summary.find("\"passes\":");
    if (at == std::string::npos) return summary;
    const size_t comma = summary.find(',', at);
    return summary.substr(0, at) + summary.substr(comma + 1);
}

struct Watch {
    int status = -1;
    std::string summary, err;
    std::vector<std::string> trace;
};

// The built game with a fresh save, as the committed replays are played: Attack held between
// Play frames.
class Folder {
  public:
    Folder() : scratch_("theatre") {
        for (const char* folder : {"data", "media", "sound", "music"})
            fs::create_directory_symlink(fs::path(GRANDULO_GAME_DIR) / folder,
                                         scratch_.path / folder);
        fs::create_directory(scratch_.path / "save");
    }
    Watch Play(const std::string& name, const std::string& pad, const std::string& extra,
               const std::string& tag) const {
        WriteText(scratch_.path / "save/save.dat", "0\r\n0\r\n");
        fs::copy_file(replayDir / (name + ".rep"), scratch_.path / (name + ".rep"),
                      fs::copy_options::overwrite_existing);
        WriteText(scratch_.path / (tag + ".pad"), pad);
        auto run = RunProgram(scratch_.path, "--headless --pad " + tag + ".pad " + extra +
                                                 " --trace " + tag + ".jsonl " + name + ".rep");
        return {run.status, run.out.substr(0, run.out.find('\n')), run.err,
                Lines(ReadText(scratch_.path / (tag + ".jsonl")))};
    }
    fs::path Path(const std::string& file) const { return scratch_.path / file; }

  private:
    ScratchDir scratch_;
};

const std::string attackHeld = "10*999999999999\n";

// A viewer script: Attack held on every pass, viewer words at random places among the passes
// plain playback takes, then x8 to the end.
std::string RandomScript(std::mt19937& random, int32_t frames, int64_t passes,
                         const std::string& bits = "10") {
    auto pick = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    static const std::vector<std::string> speeds = {"0.25", "0.5", "1", "2", "4", "8", "max"};
    std::ostringstream s;
    int64_t at = 0;
    // Somewhere, certainly: a seek and a rewind from there.
    const int64_t certain = pick(1, 60);
    bool done = false;
    while (at < passes * 3 / 4) {
        if (!done && at >= certain) {
            s << "seek " << pick(100, frames / 2) << "\n"
              << bits << "*3\nback " << pick(10, 120) << "\n";
            done = true;
        }
        const int64_t run = pick(1, std::max<int64_t>(2, passes / 10));
        s << bits << "*" << run << "\n";
        at += run;
        switch (pick(0, 6)) {
        case 0:
        case 1: s << "seek " << pick(0, frames + 20) << "\n"; break;
        case 2: s << "back " << pick(1, 200) << "\n"; break;
        case 3: s << "speed " << speeds[static_cast<size_t>(pick(0, 6))] << "\n"; break;
        case 4:
            s << "step\n" << bits << "\nstep\n" << bits << "*" << pick(1, 20) << "\ngo\n";
            break;
        case 5:
            s << "hold\n" << bits << "*" << pick(1, 30) << "\nstep\n" << bits << "\ngo\n";
            break;
        default: s << "speed 8\n"; break;
        }
    }
    s << "go\nspeed 8\n" << bits << "*999999999999\n";
    return s.str();
}

// Checks a watched run against plain playback: the same end, and every trace line plain
// playback's line of that frame.
void ExpectPlainFrames(const Watch& plain, const Watch& watched, const std::string& pad) {
    std::map<int, std::string> plainLine;
    for (const std::string& line : plain.trace) plainLine.emplace(FrameOf(line), line);
    ASSERT_EQ(watched.status, 0) << watched.err << "\nscript:\n" << pad;
    EXPECT_EQ(WithoutPasses(watched.summary), WithoutPasses(plain.summary)) << "script:\n" << pad;
    // The viewer went back at least once (a frame shown again, or one before the one before).
    int wentBack = 0;
    for (size_t i = 0; i < watched.trace.size(); ++i) {
        const int frame = FrameOf(watched.trace[i]);
        ASSERT_EQ(watched.trace[i], plainLine[frame]) << "trace line " << i << " of script:\n"
                                                      << pad;
        if (i > 0 && frame <= FrameOf(watched.trace[i - 1])) ++wentBack;
    }
    EXPECT_GT(wentBack, 0) << "the script never went back:\n" << pad;
}

class WatchedReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(WatchedReplay, EndsAsPlainPlaybackAndShowsOnlyItsFrames) {
    const std::string name = GetParam();
    Folder folder;
    const Watch plain = folder.Play(name, attackHeld, "--no-raster", "plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_FALSE(plain.trace.empty());
    const int32_t frames = FrameOf(plain.trace.back());
    const int64_t passes = std::atoll(Field(plain.summary, "passes").c_str());

    std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(name) % 100000));
    for (int script = 0; script < 3; ++script) {
        const std::string pad = RandomScript(random, frames, passes);
        const std::string tag = "viewer" + std::to_string(script);
        const Watch watched = folder.Play(name, pad, "--no-raster", tag);
        ExpectPlainFrames(plain, watched, pad);
    }
}

INSTANTIATE_TEST_SUITE_P(Manifest, WatchedReplay, ::testing::ValuesIn(ManifestReplayNames()),
                         ReplayTestName);

// With nothing held between Play frames the stage result lasts as long as its tune: the
// game's sound bookkeeping is part of every keyframe, or a rewind over the result would end it
// on another pass.
TEST(Theatre, ResultTimedByItsTuneEndsTheSame) {
    Folder folder;
    const Watch plain = folder.Play("stage1", "0\n", "--no-raster", "plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const int32_t frames = FrameOf(plain.trace.back());
    const int64_t passes = std::atoll(Field(plain.summary, "passes").c_str());
    // From the second area to the first frame after the result: the keyframe the seek starts
    // from is one made on the result screen, the live state one far from it.
    const std::string toEnd = "0*3000\nseek " + std::to_string(frames) + "\n0\n";
    const Watch seek = folder.Play("stage1", toEnd, "--no-raster", "toend");
    ASSERT_EQ(seek.status, 0) << seek.err;
    ASSERT_FALSE(seek.trace.empty());
    EXPECT_EQ(seek.trace.back(), plain.trace.back());
    std::mt19937 random(7);
    for (int script = 0; script < 3; ++script) {
        std::string pad = RandomScript(random, frames, passes, "0");
        // Over the result and back.
        pad = "0*20\nseek " + std::to_string(frames - 30) + "\n0*2\nseek " +
              std::to_string(frames - 500) + "\n0*2\nseek " + std::to_string(frames - 10) +
              "\n0*2\nback 600\n0*400\n" + pad;
        ExpectPlainFrames(plain, folder.Play("stage1", pad, "--no-raster", "tune"), pad);
    }
}

// At x1 without a seek the viewer is plain playback pass for pass, live input included: pad
// scripts that press Pause during play and answer the pause menu give the same summary, passes
// too, and the same trace as without the viewer.
TEST(Theatre, AtNormalSpeedTheLivePadReachesTheGameAsWithoutTheViewer) {
    Folder folder;
    std::mt19937 random(11);
    const std::vector<std::string> bits = {"0", "10", "80", "10", "0", "20", "90", "1", "8"};
    for (int script = 0; script < 3; ++script) {
        // First the pause menu's RESTART (down twice, then Attack), then anything.
        std::ostringstream pad;
        pad << "0*" << 100 + random() % 200 << "\n80\n0*3\n1\n0*3\n1\n0*3\n10\n";
        for (int line = 0; line < 150; ++line)
            pad << bits[random() % bits.size()] << "*" << 1 + random() % 60 << "\n";
        const Watch plain = folder.Play("stage1", pad.str(), "--no-raster --frames 12000", "live");
        const Watch watched = folder.Play("stage1", "speed 1\n" + pad.str(),
                                          "--no-raster --frames 12000", "liveviewer");
        ASSERT_EQ(plain.status, 0) << plain.err;
        ASSERT_EQ(watched.status, 0) << watched.err;
        EXPECT_EQ(watched.summary, plain.summary) << pad.str();
        EXPECT_EQ(watched.trace, plain.trace) << pad.str();
        int restarts = 0;
        for (size_t i = 1; i < plain.trace.size(); ++i)
            restarts += FrameOf(plain.trace[i]) < FrameOf(plain.trace[i - 1]) ? 1 : 0;
        EXPECT_GT(restarts, 0) << "the script never restarted the play:\n" << pad.str();
    }
}

// Pixels equal but inside the viewer's own marks (the bar's panel and the corner label).
int DifferentPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    int different = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool overlay =
                (y >= PanelTop && y <= PanelBottom) || (x < LabelRight && y < LabelBottom);
            const size_t i = static_cast<size_t>(y) * ScreenWidth + x;
            if (!overlay && a[i] != b[i]) ++different;
        }
    }
    return different;
}

// Seeks forward, back across an area and on to the boss: each picture is plain playback's
// picture of that Play frame, the REPLAY mark's blink included.
TEST(Theatre, PictureAfterASeekIsPlainPlaybacks) {
    Folder folder;
    const Watch plainTrace = folder.Play("stage1", attackHeld, "--no-raster", "plain");
    ASSERT_EQ(plainTrace.status, 0) << plainTrace.err;
    // Frame f of a stage played without a lost life is on pass 63 + f (the title and the stage
    // card come first) plus the 51 passes of every area change before it.
    std::vector<int> exits;
    std::map<int, int> areaOf;
    for (const std::string& line : plainTrace.trace) {
        if (Field(line, "scene") == "5") exits.push_back(FrameOf(line));
        areaOf[FrameOf(line)] = std::atoi(Field(line, "area").c_str());
    }
    ASSERT_EQ(exits.size(), 2u);
    auto passOf = [&](int frame) {
        int pass = 63 + frame;
        for (int e : exits) pass += e < frame ? 51 : 0;
        return pass;
    };
    std::vector<int> targets = {exits[0] + 200, exits[0] / 2, exits[1] + 300};
    // The REPLAY mark blinks every 32 loop passes of the game: each target is a frame whose
    // pass is in another half of the blink than the pass the viewer shows it on.
    for (size_t i = 0; i < targets.size(); ++i)
        while (passOf(targets[i]) / 32 % 2 == (41 + 40 * static_cast<int>(i)) / 32 % 2)
            ++targets[i];
    // The viewer seeks every 40 passes; a word acts on the pass of the line after it.
    std::string pad, plainShots, seekShots;
    for (size_t i = 0; i < targets.size(); ++i) {
        pad += "10*40\nseek " + std::to_string(targets[i]) + "\n";
        plainShots +=
            " --shot " + std::to_string(passOf(targets[i])) + ":plain" + std::to_string(i) + ".png";
        seekShots += " --shot " + std::to_string(41 + 40 * static_cast<int>(i)) + ":seek" +
                     std::to_string(i) + ".png";
    }
    pad += "10*40\n";
    const Watch plain = folder.Play("stage1", attackHeld, plainShots, "plainshots");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Watch watched = folder.Play("stage1", pad, "--frames 200" + seekShots, "seekshots");
    ASSERT_EQ(watched.status, 0) << watched.err;
    // The passes shown right after each seek played exactly the frame asked for.
    std::vector<int> shownFrames;
    for (const std::string& line : watched.trace) shownFrames.push_back(FrameOf(line));
    for (int t : targets)
        EXPECT_NE(std::find(shownFrames.begin(), shownFrames.end(), t), shownFrames.end()) << t;

    for (size_t i = 0; i < targets.size(); ++i) {
        ResetKitForTests();
        const auto a = ShotPixels(folder.Path("plain" + std::to_string(i) + ".png"));
        const auto b = ShotPixels(folder.Path("seek" + std::to_string(i) + ".png"));
        ASSERT_EQ(a.size(), static_cast<size_t>(ScreenWidth * ScreenHeight));
        EXPECT_EQ(DifferentPixels(a, b), 0)
            << "frame " << targets[i] << " in area " << areaOf[targets[i]];
        // The viewer's bar is there: the two pictures differ inside it.
        EXPECT_NE(a, b) << "no bar after the seek to frame " << targets[i];
    }
}

// A keyframe holds the sound playback's bookkeeping: restored, a sound plays (or has ended)
// on the game's clock exactly as it did when it was saved, whatever happened to it since.
TEST(Theatre, SoundStateComesBackWithTheGameClock) {
    testsupport::TempFolder folder("theatre-sound");
    testsupport::WriteSilentWav(folder.Path() / "tune.wav", 500);
    testsupport::WriteSilentWav(folder.Path() / "other.wav", 2000);
    ResetKitForTests();
    SetGameClockMs(1000);
    EXPECT_EQ(NowMs(), 1000);
    const int tune = LoadSound("tune.wav", 1);
    ASSERT_GE(tune, 0);
    StartSound(tune, SoundOnce, 1);
    std::vector<uint8_t> saved(SoundStateSize());
    SaveSoundState(saved.data());

    // Since: stopped, freed, and its handle given to another file.
    StopSound(tune);
    DeleteSound(tune);
    const int other = LoadSound("other.wav", 1);
    EXPECT_EQ(other, tune);
    StartSound(other, SoundOnce, 1);
    SetGameClockMs(1700);
    EXPECT_EQ(IsSoundPlaying(other), 1); // two seconds long

    RestoreSoundState(saved.data());
    EXPECT_EQ(IsSoundPlaying(tune), 0) << "the half-second tune ended at 1500";
    SetGameClockMs(1400);
    EXPECT_EQ(IsSoundPlaying(tune), 1);
    SetGameClockMs(1499);
    EXPECT_EQ(IsSoundPlaying(tune), 1);
    SetGameClockMs(1500);
    EXPECT_EQ(IsSoundPlaying(tune), 0);
    ResetKitForTests();
    EXPECT_NE(NowMs(), 1500) << "the game clock is given back";
}

// Viewer words are checked like the rest of the pad script: a bad one stops the run at once.
TEST(Theatre, BadViewerWordsAreRefused) {
    Folder folder;
    const std::vector<std::string> bad = {"speed 3", "speed",   "seek", "seek -1", "back x",
                                          "step 2",  "hold me", "go 1", "seek 1e3"};
    for (const std::string& word : bad) {
        const Watch run = folder.Play("stage1", "10\n" + word + "\n10\n", "--no-raster", "bad");
        EXPECT_EQ(run.status, 2) << word;
        EXPECT_NE(run.err.find("line 2"), std::string::npos) << word << ": " << run.err;
    }
    std::string many = "10\n";
    for (int i = 0; i < MaxViewerWords + 1; ++i) many += "go\n";
    EXPECT_EQ(folder.Play("stage1", many, "--no-raster", "many").status, 2);
    // Every word and speed accepted; the run plays to its end.
    const Watch good = folder.Play("stage1",
                                   "speed 0.25\nspeed 0.5\nspeed 1\nspeed 2\n10\nspeed 4\n"
                                   "speed max\nseek 0\nback 1\n10\nstep\nhold\ngo\nspeed 8\n" +
                                       attackHeld,
                                   "--no-raster", "good");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(Field(good.summary, "scene"), "13");
}

} // namespace
