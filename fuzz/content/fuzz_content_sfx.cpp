// A sound-effect source of the audio compiler: a source it accepts renders to at most ten
// seconds of finite samples inside the soft clip's range.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "audio/source.h"
#include "content_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<float> samples;
    std::string summary;
    if (!audio::RenderEffect("fuzz.sfx", in, &samples, &summary)) {
        fuzz::Check(!summary.empty(), "a refused source says why");
        return 0;
    }
    fuzz::Check(samples.size() <= 10 * 44100 + 1, "at most ten seconds");
    for (float v : samples) fuzz::Check(std::isfinite(v) && std::fabs(v) <= 1.5f, "sample range");
    return 0;
}
