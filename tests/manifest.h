// The committed replays as tests/replays/manifest.txt lists them, for the tests that play them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace testsupport {

inline const fs::path replayDir = fs::path(GRANDULO_SOURCE_DIR) / "tests/replays";

struct ManifestReplay {
    std::string name;
    std::vector<std::string> args; // the autoplay's, after the name
    std::string summary;           // the headless runner's summary line after playing it
};

inline std::vector<ManifestReplay> ManifestReplays() {
    std::vector<ManifestReplay> replays;
    for (const std::string& line : ReadLines(replayDir / "manifest.txt")) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "replay") {
            replays.emplace_back();
            in >> replays.back().name;
            for (std::string a; in >> a;) replays.back().args.push_back(a);
        } else if (word == "summary" && !replays.empty()) {
            replays.back().summary = line.substr(line.find('{'));
        }
    }
    return replays;
}

inline std::vector<std::string> ManifestReplayNames() {
    std::vector<std::string> names;
    for (const ManifestReplay& r : ManifestReplays()) names.push_back(r.name);
    return names;
}

// A replay's name as a test name: "stage3-side" -> "stage3_side".
inline std::string ReplayTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

} // namespace testsupport
