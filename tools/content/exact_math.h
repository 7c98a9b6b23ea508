// The maths of the content compiler, built from +, -, *, / and exact steps (floor, frexp,
// ldexp) only, as the game's own float_math is. The C library's exp, pow, log, tan or tanh
// differ between libraries and CPUs in the last bit, and one bit is enough to change a WAV's
// bytes: these give the same bits wherever IEEE arithmetic is done without fused steps (the
// build sets -ffp-contract=off). Sine and cosine of floats are the game's Sin and Cos.
#pragma once

#include <cmath>
#include <limits>

#include "world/float_math.h"

namespace exact {

constexpr double Ln2 = 0.6931471805599453094;
// ln 2 in two parts, the first with its low bits clear, so k * Ln2Hi is exact for |k| < 2^11.
constexpr double Ln2Hi = 6.93147180369123816490e-01;
constexpr double Ln2Lo = 1.90821492927058770002e-10;
constexpr double Ln10 = 2.302585092994045684;
constexpr double Pi = 3.14159265358979323846;

inline double Exp(double x) {
    if (x != x) return x;
    if (x > 709.78) return std::numeric_limits<double>::infinity();
    if (x < -745.2) return 0.0;
    // x = k ln 2 + r with |r| <= ln 2 / 2; e^r by its series, then scaled by 2^k exactly.
    const double k = std::floor(x / Ln2 + 0.5);
    const double r = (x - k * Ln2Hi) - k * Ln2Lo;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 17; ++n) {
        term = term * r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

inline double Log(double x) {
    if (x != x || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity()) return x;
    // x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s), s = (m - 1) / (m + 1).
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double power = s;
    double sum = 0.0;
    for (int n = 1; n <= 27; n += 2) {
        sum += power / n;
        power *= s2;
    }
    return e * Ln2Hi + (e * Ln2Lo + 2.0 * sum);
}

inline double Pow(double base, double power) {
    if (power == 0.0) return 1.0;
    if (base == 0.0) return power > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    return Exp(power * Log(base));
}

inline double Log10(double x) {
    return Log(x) / Ln10;
}

inline double Log2(double x) {
    return Log(x) / Ln2;
}

inline double Exp2(double x) {
    return Exp(x * Ln2);
}

inline double Tanh(double x) {
    if (x > 20.0) return 1.0;
    if (x < -20.0) return -1.0;
    const double e = Exp(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

// Sine and cosine in double for the small angles of filter design (|x| up to a few radians;
// larger ones are brought near 0 by whole turns first).
inline double SinCosSeries(double x, bool cosine) {
    x -= 2.0 * Pi * std::floor(x / (2.0 * Pi) + 0.5);
    const double x2 = x * x;
    double term = cosine ? 1.0 : x;
    double sum = term;
    for (int n = cosine ? 2 : 3; n <= 31; n += 2) {
        term = -term * x2 / ((n - 1) * n);
        sum += term;
    }
    return sum;
}

inline double Tan(double x) {
    return SinCosSeries(x, false) / SinCosSeries(x, true);
}

// Float versions, each rounded once from its double.
inline float Expf(float x) {
    return static_cast<float>(Exp(x));
}
inline float Exp2f(float x) {
    return static_cast<float>(Exp2(x));
}
inline float Powf(float base, float power) {
    return static_cast<float>(Pow(base, power));
}
inline float Logf(float x) {
    return static_cast<float>(Log(x));
}
inline float Log10f(float x) {
    return static_cast<float>(Log10(x));
}
inline float Log2f(float x) {
    return static_cast<float>(Log2(x));
}
inline float Tanhf(float x) {
    return static_cast<float>(Tanh(x));
}
inline float Sinf(float x) {
    return Sin(x);
}
inline float Cosf(float x) {
    return Cos(x);
}

} // namespace exact
