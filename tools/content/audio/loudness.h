// How loud a sound effect is to the ear: K-weighted energy (the broadcast loudness filter: a
// shelf lifting the presence range and a high pass under 40 Hz) summed over the loudest fifth
// of a second, in dB where a full-scale 997 Hz sine reads -3.01. A fifth of a second is about
// how long the ear keeps adding up a sound's energy, so a short click reads quieter than a held
// note of the same peak, as it is heard. Header only: the tests measure the built files with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "../exact_math.h"

namespace audio {

// One biquad in direct form I, in double so the measure does not drift over a long sound.
struct LoudnessFilter {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The K-weighting pre-filter for any sample rate, from its analog shelf and high pass.
inline void KWeighting(double rate, LoudnessFilter* shelf, LoudnessFilter* highPass) {
    const double pi = 3.14159265358979323846;
    double k = exact::Tan(pi * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    double vh = exact::Pow(10.0, 3.999843853973347 / 20.0);
    double vb = exact::Pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    shelf->b0 = (vh + vb * k / q + k * k) / a0;
    shelf->b1 = 2.0 * (k * k - vh) / a0;
    shelf->b2 = (vh - vb * k / q + k * k) / a0;
    shelf->a1 = 2.0 * (k * k - 1.0) / a0;
    shelf->a2 = (1.0 - k / q + k * k) / a0;
    k = exact::Tan(pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    highPass->b0 = 1.0;
    highPass->b1 = -2.0;
    highPass->b2 = 1.0;
    highPass->a1 = 2.0 * (k * k - 1.0) / a0;
    highPass->a2 = (1.0 - k / q + k * k) / a0;
}

constexpr double LoudnessWindow = 0.2; // seconds
constexpr double Silence = -120.0;

// The loudest window's loudness of a mono sound (samples in -1..1). A sound shorter than the
// window counts as that sound followed by silence.
inline double ShortLoudness(const float* x, int n, int rate) {
    if (n <= 0) return Silence;
    LoudnessFilter shelf, highPass;
    KWeighting(rate, &shelf, &highPass);
    const int window = static_cast<int>(LoudnessWindow * rate);
    std::vector<double> sum(static_cast<size_t>(n) + 1, 0.0); // running sum of squares
    for (int i = 0; i < n; ++i) {
        double y = highPass.Run(shelf.Run(x[i]));
        sum[static_cast<size_t>(i) + 1] = sum[static_cast<size_t>(i)] + y * y;
    }
    double best = 0.0;
    for (int end = 1; end <= n; ++end) {
        int start = std::max(0, end - window);
        best = std::max(best, sum[static_cast<size_t>(end)] - sum[static_cast<size_t>(start)]);
    }
    best /= window;
    return best > 0.0 ? -0.691 + 10.0 * exact::Log10(best) : Silence;
}

} // namespace audio
