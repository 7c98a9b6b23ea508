// The committed replays of tests/replays: every stage by its main route and through its side
// area, a whole normal game and a boss rush, each played back headless by the built program
// and held to what tests/replays/manifest.txt says its playback ends with. The manifest's
// expectations come from the optimised build (`make replays`); these tests run the sanitizer
// build, so a difference between the two builds fails here too.
#include <gtest/gtest.h>

#include "manifest.h"
#include "support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::Field;
using testsupport::ReadLines;
using testsupport::ReadText;
using testsupport::replayDir;
using testsupport::ReplayTestName;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WriteText;

std::string Remake(const std::string& name) {
    return "If a change to the content or the game logic moved it on purpose, make it again "
           "with\n    make replays ONLY=\"" +
           name +
           "\"\n(or `make replays` for all of them) and commit tests/replays/. Otherwise the "
           "change broke the replay: see docs/maps.md, \"When a replay test fails\".";
}

// One area of a playback: see the manifest's header.
struct AreaRow {
    std::string name; // S-A, with "s" for the side areas 9 and 10
    int frames = 0, clock = 0, hits = 0, damage = 0;
    bool operator==(const AreaRow&) const = default;
};

std::string Show(const AreaRow& r) {
    std::ostringstream s;
    s << r.name << " frames " << r.frames << " clock " << r.clock << " hits " << r.hits
      << " damage " << r.damage;
    return s.str();
}

// One boss fight as the search played it (the manifest's `fight` lines).
struct FightRow {
    int stage = 0;
    double weight = 0;
    int frames = 0, lost = 0;
    bool kept = false;
};

struct Entry {
    std::string name;
    std::vector<std::string> args; // the autoplay's
    std::string summary;
    std::vector<AreaRow> areas;
    std::vector<int> limits; // each area's time limit in seconds, beside `areas`
    std::vector<FightRow> fights;

    bool Has(const std::string& flag) const {
        return std::find(args.begin(), args.end(), flag) != args.end();
    }
    int Stage() const {
        auto at = std::find(args.begin(), args.end(), "--stage");
        return at != args.end() && at + 1 != args.end() ? std::atoi((at + 1)->c_str()) : 1;
    }
};

std::vector<Entry> ReadManifest() {
    std::vector<Entry> entries;
    for (const std::string& line : ReadLines(replayDir / "manifest.txt")) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "replay") {
            entries.emplace_back();
            in >> entries.back().name;
            for (std::string a; in >> a;) entries.back().args.push_back(a);
        } else if (entries.empty()) {
            continue; // the header
        } else if (word == "summary") {
            entries.back().summary = line.substr(line.find('{'));
        } else if (word == "area") {
            AreaRow r;
            std::string key;
            int limit = 0;
            in >> r.name >> key >> r.frames >> key >> r.clock >> key >> r.hits >> key >> r.damage >>
                key >> limit;
            entries.back().areas.push_back(r);
            entries.back().limits.push_back(limit);
        } else if (word == "fight") {
            FightRow f;
            std::string key, kept;
            in >> f.stage >> key >> f.weight >> key >> f.frames >> key >> f.lost >> kept;
            f.kept = kept == "kept";
            entries.back().fights.push_back(f);
        }
    }
    return entries;
}

std::vector<std::string> ManifestNames() {
    std::vector<std::string> names;
    for (const Entry& e : ReadManifest()) names.push_back(e.name);
    return names;
}

Entry EntryNamed(const std::string& name) {
    for (Entry& e : ReadManifest())
        if (e.name == name) return e;
    return Entry{};
}

// What a trace line says, as numbers.
struct Frame {
    int frame, scene, stage, area, life, hurtTimer, bossLife, areaFrames, lives;
};

int IntField(const std::string& json, const std::string& key) {
    return std::atoi(Field(json, key).c_str());
}

std::vector<Frame> ParseTrace(const std::string& text) {
    std::vector<Frame> frames;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l.empty()) continue;
        frames.push_back({IntField(l, "frame"), IntField(l, "scene"), IntField(l, "stage"),
                          IntField(l, "area"), IntField(l, "life"), IntField(l, "hurtTimer"),
                          IntField(l, "bossLife"), IntField(l, "areaFrames"),
                          IntField(l, "lives")});
    }
    return frames;
}

