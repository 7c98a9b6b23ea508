// Snapshots over the committed replays: every few hundred loop passes of a playback the whole
// game is saved, played on for a stretch, restored and played the same stretch again; both
// stretches must end in the same state hash, and the playback, for all the going back, must
// still end with the hash its manifest holds. Each replay runs the whole program in a child
// process (the program starts its kit once), as `make replays` plays it: by its bare name,
// Attack held between Play frames, with a fresh save.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "manifest.h"
#include "shell/entry.h"
#include "shell/snapshot.h"
#include "shell/state_hash.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Field;
using testsupport::ManifestReplay;
using testsupport::ManifestReplayNames;
using testsupport::ManifestReplays;
using testsupport::ReadLines;
using testsupport::ReadText;
using testsupport::replayDir;
using testsupport::ReplayTestName;
using testsupport::ScratchDir;
using testsupport::WriteText;

using Replay = ManifestReplay;

// A body reference names every pool's slots, and nothing else.
TEST(BodyRefs, EverySlotOfEveryPoolAndNothingElse) {
    EXPECT_EQ(RefTo(nullptr), NoBody);
    EXPECT_EQ(BodyAt(NoBody), nullptr);
    EXPECT_EQ(RefTo(&player), (BodyRef{PoolId::Hero, 0}));
    EXPECT_EQ(BodyAt(RefTo(&player)), &player);
    struct Pool {
        Body* first;
        std::size_t size;
        PoolId id;
    };
    for (const Pool& p : {Pool{attackSlots.data(), attackSlots.size(), PoolId::Attacks},
                          Pool{enemies.data(), enemies.size(), PoolId::Enemies},
                          Pool{bolts.data(), bolts.size(), PoolId::Bolts},
                          Pool{mapObjects.data(), mapObjects.size(), PoolId::MapObjects},
                          Pool{fixedObjects.data(), fixedObjects.size(), PoolId::FixedObjects}}) {
        for (std::size_t i = 0; i < p.size; ++i) {
            const BodyRef ref = RefTo(p.first + i);
            EXPECT_EQ(ref, (BodyRef{p.id, static_cast<uint8_t>(i)}));
            EXPECT_EQ(BodyAt(ref), p.first + i);
        }
        EXPECT_EQ(BodyAt(BodyRef{p.id, static_cast<uint8_t>(p.size)}), nullptr);
    }
    EXPECT_EQ(BodyAt(BodyRef{PoolId::Hero, 1}), nullptr);
    Body own{};
    EXPECT_EQ(RefTo(&own), (BodyRef{PoolId::Outside, 0}));
    EXPECT_EQ(BodyAt(RefTo(&own)), nullptr);
}

// ---- The child: the playback, with the round trips run from the pass observer ----

constexpr int64_t Every = 250;   // passes between round trips
constexpr int64_t Stretch = 150; // passes played from each snapshot

struct Trips {
    int64_t passes = 0;
    int made = 0, failed = 0;
    int withOwner = 0, withPlatform = 0; // trips that began with a body referring to another
    bool inside = false;
} trips;

// Passes until the program would end, at most `count`; the hash it ends with.
uint64_t PlayOn(int64_t count, int64_t& played) {
    for (played = 0; played < count;) {
        ++played;
        if (RunLoopPass() == LoopPass::End) break;
    }
    return StateHash();
}

bool AnyReference() {
    for (const Body& b : bolts)
        if (b.inUse != 0 && b.owner != NoBody) return true;
    for (const Explosion& e : explosions)
        if (e.life > 0 && e.owner != NoBody) return true;
    return false;
}

void RoundTrip() {
    if (trips.inside || ++trips.passes % Every != 0) return;
    trips.inside = true;
    trips.withOwner += AnyReference() ? 1 : 0;
    trips.withPlatform += player.platform != NoBody ? 1 : 0;
    auto saved = std::make_unique<GameSnapshot>();
    SaveGameSnapshot(*saved);
    const uint64_t before = StateHash();
    int64_t firstPlayed = 0, secondPlayed = 0;
    const uint64_t first = PlayOn(Stretch, firstPlayed);
    RestoreGameSnapshot(*saved);
    const bool restored = StateHash() == before;
    const uint64_t second = PlayOn(Stretch, secondPlayed);
    ++trips.made;
    if (!restored || first != second || firstPlayed != secondPlayed) {
        ++trips.failed;
        std::fprintf(stderr,
                     "round trip at pass %lld: %s, %016llx after %lld passes, then %016llx "
                     "after %lld\n",
                     static_cast<long long>(trips.passes),
                     restored ? "restored" : "restore changed the hash",
                     static_cast<unsigned long long>(first), static_cast<long long>(firstPlayed),
                     static_cast<unsigned long long>(second), static_cast<long long>(secondPlayed));
    }
    trips.inside = false;
}

[[noreturn]] void PlayInChild(const fs::path& folder, const std::string& name) {
    if (chdir(folder.c_str()) != 0) _exit(2);
    std::fflush(nullptr);
    if (std::freopen("out.txt", "w", stdout) == nullptr) _exit(2);
    if (std::freopen("err.txt", "w", stderr) == nullptr) _exit(2);
    SetPassObserver(RoundTrip);
    std::vector<std::string> args = {"grandulo", "--headless", "--no-raster",
                                     "--pad",    "attack.pad", name + ".rep"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = GameMain(static_cast<int>(args.size()), argv.data());
    if (std::FILE* f = std::fopen("trips.txt", "w")) {
        std::fprintf(f, "%d %d %d %d\n", trips.made, trips.failed, trips.withOwner,
                     trips.withPlatform);
        std::fclose(f);
    }
    std::fflush(nullptr);
    _exit(status);
}

// ---- The parent ----

class SnapshotRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(SnapshotRoundTrip, RestoredStretchesEndAlikeAndThePlaybackEndsAsRecorded) {
    Replay replay;
    for (const Replay& r : ManifestReplays())
        if (r.name == GetParam()) replay = r;
    ASSERT_FALSE(replay.summary.empty()) << replay.name;
    ScratchDir scratch("snapshot");
    for (const char* folder : {"data", "media", "sound", "music"})
        fs::create_directory_symlink(fs::path(GRANDULO_GAME_DIR) / folder, scratch.path / folder);
    WriteText(scratch.path / "save/save.dat", "0\r\n0\r\n");
    WriteText(scratch.path / "attack.pad", "10*999999999999\n");
    fs::copy_file(replayDir / (replay.name + ".rep"), scratch.path / (replay.name + ".rep"));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) PlayInChild(scratch.path, replay.name);
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    const std::string err = ReadText(scratch.path / "err.txt");
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << err;

    std::istringstream counts(ReadText(scratch.path / "trips.txt"));
    int made = -1, failed = -1, withOwner = -1, withPlatform = -1;
    counts >> made >> failed >> withOwner >> withPlatform;
    EXPECT_GE(made, 4) << "too short a playback to test";
    EXPECT_EQ(failed, 0) << err;
    const std::string summary = ReadText(scratch.path / "out.txt");
    EXPECT_EQ(Field(summary, "stateHash"), Field(replay.summary, "stateHash"));
    std::printf("%s: %d round trips, %d with an owner set, %d on a platform\n", replay.name.c_str(),
                made, withOwner, withPlatform);
}

INSTANTIATE_TEST_SUITE_P(Manifest, SnapshotRoundTrip, ::testing::ValuesIn(ManifestReplayNames()),
                         ReplayTestName);

} // namespace
