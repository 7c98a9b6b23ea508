// A track source of the audio compiler (the note language), rendered when it lasts at most a
// few seconds: what it accepts gives finite samples inside the soft clip's range.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "audio/source.h"
#include "content_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<float> stereo;
    std::string summary;
    // Long tracks are refused before any rendering, so the parsers see every input quickly.
    if (!audio::RenderTrack("fuzz.mml", in, 4.0, &stereo, &summary)) {
        fuzz::Check(!summary.empty(), "a refused source says why");
        return 0;
    }
    fuzz::Check(stereo.size() % 2 == 0 && stereo.size() <= 2 * (4 * 44100 + 1), "length");
    for (float v : stereo) fuzz::Check(std::isfinite(v) && std::fabs(v) <= 1.5f, "sample range");
    return 0;
}