// The manifest's area rows from a trace, for the frames the recording holds. A trace line shows
// the stage and area after its frame; the frame that ends a boss rush arena already shows the
// next stage's card (scene 1) and belongs to the arena before.
std::vector<AreaRow> AreaRows(const std::vector<Frame>& trace, int recorded) {
    std::vector<AreaRow> rows;
    std::string current;
    int lastHurt = 0, lastLife = trace.empty() ? 0 : trace.front().life;
    for (const Frame& f : trace) {
        if (f.frame >= recorded) break;
        const std::string name =
            std::to_string(f.stage) + "-" +
            (f.area == 9 || f.area == 10 ? std::string("s") : std::to_string(f.area));
        if (rows.empty() || (name != current && f.scene != 1)) {
            rows.push_back(AreaRow{name});
            current = name;
        }
        AreaRow& row = rows.back();
        row.frames += 1;
        row.clock = f.areaFrames;
        if (f.hurtTimer > lastHurt) row.hits += 1;
        row.damage += std::max(0, lastLife - f.life);
        lastHurt = f.hurtTimer;
        lastLife = f.life;
    }
    return rows;
}

// The replay file's header and the length of its body.
struct Header {
    int mode = -1, seed = -1;
    long frames = -1;
    size_t body = 0;
    bool pauseRecorded = false;
};

Header ReadHeader(const fs::path& path) {
    const std::string bytes = ReadText(path);
    Header h;
    std::istringstream in(bytes);
    in >> h.mode >> h.seed >> h.frames;
    size_t at = 0;
    for (int newlines = 0; at < bytes.size() && newlines < 3; ++at)
        if (bytes[at] == '\n') ++newlines;
    h.body = bytes.size() - at;
    for (size_t i = at; i < bytes.size(); ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0x80) != 0) h.pauseRecorded = true;
    return h;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Playback {
    int status = -1;
    std::string summary, trace, err;
};

// A game folder of the built content with a fresh save, as `make replays` plays them: Attack
// is held on the screens between Play frames, as a viewer passes the result screens (the final
// result waits for it); Play frames read the recording.
class ReplayFolder {
  public:
    ReplayFolder() : scratch_("replays") {
        for (const char* folder : {"data", "media", "sound", "music"})
            fs::create_directory_symlink(fs::path(GRANDULO_GAME_DIR) / folder,
                                         scratch_.path / folder);
        WriteText(scratch_.path / "save/save.dat", "0\r\n0\r\n");
        WriteText(scratch_.path / "attack.pad", "10*999999999999\n");
    }
    // The replay is played by its bare name, as `make replays` plays it. `pad`, when given,
    // is the live pad script instead of Attack held; `tag` names the trace.
    Playback Play(const std::string& name, bool raster, const std::string& pad = "",
                  const std::string& tag = "") const {
        const std::string trace = name + tag + (raster ? ".drawn" : "") + ".jsonl";
        fs::copy_file(replayDir / (name + ".rep"), scratch_.path / (name + ".rep"),
                      fs::copy_options::overwrite_existing);
        std::string padFile = "attack.pad";
        if (!pad.empty()) {
            padFile = name + tag + ".pad";
            WriteText(scratch_.path / padFile, pad);
        }
        auto run = RunProgram(scratch_.path, "--headless --pad " + padFile + " " +
                                                 (raster ? "" : "--no-raster ") + "--trace " +
                                                 trace + " " + name + ".rep");
        return {run.status, run.out.substr(0, run.out.find('\n')), ReadText(scratch_.path / trace),
                run.err};
    }

  private:
    ScratchDir scratch_;
};

// The areas a trace goes through, in order, one entry per visit, up to `last` (a line index).
std::vector<int> AreasOf(const std::vector<Frame>& trace, size_t from, size_t last) {
    std::vector<int> areas;
    for (size_t i = from; i <= last && i < trace.size(); ++i)
        if (areas.empty() || areas.back() != trace[i].area) areas.push_back(trace[i].area);
    return areas;
}

