#include "world/float_math.h"

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Every step below must round to float as it goes: no wider intermediates (and the build
// forbids fused multiply-adds).
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in float");

namespace {

constexpr float TwoOverPi = 0.6366197466850281f;
// pi/2 in four parts; the first three have 12 bits, so that k times them is exact for k
// below 2^12.
constexpr float HalfPi1 = 1.57080078125f;
constexpr float HalfPi2 = -4.453584551811218e-06f;
constexpr float HalfPi3 = -8.706138032721356e-10f;
constexpr float HalfPi4 = 6.223371969669989e-14f;
// pi/2 and pi as the nearest float and what that float leaves out.
constexpr float HalfPiHi = 1.5707963705062866f;
constexpr float HalfPiLo = -4.371138828673793e-08f;
constexpr float PiHi = 3.1415927410125732f;
constexpr float PiLo = -8.742277657347586e-08f;
// Adding and taking away 1.5 x 2^23 rounds a float below 2^22 to the nearest integer.
constexpr float RoundMagic = 12582912.0f;
constexpr float Largest = 2097152.0f; // 2^21

// Polynomials fitted on r^2 in 0..(pi/4)^2 (sine and cosine) and u^2 in 0..(16/39)^2 (arc
// tangent), highest power first.
constexpr std::array<float, 4> SinTerms = {2.7249313916399842e-06f, -0.00019840082677546889f,
                                           0.008333331905305386f, -0.1666666716337204f};
constexpr std::array<float, 4> CosTerms = {-2.730044741383608e-07f, 2.480059629306197e-05f,
                                           -0.00138888880610466f, 0.0416666679084301f};
constexpr std::array<float, 6> AtanTerms = {0.050863608717918396f, -0.08639347553253174f,
                                            0.11073313653469086f,  -0.14284254610538483f,
                                            0.19999979436397552f,  -0.3333333432674408f};
// atan 0.5, atan 1 (pi/4) and atan 1.5 as the nearest float and the rest.
constexpr float AtanHalfHi = 0.46364760398864746f;
constexpr float AtanHalfLo = 5.01215868808913e-09f;
constexpr float QuarterPiHi = 0.7853981852531433f;
constexpr float QuarterPiLo = -2.1855694143368964e-08f;
constexpr float AtanOneAndHalfHi = 0.9827937483787537f;
constexpr float AtanOneAndHalfLo = -2.5131424052915463e-08f;

template <std::size_t N> float Poly(const std::array<float, N>& terms, float z) {
    float p = terms[0];
    for (std::size_t i = 1; i < N; ++i) p = p * z + terms[i];
    return p;
}

// memcpy rather than std::bit_cast, which not every C++ library of the web build has.
uint32_t Bits(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

bool Negative(float v) {
    return (Bits(v) >> 31) != 0;
}

// sin and cos of r + lo for |r| up to a little over pi/4, lo a rest far below r's last bit.
float SinNear(float r, float lo) {
    const float z = r * r;
    return r + (r * z * Poly(SinTerms, z) + lo * (1.0f - 0.5f * z));
}
float CosNear(float r, float lo) {
    const float z = r * r;
    const float half = 0.5f * z;
    const float w = 1.0f - half;
    // w takes the big step; what its rounding lost comes back with the small terms.
    return w + ((((1.0f - w) - half) + z * z * Poly(CosTerms, z)) - r * lo);
}

// x less the nearest multiple k of pi/2, as r + lo; quadrant is k mod 4.
float Reduce(float x, float& lo, int& quadrant) {
    float k = x * TwoOverPi;
    k = (k + RoundMagic) - RoundMagic;
    quadrant = static_cast<int>(k) & 3;
    // Both products are exact, and so is the first difference; the second one's rounding
    // error is kept (the classic two-sum), with the last two small parts.
    const float a = x - k * HalfPi1;
    const float b = -(k * HalfPi2);
    const float r = a + b;
    const float bPart = r - a;
    const float aPart = r - bPart;
    lo = ((a - aPart) + (b - bPart)) - k * HalfPi3 - k * HalfPi4;
    return r;
}

// atan u for |u| up to 16/39.
float AtanNear(float u) {
    const float z = u * u;
    return u + u * z * Poly(AtanTerms, z);
}

// An angle as a float and a small rest, kept apart until the end.
struct Angle {
    float hi;
    float lo;
};

// atan(ay / ax) for finite ay, ax above 0: near 0.5, 1 and 1.5 the ratio is taken from there,
// past 39/16 from pi/2, so that the polynomial only ever sees small arguments.
Angle AtanOfRatio(float ay, float ax) {
    const float t = ay / ax;
    if (t < 0.4375f) return {0.0f, AtanNear(t)};
    if (t < 0.6875f)
        return {AtanHalfHi, AtanHalfLo + AtanNear((2.0f * ay - ax) / (2.0f * ax + ay))};
    if (t < 1.1875f) return {QuarterPiHi, QuarterPiLo + AtanNear((ay - ax) / (ay + ax))};
    if (t < 2.4375f)
        return {AtanOneAndHalfHi, AtanOneAndHalfLo + AtanNear((t - 1.5f) / (1.0f + 1.5f * t))};
    return {HalfPiHi, HalfPiLo + AtanNear(-ax / ay)};
}

} // namespace

float Abs(float x) {
    const uint32_t bits = Bits(x) & 0x7FFFFFFFu;
    float out = 0;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

float Sin(float x) {
    const float a = Abs(x);
    if (!(a <= Largest)) return a <= FLT_MAX ? 0.0f : x - x;
    if (x == 0.0f) return x; // keeps the sign of a zero
    if (a <= QuarterPiHi) return SinNear(x, 0.0f);
    int quadrant = 0;
    float lo = 0.0f;
    const float r = Reduce(x, lo, quadrant);
    switch (quadrant) {
    case 0: return SinNear(r, lo);
    case 1: return CosNear(r, lo);
    case 2: return -SinNear(r, lo);
    default: return -CosNear(r, lo);
    }
}

float Cos(float x) {
    const float a = Abs(x);
    if (!(a <= Largest)) return a <= FLT_MAX ? 1.0f : x - x;
    if (a <= QuarterPiHi) return CosNear(x, 0.0f);
    int quadrant = 0;
    float lo = 0.0f;
    const float r = Reduce(x, lo, quadrant);
    switch (quadrant) {
    case 0: return CosNear(r, lo);
    case 1: return -SinNear(r, lo);
    case 2: return -CosNear(r, lo);
    default: return SinNear(r, lo);
    }
}

float Atan2(float y, float x) {
    if (x != x || y != y) return x + y;
    const float ax = Abs(x);
    const float ay = Abs(y);
    Angle a{0.0f, 0.0f};
    if (ay == 0.0f) {
        a = {0.0f, 0.0f};
    } else if (ax == 0.0f) {
        a = {HalfPiHi, HalfPiLo};
    } else if (ax > FLT_MAX || ay > FLT_MAX) {
        if (ax > FLT_MAX && ay > FLT_MAX)
            a = {QuarterPiHi, QuarterPiLo};
        else if (ay > FLT_MAX)
            a = {HalfPiHi, HalfPiLo};
    } else {
        a = AtanOfRatio(ay, ax);
    }
    float r = a.hi + a.lo;
    if (Negative(x)) {
        // pi less the angle; what the first difference rounds away is kept (pi is the larger).
        const float s = PiHi - a.hi;
        const float e = (PiHi - s) - a.hi;
        r = s + ((e + PiLo) - a.lo);
    }
    return Negative(y) ? -r : r;
}
