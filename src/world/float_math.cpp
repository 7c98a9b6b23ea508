#include "world/float_math.h"

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Every step below must round to its own type as it goes: no wider intermediates (and the
// build forbids fused multiply-adds). Integers carry the exact reduction.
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

namespace {

// The float path, for finite x: what every replay was made with. Within an ulp for the game's
// angles; it strays further near some multiples of pi/2 and past a few thousand radians, and
// gives 0 and 1 past 2^21.
float SinFloat(float x) {
    const float a = Abs(x);
    if (!(a <= Largest)) return 0.0f;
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

float CosFloat(float x) {
    const float a = Abs(x);
    if (!(a <= Largest)) return 1.0f;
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

// The float path of Atan2, for finite or infinite y and x that are not NaN.
float Atan2Float(float y, float x) {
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

} // namespace

// ---- The exact path: Payne-Hanek reduction in integers, then double polynomials ----
namespace {

// The bits of 2/pi after the binary point, 32 a word, most significant first: enough for the
// largest float (its lowest bit weighs 2^104) and 192 bits below the bits that matter.
constexpr std::array<uint32_t, 12> TwoOverPiBits = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0,
                                                    0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
                                                    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c};
constexpr int WindowWords = 6; // 192 bits of 2/pi a reduction
constexpr int ProductWords = WindowWords + 1;
using Product = std::array<uint32_t, ProductWords>; // lowest word first

// pi/2 and pi as a double and the double nearest to what it leaves out.
constexpr double HalfPiD = 0x1.921fb54442d18p+0;
constexpr double HalfPiRestD = 0x1.1a62633145c07p-54;
constexpr double PiD = 0x1.921fb54442d18p+1;
constexpr double QuarterPiD = 0x1.921fb54442d18p-1;
constexpr double AtanHalfD = 0x1.dac670561bb4fp-2;

// 32 bits of 2/pi from bit `first` (1 is the first bit after the point); 0 past the table.
uint32_t TwoOverPiWord(int first) {
    const int q = (first - 1) / 32, r = (first - 1) % 32;
    auto word = [](int i) { return i < 12 ? TwoOverPiBits[static_cast<std::size_t>(i)] : 0u; };
    return r == 0 ? word(q) : (word(q) << r) | (word(q + 1) >> (32 - r));
}

// 32 bits of p from bit k up (bit 0 the lowest); bits below 0 and above the top are 0.
uint32_t BitsAt(const Product& p, int k) {
    if (k <= -32 || k >= 32 * ProductWords) return 0;
    if (k < 0) return p[0] << -k;
    const auto q = static_cast<std::size_t>(k / 32);
    const int r = k % 32;
    const uint32_t low = p[q] >> r;
    const uint32_t high = r != 0 && q + 1 < p.size() ? p[q + 1] << (32 - r) : 0u;
    return low | high;
}

// |x| = (4n + quadrant) pi/2 + r with |r| <= pi/4, for finite |x| of pi/4 or more.
struct Reduced {
    int quadrant;
    double r;
};

Reduced ReduceExactly(float ax) {
    const uint32_t bits = Bits(ax);
    const uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int e = static_cast<int>(bits >> 23) - 150; // ax = m 2^e
    // Bits of 2/pi before e - 1 add multiples of 4 to ax 2/pi: left out.
    const int first = e - 1 > 1 ? e - 1 : 1;
    Product p{};
    uint64_t carry = 0;
    for (int i = 0; i < WindowWords; ++i) {
        const uint64_t t = uint64_t{m} * TwoOverPiWord(first + 32 * (WindowWords - 1 - i)) + carry;
        p[static_cast<std::size_t>(i)] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    p[WindowWords] = static_cast<uint32_t>(carry);
    // The window's last bit weighs 2^-(first + 191); times 2^e, bit `point` of p weighs 1.
    const int point = first + 32 * WindowWords - 1 - e;
    int quadrant = static_cast<int>(BitsAt(p, point) & 3u);
    std::array<uint32_t, 4> f{}; // the fraction, most significant word first
    for (int i = 0; i < 4; ++i) f[static_cast<std::size_t>(i)] = BitsAt(p, point - 32 * (i + 1));
    const bool over = (f[0] >> 31) != 0; // half or more: the next multiple is nearer
    if (over) {
        quadrant = (quadrant + 1) & 3;
        uint32_t borrow = 1; // two's complement: 2^128 - f
        for (int i = 3; i >= 0; --i) {
            const uint64_t v = uint64_t{~f[static_cast<std::size_t>(i)]} + borrow;
            f[static_cast<std::size_t>(i)] = static_cast<uint32_t>(v);
            borrow = static_cast<uint32_t>(v >> 32);
        }
    }
    double d = static_cast<double>(f[3]) * 0x1p-128;
    d += static_cast<double>(f[2]) * 0x1p-96;
    d += static_cast<double>(f[1]) * 0x1p-64;
    d += static_cast<double>(f[0]) * 0x1p-32;
    const double r = d * HalfPiD + d * HalfPiRestD;
    return {quadrant, over ? -r : r};
}

// Taylor series on |r| <= pi/4 (sine, cosine) and |u| <= 1/4 (arc tangent), far past float
// precision. Highest power first.
constexpr double Factorial(int n) {
    return n <= 1 ? 1.0 : n * Factorial(n - 1);
}
double SinD(double r) {
    const double z = r * r;
    double p = 0.0;
    for (int k = 8; k >= 1; --k) p = p * z + (k % 2 == 0 ? 1.0 : -1.0) / Factorial(2 * k + 1);
    return r + r * z * p;
}
double CosD(double r) {
    const double z = r * r;
    double p = 0.0;
    for (int k = 8; k >= 1; --k) p = p * z + (k % 2 == 0 ? 1.0 : -1.0) / Factorial(2 * k);
    return 1.0 + z * p;
}
double AtanSmallD(double u) {
    const double z = u * u;
    double p = 0.0;
    for (int k = 12; k >= 1; --k) p = p * z + (k % 2 == 0 ? 1.0 : -1.0) / (2 * k + 1);
    return u + u * z * p;
}

// sin or cos (cosine: one quadrant on) of a finite x, to double precision.
double SinOrCosD(float x, int shift) {
    const float ax = Abs(x);
    Reduced red{0, static_cast<double>(ax)};
    if (ax >= 0.78539816f) red = ReduceExactly(ax);
    const int q = (red.quadrant + shift) & 3;
    const double v = (q & 1) != 0 ? CosD(red.r) : SinD(red.r);
    const bool negative = (q & 2) != 0;
    // sin is odd, cos even.
    return negative != (shift == 0 && Negative(x)) ? -v : v;
}

// atan2 of finite y and x, not both 0, to double precision.
double Atan2D(float y, float x) {
    const double ay = Abs(y), ax = Abs(x);
    const bool steep = ay > ax;
    const double t = steep ? ax / ay : ay / ax; // 0..1
    double a = 0.0;
    if (t < 0.25) {
        a = AtanSmallD(t);
    } else if (t < 0.75) {
        a = AtanHalfD + AtanSmallD((t - 0.5) / (1.0 + 0.5 * t));
    } else {
        a = QuarterPiD + AtanSmallD((t - 1.0) / (1.0 + t));
    }
    if (steep) a = HalfPiD - a;
    if (Negative(x)) a = PiD - a;
    return Negative(y) ? -a : a;
}

int64_t Ordered(float v) {
    const auto b = static_cast<int32_t>(Bits(v));
    return b < 0 ? int64_t{INT32_MIN} - b : int64_t{b};
}

// The float path's answer when it is one of the two floats either side of the exact value
// (so within an ulp of the correctly rounded one), else the exact value rounded.
float Checked(float fast, double exact) {
    const float nearest = static_cast<float>(exact);
    if (fast == nearest) return fast;
    const int64_t apart = Ordered(fast) - Ordered(nearest);
    const bool beside =
        (apart == 1 || apart == -1) &&
        (exact - static_cast<double>(fast)) * (exact - static_cast<double>(nearest)) <= 0.0;
    return beside ? fast : nearest;
}

} // namespace

float Sin(float x) {
    if (x - x != 0.0f) return x - x; // NaN for NaN and infinities
    if (x == 0.0f) return x;         // keeps the sign of a zero
    return Checked(SinFloat(x), SinOrCosD(x, 0));
}

float Cos(float x) {
    if (x - x != 0.0f) return x - x;
    return Checked(CosFloat(x), SinOrCosD(x, 1));
}

float Atan2(float y, float x) {
    if (x != x || y != y) return x + y;
    const float fast = Atan2Float(y, x);
    const bool plain = x - x == 0.0f && y - y == 0.0f && (x != 0.0f || y != 0.0f);
    return plain ? Checked(fast, Atan2D(y, x)) : fast;
}