// Checks that the stage of a trace that starts at line `from` is cleared: its areas in order,
// the boss fought down from full life and the stage result reached over it. Gives the line of
// the result (trace.size() when there is none).
size_t ExpectStageCleared(const std::vector<Frame>& trace, size_t from, int stage, bool side) {
    size_t result = from;
    while (result < trace.size() && trace[result].scene != 6) ++result;
    if (result == trace.size()) {
        ADD_FAILURE() << "stage " << stage << " never reaches its result";
        return result;
    }
    const Frame& cleared = trace[result];
    EXPECT_EQ(cleared.stage, stage);
    EXPECT_EQ(cleared.area, 3);
    EXPECT_LE(cleared.bossLife, 0) << "stage " << stage; // a last blow may take it below 0
    EXPECT_GT(cleared.life, 0);
    int highest = 0;
    for (size_t i = from; i <= result; ++i) {
        EXPECT_EQ(trace[i].stage, stage) << "frame " << trace[i].frame;
        EXPECT_NE(trace[i].scene, 3)
            << "a life was lost in stage " << stage << ", frame " << trace[i].frame;
        if (trace[i].area == 3) highest = std::max(highest, trace[i].bossLife);
    }
    EXPECT_GT(highest, cleared.bossLife) << "the boss of stage " << stage << " was never fought";
    const std::vector<int> areas = AreasOf(trace, from, result);
    if (side) {
        EXPECT_EQ(areas.size() >= 2 ? areas[1] : 0, 9) << "stage " << stage << ": no side area";
        EXPECT_EQ(areas.front(), 1);
        EXPECT_EQ(areas.back(), 3);
        EXPECT_NE(std::find(areas.begin(), areas.end(), 2), areas.end());
    } else {
        EXPECT_EQ(areas, (std::vector<int>{1, 2, 3})) << "stage " << stage;
    }
    return result;
}

class CommittedReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CommittedReplay, PlaysBackAsRecordedAndFinishesItsRun) {
    const Entry entry = EntryNamed(GetParam());
    const fs::path file = replayDir / (entry.name + ".rep");
    ASSERT_TRUE(fs::is_regular_file(file)) << file << " is missing. " << Remake(entry.name);
    ASSERT_FALSE(entry.summary.empty())
        << "the manifest has no summary for " << entry.name << ". " << Remake(entry.name);

    // An ordinary replay file: three header lines, then one input byte per recorded frame.
    const Header header = ReadHeader(file);
    const bool rush = entry.Has("--rush"), whole = entry.Has("--whole");
    const int stage = entry.Stage();
    const int mode = rush ? 7 : whole || stage == 1 ? 0 : stage;
    EXPECT_EQ(header.mode, mode);
    EXPECT_GE(header.seed, 0);
    EXPECT_LE(header.seed, 10000);
    EXPECT_EQ(static_cast<long>(header.body), header.frames);
    EXPECT_FALSE(header.pauseRecorded);

    ReplayFolder folder;
    const Playback run = folder.Play(entry.name, false);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Frame> trace = ParseTrace(run.trace);
    ASSERT_FALSE(trace.empty());

    // Where it ends: the whole summary, state hash included, as the optimised build made it.
    // The area rows say where a difference began.
    const std::vector<AreaRow> rows = AreaRows(trace, static_cast<int>(header.frames));
    std::ostringstream areas;
    for (size_t i = 0; i < std::max(rows.size(), entry.areas.size()); ++i) {
        const std::string now = i < rows.size() ? Show(rows[i]) : "-";
        const std::string then = i < entry.areas.size() ? Show(entry.areas[i]) : "-";
        areas << "    " << now << (now == then ? "" : "   (recorded: " + then + ")") << "\n";
    }
    EXPECT_EQ(run.summary, entry.summary)
        << "tests/replays/" << entry.name << ".rep no longer plays back as recorded.\n"
        << "Its areas now:\n"
        << areas.str() << Remake(entry.name);
    EXPECT_EQ(rows, entry.areas) << "Its areas now:\n" << areas.str() << Remake(entry.name);

