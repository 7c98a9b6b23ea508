// The audio step of the content compiler: assets/sound/*.sfx -> sound/*.wav and
// assets/music/*.mml -> music/*.mp3, two files at a time (one per core). Quiet unless asked
// for the level figures of every file.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../content.h"
#include "source.h"

namespace {

namespace fs = std::filesystem;

// Every file the game loads; the build fails if a source for one of them is missing.
const char* const RequiredSounds[] = {
    "swing06_h", "swing13",  "hit_s09", "hit_p00_a", "hit_s06",   "gun23",   "gun25",   "weapon00",
    "power09",   "voice012", "bom01",   "bom17_a",   "metal27_a", "crash19", "gun14_a", "bosu23_c",
    "goro05",    "swing01",  "mizu01",  "pi79",      "mecha35",   "swing11", "fire01",  "unari00",
    "voice033",  "swing17",  "on01",    "byoro09",   "bell15a",   "bell03",  "coin03"};
// HasAll compares these with the file stems exactly, capitals included, so ST009 needs a source
// spelled ST009.mml.
const char* const RequiredTracks[] = {"tw022", "tw068", "tw013", "tw036", "tw051", "tw014b",
                                      "tw067", "tw044", "tw039", "st013", "ST009"};

// One output file to build. Collect fills in the paths and the kind; the worker that claims the
// job writes ok and summary, which are read only after both workers have finished.
struct Job {
    std::string source, target, shown;
    bool music = false;
    bool ok = false;
    std::string summary;
};

// Appends a job for each regular file in dir with exactly the extension ext. It fails only when
// the folder is missing; an empty folder succeeds here and is caught later by HasAll.
bool Collect(const fs::path& dir, const char* ext, const fs::path& outDir, const char* outExt,
             bool music, std::vector<Job>* jobs) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "audio: no folder %s\n", dir.string().c_str());
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ext)
            files.push_back(entry.path());
    // Directory iteration has no specified order, so sorting keeps the job list the same from one
    // build to the next.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        Job j;
        j.source = f.string();
        std::string stem = f.stem().string();
        j.target = (outDir / (stem + outExt)).string();
        // Only the last folder name is kept for messages, for example sound/gun23.wav.
        j.shown = (outDir.filename() / (stem + outExt)).string();
        j.music = music;
        jobs->push_back(j);
    }
    return true;
}

// Goes through the whole list instead of stopping at the first gap. The music flag is compared
// too, so a track cannot stand in for a sound of the same stem.
bool HasAll(const std::vector<Job>& jobs, const char* const* names, size_t count, bool music) {
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        bool found = std::any_of(jobs.begin(), jobs.end(), [&](const Job& j) {
            return j.music == music && fs::path(j.source).stem() == names[i];
        });
        if (!found) {
            std::fprintf(stderr, "audio: no source for %s%s\n", names[i], music ? ".mp3" : ".wav");
            ok = false;
        }
    }
    return ok;
}

} // namespace

// Returns 0 when every file was built and 1 otherwise. Nothing is encoded until both folders have
// been read and the required names found.
int BuildAudio(const char* assetDir, const char* outDir, bool levels) {
    const fs::path in(assetDir), out(outDir);
    std::error_code ec;
    fs::create_directories(out / "sound", ec);
    fs::create_directories(out / "music", ec);
    std::vector<Job> jobs;
    if (!Collect(in / "sound", ".sfx", out / "sound", ".wav", false, &jobs) ||
        !Collect(in / "music", ".mml", out / "music", ".mp3", true, &jobs))
        return 1;
    // Both lists are checked, so every missing file is named at once.
    const bool sounds = HasAll(jobs, RequiredSounds, std::size(RequiredSounds), false);
    const bool tracks = HasAll(jobs, RequiredTracks, std::size(RequiredTracks), true);
    const bool complete = sounds && tracks;
    if (!complete) return 1;
    // Longest jobs first so the two workers finish together.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const Job& a, const Job& b) { return a.music && !b.music; });
    // Each next++ hands out a different index, so no job is built twice and the jobs need no lock.
    // The vector must not grow or be reordered while the workers run, since they hold references
    // into it.
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            Job& j = jobs[i];
            j.ok = j.music ? audio::BuildTrack(j.source, j.target, &j.summary)
                           : audio::BuildEffect(j.source, j.target, &j.summary);
        }
    };
    // The calling thread is the second worker. The join has to come before the results are read,
    // because the helper may still be writing its last job.
    std::thread helper(work);
    work();
    helper.join();
    int failed = 0;
    // Reordered by shown name so that the report does not depend on the music-first order used for
    // building.
    std::sort(jobs.begin(), jobs.end(),
              [](const Job& a, const Job& b) { return a.shown < b.shown; });
    for (const Job& j : jobs) {
        if (!j.ok) {
            // For a failed job the summary is printed as the error text; for a good one it holds
            // the level figures.
            std::fprintf(stderr, "audio: %s\n", j.summary.c_str());
            ++failed;
        } else if (levels) {
            std::printf("  %-20s %s\n", j.shown.c_str(), j.summary.c_str());
        }
    }
    if (levels || failed > 0) std::printf("audio: %zu files, %d failed\n", jobs.size(), failed);
    return failed == 0 ? 0 : 1;
}
