// The asset catalogue: which file lands in which handle, and the music rules, played on the
// kit's virtual sound (the headless clock advances 16 ms a loop pass).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "game/game_state.h"
#include "platform/kit.h"
#include "shell/state_hash.h"
#include "support.h"

namespace fs = std::filesystem;
using testsupport::WriteText;

namespace {

// An 8-bit mono PCM WAV of the given length.
void WriteWav(const fs::path& path, int lengthMs, int rate = 8000) {
    // One byte per sample, so this count is also the size of the data chunk: 200 ms at 8000 Hz
    // gives 1600. The product comes before the division, as a length under a second divided by
    // 1000 first would become 0.
    const uint32_t samples = static_cast<uint32_t>(rate) * static_cast<uint32_t>(lengthMs) / 1000;
    std::vector<uint8_t> bytes;
    // WAV numbers are little-endian, so the low byte goes out first whatever the byte order of the
    // machine.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk, 8
    // for the data chunk's header, then the samples.
    put32(36 + samples);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate)); // bytes per second
    put16(1);
    put16(8);
    tag("data");
    put32(samples);
    // Unsigned 8-bit PCM rests at 128; the ramp climbs from there to 143 and starts over.
    for (uint32_t i = 0; i < samples; ++i) bytes.push_back(static_cast<uint8_t>(128 + (i % 16)));
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// 31 names serve 33 slots: voice012 fills both 9 and 10, and slot 19 has no file.
const char* const SoundNames[] = {
    "swing06_h", "swing13",  "hit_s09", "hit_p00_a", "hit_s06",   "gun23",   "gun25",   "weapon00",
    "power09",   "voice012", "bom01",   "bom17_a",   "metal27_a", "crash19", "gun14_a", "bosu23_c",
    "goro05",    "swing01",  "mizu01",  "pi79",      "mecha35",   "swing11", "fire01",  "unari00",
    "voice033",  "swing17",  "on01",    "byoro09",   "bell15a",   "bell03",  "coin03",
};

class AssetsTest : public ::testing::Test {
  protected:
    std::optional<testsupport::TempFolder> folder;
    fs::path dir;

    // The temporary folder comes first because the loaders use paths relative to the working
    // directory. The kit must be reset before the headless settings are made, and started after
    // them.
    void SetUp() override {
        folder.emplace("assets");
        dir = folder->Path();
        ResetAllGameState();
        ResetKitForTests();
        ForgetHandles();
        HeadlessConfig config;
        config.noRaster = true;
        ASSERT_TRUE(UseHeadless(config));
        ASSERT_EQ(StartKit(), 0);
    }
    void TearDown() override {
        folder.reset();
        ResetAllGameState();
        ResetKitForTests();
        ForgetHandles();
    }
    // -1 stands for "nothing loaded". Without this, handles left by an earlier test would pass the
    // >= 0 checks here.
    static void ForgetHandles() {
        soundEffect.fill(-1);
        musicSlot.fill(-1);
        lifeCells.fill(-1);
        glyphs.fill(-1);
    }
    static void Wait(int passes) {
        for (int i = 0; i < passes; ++i) ProcessWindowMessages();
    }
    // Compared with 1 exactly, so any other answer for an empty or unknown handle counts as not
    // playing.
    static bool Playing(int slot) {
        return IsSoundPlaying(musicSlot[static_cast<size_t>(slot)]) == 1;
    }
    // Slots 1..4 hold one-second tracks.
    void LoadFourTracks() {
        for (int slot = 1; slot <= 4; ++slot) {
            // The file is written with a forward slash but loaded with a backslash, so the
            // assertion below also shows that the loader accepts the game's own path style.
            std::string name = "music/track" + std::to_string(slot) + ".wav";
            WriteWav(dir / name, 1000);
            LoadMusicSlot(slot, ("music\\track" + std::to_string(slot) + ".wav").c_str());
            ASSERT_GE(musicSlot[static_cast<size_t>(slot)], 0);
        }
    }
};