    // What the run must achieve, whatever its inputs.
    if (rush) {
        std::vector<int> stages;
        int defeats = 0;
        for (size_t i = 0; i < trace.size(); ++i) {
            const Frame& f = trace[i];
            EXPECT_EQ(f.area, 3);
            EXPECT_EQ(f.lives, 1);
            EXPECT_NE(f.scene, 3) << "the rush's one life was lost at frame " << f.frame;
            if (f.scene == 1) continue; // the next arena's card: counted with the arena before
            if (stages.empty() || stages.back() != f.stage) stages.push_back(f.stage);
            if (i > 0 && trace[i - 1].stage == f.stage && trace[i - 1].bossLife > 0 &&
                f.bossLife <= 0)
                ++defeats;
        }
        EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(defeats, 7); // six bosses, the last one twice
        EXPECT_EQ(trace.back().scene, 8) << "the rush never reached its final result";
        EXPECT_GT(trace.back().life, 0);
        EXPECT_EQ(Field(run.summary, "progress"), "7") << "the ending never came";
        EXPECT_EQ(Field(run.summary, "hiScore"), "0");
    } else if (whole) {
        // Each stage from where the one before ended; the last result is the last Play frame.
        size_t at = 0;
        for (int s = 1; s <= 6 && at < trace.size(); ++s)
            at = ExpectStageCleared(trace, at, s, false) + 1;
        EXPECT_EQ(at, trace.size()) << "play went on after stage 6";
        EXPECT_EQ(Field(run.summary, "continues"), "0");
        EXPECT_EQ(Field(run.summary, "progress"), "7") << "the ending never came";
        EXPECT_EQ(Field(run.summary, "scene"), "13");
    } else {
        ExpectStageCleared(trace, 0, stage, entry.Has("--side"));
    }
}

INSTANTIATE_TEST_SUITE_P(Manifest, CommittedReplay, ::testing::ValuesIn(ManifestNames()),
                         ReplayTestName);

// The proof the content is kept to: each stage cleared by both routes, a normal game to the
// ending and a boss rush won, each replay named once and present.
TEST(CommittedReplays, CoverEveryStageByBothRoutesAWholeGameAndARush) {
    std::map<std::string, int> runs;
    for (const Entry& e : ReadManifest()) {
        std::string what = e.Has("--rush")    ? "rush"
                           : e.Has("--whole") ? "game"
                                              : "stage" + std::to_string(e.Stage());
        if (e.Has("--side")) what += "-side";
        runs[what] += 1;
        EXPECT_TRUE(fs::is_regular_file(replayDir / (e.name + ".rep"))) << e.name;
    }
    std::map<std::string, int> wanted{{"game", 1}, {"rush", 1}};
    for (int s = 1; s <= 6; ++s) {
        wanted["stage" + std::to_string(s)] = 1;
        wanted["stage" + std::to_string(s) + "-side"] = 1;
    }
    EXPECT_EQ(runs, wanted);
    // No replay left behind without its manifest block.
    for (const auto& file : fs::directory_iterator(replayDir)) {
        if (file.path().extension() != ".rep") continue;
        EXPECT_FALSE(EntryNamed(file.path().stem().string()).name.empty())
            << file.path().filename() << " is not in the manifest";
    }
}

// The climb the content is tuned to, as the committed runs measure it (the test above holds
// the area rows to the playbacks): stages 1 and 2 each hurt the hero at least twice on the
// main route, the life the main route loses rises from stage to stage, no boss costs more
// than half the hero's 16 in any run nor in the careful fight (the search's highest weight
// on his life), and every time limit gives 1.7 to 2.5 times the time a stage's run took.
TEST(CommittedReplays, ClimbInDifficultyAndFairTimeLimits) {
    std::map<int, int> mainLoss, mainHits;
    for (const Entry& e : ReadManifest()) {
        const bool mainRoute = !e.Has("--side") && !e.Has("--whole") && !e.Has("--rush");
        ASSERT_EQ(e.limits.size(), e.areas.size()) << e.name;
        for (size_t i = 0; i < e.areas.size(); ++i) {
            const AreaRow& a = e.areas[i];
            const double ratio = e.limits[i] * 60.0 / std::max(1, a.clock);
            if (e.Has("--rush")) {
                // The rush has the stages' limits but its own fights: five special shots fell
                // the toad in a third of the time, and with one life carried through six
                // arenas the search fights only carefully, so it is held to never being short.
                EXPECT_GE(ratio, 1.5) << e.name << " " << Show(a) << ": the limit is too tight";
            } else {
                EXPECT_GE(ratio, 1.7) << e.name << " " << Show(a) << ": the limit is too tight";
                EXPECT_LE(ratio, 2.5) << e.name << " " << Show(a) << ": the limit is too loose";
            }
            const bool arena = a.name.size() == 3 && a.name[2] == '3';
            if (arena) {
                EXPECT_LE(a.damage, 8) << e.name << " " << Show(a);
            }
            if (mainRoute) {
                mainLoss[e.Stage()] += a.damage;
                mainHits[e.Stage()] += a.hits;
            }
        }
        int kept = 0;
        for (const FightRow& f : e.fights) {
            kept += f.kept ? 1 : 0;
            if (f.weight >= 1000) {
                EXPECT_LE(f.lost, 8) << e.name << ": stage " << f.stage;
            }
        }
        EXPECT_EQ(kept, e.Has("--whole") || e.Has("--rush") ? 6 : 1) << e.name;
    }
    ASSERT_EQ(mainLoss.size(), 6u);
    EXPECT_GE(mainHits[1], 2);
    EXPECT_GE(mainHits[2], 2);
    for (int s = 2; s <= 6; ++s)
        EXPECT_GT(mainLoss[s], mainLoss[s - 1]) << "stage " << s << " against stage " << s - 1;
}

