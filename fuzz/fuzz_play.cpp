// A mutated stage map and both type tables, then a few hundred loop passes of play with a
// scripted pad: walking, jumping, the sword, the shots, ladders, a pause.
//
// Input: a first line "STAGE AREA" (practice of stage 1..6 at that area, or 7 for the boss
// rush), the map, a NUL byte, data/tekidata.csv, a NUL byte, data/boltdata.csv.
#include <cstring>
#include <string>

#include "effects/explosions.h"
#include "enemies/types.h"
#include "fuzz_support.h"
#include "shell/entry.h"
#include "shell/scenes.h"
#include "world/text_fields.h"

namespace {

constexpr int Passes = 420;

// Raw pad bits a pass (0x01 down, 0x02 left, 0x04 right, 0x08 up, 0x10 sword, 0x20 jump,
// 0x40 shot, 0x80 pause), as a headless pad script.
const char* const PadScript = "0*62\n4*30\n24*14\n14*3\n0\n14*3\n44*2\n0*4\n4*20\n8*20\n"
                              "1*10\n80\n0*5\n80\n0*3\n2*20\n22*14\n54*3\n0\n4*40\n34*20\n"
                              "24*30\n4*60\n10*3\n0\n10*3\n40\n0*5\n40\n4*40\n";

// The part of the input up to the next NUL (or its end); moves `at` past the NUL.
std::string Part(const uint8_t* data, size_t size, size_t& at) {
    const size_t start = at;
    while (at < size && data[at] != 0) ++at;
    std::string part(reinterpret_cast<const char*>(data) + start, at - start);
    if (at < size) ++at;
    return part;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string baku = fuzz::SourceFile("data/baku.dat");
    fuzz::EnterScratchFolder("play");
    fuzz::WriteFile("data/baku.dat", baku);
    fuzz::WriteFile("pad.txt", PadScript);
    fuzz::Require(LoadEffects(), "shipped explosion patterns do not load");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size && data[at] != '\n' && data[at] != 0) ++at;
    std::string first(reinterpret_cast<const char*>(data), at);
    if (at < size && data[at] == '\n') ++at;
    const char* rest = first.c_str();
    int32_t stage = textfields::DecimalPrefix(rest);
    while (*rest == ' ') ++rest;
    while (*rest >= '0' && *rest <= '9') ++rest;
    int32_t area = textfields::DecimalPrefix(rest);
    if (stage < 1 || stage > 7) stage = 1;
    if (area < 1 || area > 10) area = 1;

    const std::string map = Part(data, size, at);
    const std::string enemies = Part(data, size, at);
    const std::string bolts = Part(data, size, at);

    ResetAllGameState();
    fuzz::WriteFile("data/tekidata.csv", enemies);
    fuzz::WriteFile("data/boltdata.csv", bolts);
    if (!LoadTypeTables()) return 0;

    HeadlessConfig config;
    config.noRaster = true;
    config.frames = Passes;
    config.padPath = "pad.txt";
    fuzz::Require(UseHeadless(config), "pad script");
    game.mode = stage;
    StartPlay(stage == 7 ? 1 : stage);
    if (stage != 7) game.area = area;
    char path[32];
    if (game.area == 9 || game.area == 10) {
        std::snprintf(path, sizeof path, "data/map%d-s.csv", game.stage);
    } else {
        std::snprintf(path, sizeof path, "data/map%d-%d.csv", game.stage, game.area);
    }
    fuzz::WriteFile(path, map);
    Scene = SceneId::StageIntro;
    while (RunLoopPass() == LoopPass::Continue) {}
    std::remove(path);
    return 0;
}