TEST_F(AssetsTest, EachSoundFileGoesToItsSlots) {
    struct Case {
        const char* file;
        std::vector<int> slots;
    };
    const Case cases[] = {
        {"swing06_h", {0}}, {"voice012", {9, 10}}, {"swing01", {18}},
        {"mizu01", {20}},   {"coin03", {32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case leaves a single file on disk, so a filled slot can have come from that file
        // alone.
        fs::remove_all(dir / "sound");
        WriteWav(dir / "sound" / (std::string(c.file) + ".wav"), 200);
        soundEffect.fill(-1);
        // The result is still 1 although all the other sound files are missing.
        EXPECT_EQ(LoadSoundEffects(), 1);
        for (int slot = 0; slot < 33; ++slot) {
            // A slot must be filled exactly when the case lists it, which catches both a file that
            // is not loaded and one that lands in a wrong slot.
            bool expected = std::find(c.slots.begin(), c.slots.end(), slot) != c.slots.end();
            EXPECT_EQ(soundEffect[static_cast<size_t>(slot)] >= 0, expected) << "slot " << slot;
        }
    }
}

TEST_F(AssetsTest, AllSoundsLoadedAndTheFirstVoiceCopyPlaysFaster) {
    for (const char* name : SoundNames)
        WriteWav(dir / "sound" / (std::string(name) + ".wav"), 1000);
    EXPECT_EQ(LoadSoundEffects(), 1);
    for (int slot = 0; slot < 33; ++slot) {
        if (slot == 19) {
            EXPECT_EQ(soundEffect[19], -1);
        } else {
            EXPECT_GE(soundEffect[static_cast<size_t>(slot)], 0) << "slot " << slot;
        }
    }
    // Both slots read the same file but need handles of their own, since they play at different
    // speeds.
    EXPECT_NE(soundEffect[9], soundEffect[10]);

    // 1000 ms at 8000 Hz played at 35000 Hz lasts about 229 ms.
    PlaySound(SndVoice012Low);
    PlaySound(SndVoice012);
    EXPECT_EQ(IsSoundPlaying(soundEffect[9]), 1);
    // The fast copy ends at about 229 ms and the plain one at 1000 ms, so 320 ms falls clearly
    // between the two.
    Wait(20); // 320 ms
    EXPECT_EQ(IsSoundPlaying(soundEffect[9]), 0);
    EXPECT_EQ(IsSoundPlaying(soundEffect[10]), 1);
}

TEST_F(AssetsTest, MissingSoundFilesLeaveInvalidHandlesAndStillSucceed) {
    EXPECT_EQ(LoadSoundEffects(), 1);
    for (int handle : soundEffect) EXPECT_EQ(handle, -1);
    PlaySound(SndCoin03); // nothing to play, nothing breaks
    // -1 and 33 lie just outside the valid slots 0..32.
    PlaySound(-1);
    PlaySound(33);
}

TEST_F(AssetsTest, ShellPicturesAndStripsAreCutToTheirCells) {
    fs::create_directories(dir / "media");
    for (const char* name : {"cockpit", "life", "bullet", "title"}) {
        // Any picture of the frame's size will do, because the test looks at handles and cell
        // sizes and not at colours. The st and cursor pictures are left unwritten on purpose, and
        // their handles must stay -1.
        ASSERT_TRUE(WriteFramePng((dir / "media" / (std::string(name) + ".png")).c_str()));
    }
    LoadShellPictures();
    EXPECT_GE(shellPictures.cockpit, 0);
    EXPECT_GE(shellPictures.title, 0);
    EXPECT_EQ(shellPictures.st, -1);
    EXPECT_EQ(shellPictures.cursor, -1);
    for (int handle : lifeCells) {
        int w = 0, h = 0;
        ASSERT_EQ(ImageSize(handle, &w, &h), 0);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 8);
    }
    for (int handle : glyphs) {
        int w = 0, h = 0;
        ASSERT_EQ(ImageSize(handle, &w, &h), 0);
        EXPECT_EQ(w, 8);
        EXPECT_EQ(h, 8);
    }
}

TEST_F(AssetsTest, StageMusicCatalogue) {
    struct Case {
        int n;
        const char* file; // nullptr: nothing is loaded
        int slot;
    };
    const Case cases[] = {
        {1, "tw022.mp3", 1}, {2, "tw068.mp3", 1}, {6, "tw014b.mp3", 1}, {7, "tw067.mp3", 2},
        {8, "st013.mp3", 4}, {9, "tw044.mp3", 3}, {10, "tw039.mp3", 3}, {11, "ST009.mp3", 4},
        {0, nullptr, 0},     {12, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        fs::remove_all(dir / "music");
        // Cleared by hand so that a track from the previous case cannot pass for one loaded now.
        musicSlot.fill(-1);
        if (c.file != nullptr) WriteWav(dir / "music" / c.file, 300); // read by its content
        // Stage numbers outside the catalogue, 0 and 12 here, also report success; they just fill
        // no slot.
        EXPECT_EQ(LoadStageMusic(c.n), 1);
        for (int slot = 0; slot < 5; ++slot) {
            EXPECT_EQ(musicSlot[static_cast<size_t>(slot)] >= 0,
                      c.file != nullptr && slot == c.slot)
                << "slot " << slot;
        }
    }
}

TEST_F(AssetsTest, ReloadingASlotReleasesTheTrackItReplaces) {
    WriteWav(dir / "music" / "tw022.mp3", 100);
    // A load that kept the old track would use up one handle each time round, and the last loads
    // would then fail.
    for (int i = 0; i < 300; ++i) LoadStageMusic(1);
    EXPECT_GE(musicSlot[1], 0) << "the kit ran out of sound handles";
}

TEST_F(AssetsTest, PlayMusicRules) {
    LoadFourTracks();

    // Slot 4 plays once; asking again while it plays changes nothing (no restart).
    EXPECT_TRUE(PlayMusic(4, 1));
    Wait(30); // 480 ms
    // False means that nothing was started. A restart at 480 ms would leave the track only 560 ms
    // along at the next check, still playing.
    EXPECT_FALSE(PlayMusic(4, 1));
    Wait(35); // 1040 ms since the start
    EXPECT_FALSE(Playing(4));

    // Other slots loop, and starting one stops the others.
    EXPECT_TRUE(PlayMusic(2, 1));
    EXPECT_TRUE(PlayMusic(1, 1));
    EXPECT_FALSE(Playing(2));
    Wait(70); // 1120 ms
    // 1120 ms is past the end of a one-second track, so it can still sound only by looping.
    EXPECT_TRUE(Playing(1));
    EXPECT_FALSE(PlayMusic(1, 1));
    EXPECT_TRUE(Playing(1));

    // Slot 0 is silence: everything stops.
    StartSound(musicSlot[3], SoundLoop, 1);
    // Slot 3 was started behind PlayMusic's back, so silence must stop the slots themselves and
    // not just the track PlayMusic last chose.
    EXPECT_TRUE(PlayMusic(0, 1));
    for (int slot = 1; slot <= 4; ++slot) EXPECT_FALSE(Playing(slot)) << "slot " << slot;
    EXPECT_FALSE(PlayMusic(5, 1));
    EXPECT_FALSE(PlayMusic(-1, 1));
}

TEST_F(AssetsTest, PausedMusicResumesWhereItStopped) {
    LoadFourTracks();
    ASSERT_TRUE(PlayMusic(4, 1));
    Wait(40); // 640 ms played
    StopAllMusic();
    EXPECT_FALSE(Playing(4));
    // These 160 ms pass while the music is stopped and must not count as played time.
    Wait(10);
    // The second argument 0 resumes the track, where 1 starts it from the beginning.
    ASSERT_TRUE(PlayMusic(4, 0));
    Wait(15); // 880 ms played
    EXPECT_TRUE(Playing(4));
    Wait(15); // 1120 ms played: over; from the start it would still be playing
    EXPECT_FALSE(Playing(4));
}

TEST_F(AssetsTest, JingleAndBattleMusicStartOnlyWhenNotPlaying) {
    LoadFourTracks();
    ASSERT_TRUE(PlayMusic(1, 1));
    StartJingle();
    EXPECT_TRUE(Playing(4));
    EXPECT_FALSE(Playing(1));
    Wait(40);
    // A restart here, at 640 ms, would leave the jingle only 400 ms along at the next check and
    // still playing.
    StartJingle(); // already playing: not restarted
    Wait(25);      // 1040 ms since the jingle began
    EXPECT_FALSE(Playing(4));

    StartBattleMusic();
    EXPECT_TRUE(Playing(3));
    Wait(70);
    EXPECT_TRUE(Playing(3)); // looping
    StopAllMusic();
    EXPECT_FALSE(Playing(3));
}

} // namespace