// Drawing must never change the game: stage 1 played with every picture drawn ends the same,
// frame for frame, as it does undrawn (which is how the tests above and `make replays` play).
TEST(CommittedReplays, StageOneEndsTheSameDrawnAndUndrawn) {
    ReplayFolder folder;
    const Playback undrawn = folder.Play("stage1", false);
    const Playback drawn = folder.Play("stage1", true);
    ASSERT_EQ(undrawn.status, 0) << undrawn.err;
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.summary, undrawn.summary);
    EXPECT_EQ(Field(drawn.summary, "stateHash").size(), 18u); // 16 hex digits and the quotes
    const std::vector<std::string> a = Lines(undrawn.trace), b = Lines(drawn.trace);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "trace line " << i;
}

// Live pauses while the replay is watched: two frames after each of the first three sword hits
// on the boss (its 30 frames of protection outlast none of them), 60 frames into the wait after
// its last explosion and on that wait's last frame. The Play frames are those of the plain
// playback, and the game still goes on to stage 2.
TEST(CommittedReplays, LivePausesChangeNoPlayFrame) {
    ReplayFolder folder;
    const Playback plain = folder.Play("stage1", false, "0\n", ".plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> plainLines = Lines(plain.trace);
    std::vector<int> exits, hits;
    int result = -1;
    for (size_t i = 0; i < plainLines.size(); ++i) {
        const std::string& line = plainLines[i];
        const int frame = IntField(line, "frame");
        if (IntField(line, "scene") == 5) exits.push_back(frame);
        if (IntField(line, "scene") == 6 && result < 0) result = frame;
        if (i > 0 && IntField(line, "area") == 3 &&
            IntField(line, "bossLife") < IntField(plainLines[i - 1], "bossLife"))
            hits.push_back(frame);
    }
    ASSERT_GE(hits.size(), 3u);
    ASSERT_GT(result, 0);
    const std::vector<int> pauses = {hits[0] + 2, hits[1] + 2, hits[2] + 2, result - 60, result};

    // Loop pass of Play frame f: one for the title, 61 for the stage card, one for each Play
    // frame before, 51 for each area change before it, and 33 for each pause before it
    // (Pause let go, pressed again for CONTINUE, which comes 31 passes later).
    std::string pad;
    int pass = 1;
    for (size_t k = 0; k < pauses.size(); ++k) {
        int at = 63 + pauses[k] + 33 * static_cast<int>(k);
        for (int e : exits) at += e < pauses[k] ? 51 : 0;
        pad += "0*" + std::to_string(at - pass) + "\n80\n0\n80\n";
        pass = at + 3;
    }
    const Playback paused = folder.Play("stage1", false, pad, ".paused");
    ASSERT_EQ(paused.status, 0) << paused.err;

    std::vector<int> pausedOn;
    std::vector<std::string> pausedLines = Lines(paused.trace);
    for (std::string& line : pausedLines) {
        const size_t at = line.find("\"scene\":4,");
        if (at == std::string::npos) continue;
        pausedOn.push_back(IntField(line, "frame"));
        line.replace(at, 10, "\"scene\":2,");
    }
    // The last one came on the frame that brought the stage result: that frame does not pause.
    EXPECT_EQ(pausedOn, std::vector<int>(pauses.begin(), pauses.end() - 1));
    ASSERT_EQ(pausedLines.size(), plainLines.size());
    for (size_t i = 0; i < plainLines.size(); ++i)
        ASSERT_EQ(pausedLines[i], plainLines[i]) << "frame " << i;
    EXPECT_EQ(IntField(paused.summary, "stage"), 2);
    EXPECT_EQ(Field(paused.summary, "stateHash"), Field(plain.summary, "stateHash"));
}

} // namespace
