// The game's own sine, cosine, arc tangent and absolute value: within an ulp of the C
// library's exact results, the library's answers for zeros, infinities and NaN, and a few
// results pinned bit for bit (a change to any of them would move every replay).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "world/float_math.h"

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// How many floats lie between a and b (0: the same float).
int64_t UlpsApart(float a, float b) {
    auto ordered = [](float v) {
        const int32_t bits = std::bit_cast<int32_t>(v);
        return bits < 0 ? int64_t{INT32_MIN} - bits : int64_t{bits};
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

uint32_t Bits(float v) {
    return std::bit_cast<uint32_t>(v);
}

// The angles the game turns through, and some it never does.
std::vector<float> Angles() {
    std::vector<float> xs = {
        0.0f,        -0.0f,      1e-30f,     -1e-20f,     1e-7f,       0.1f,        0.25f,
        0.5f,        -0.5f,      0.7853981f, 0.7853982f,  -0.7853982f, 1.0f,        -1.0f,
        1.5707963f,  1.5707964f, 2.0f,       2.3561945f,  3.0f,        3.1415925f,  3.1415927f,
        -3.1415927f, 4.712389f,  6.2831855f, -6.2831855f, 9.424778f,   10.0f,       100.0f,
        -257.3f,     1000.0f,    4096.5f,    6000.0f,     1e-38f,      0.33333334f, -2.7182817f};
    for (int i = -2000; i <= 2000; ++i) xs.push_back(static_cast<float>(i) * 0.00791f);
    return xs;
}

TEST(FloatMath, SineAndCosineAreWithinAnUlpOfTheLibrary) {
    for (float x : Angles()) {
        // The library in double, rounded once: as good as exact at float precision.
        EXPECT_LE(UlpsApart(Sin(x), static_cast<float>(std::sin(static_cast<double>(x)))), 1) << x;
        EXPECT_LE(UlpsApart(Cos(x), static_cast<float>(std::cos(static_cast<double>(x)))), 1) << x;
        // And the library's own float functions.
        EXPECT_LE(UlpsApart(Sin(x), std::sin(x)), 2) << x;
        EXPECT_LE(UlpsApart(Cos(x), std::cos(x)), 2) << x;
    }
    EXPECT_EQ(Bits(Sin(-0.0f)), Bits(-0.0f)); // the sign of a zero is kept
    EXPECT_TRUE(std::isnan(Sin(NaN)));
    EXPECT_TRUE(std::isnan(Cos(Inf)));
    EXPECT_TRUE(std::isnan(Sin(-Inf)));
    // Far past any angle of the game, and near its multiples of pi/2, just as close.
    for (float x : {1e30f, -1e30f, 3.4028235e38f, 1e6f, 16777216.0f, 1.48837e6f, 8.9943e7f,
                    252.898209f, 2.2604847e-7f * 4.0f, 102940.5f, 5.6e15f}) {
        EXPECT_LE(UlpsApart(Sin(x), static_cast<float>(std::sin(static_cast<double>(x)))), 1) << x;
        EXPECT_LE(UlpsApart(Cos(x), static_cast<float>(std::cos(static_cast<double>(x)))), 1) << x;
    }
}

// FNV-1a 64 over the bits of a run of results; every NaN counts as one (which NaN an
// operation gives differs between CPUs and compilers, and the game never meets one).
struct ResultHash {
    uint64_t value = 0xcbf29ce484222325ull;
    void Add(float v) {
        const uint32_t bits = v != v ? 0x7FC00000u : Bits(v);
        for (int i = 0; i < 4; ++i) {
            value ^= (bits >> (8 * i)) & 0xFFu;
            value *= 0x100000001b3ull;
        }
    }
};

// Every 1021st float of the whole range, both signs, zeros, infinities and NaNs among them:
// sine and cosine within an ulp of the library's double results rounded once, and every one
// of their bits pinned by one hash, so that any change to any result (a compiler that fuses
// a multiply and an add, a reordered sum) fails here, not only in a replay.
TEST(FloatMath, SineAndCosineOverTheWholeRangeAreCloseAndPinned) {
    ResultHash hash;
    int64_t worst = 0, checked = 0;
    for (uint64_t u = 0; u < (uint64_t{1} << 32); u += 1021) {
        const float x = std::bit_cast<float>(static_cast<uint32_t>(u));
        const float s = Sin(x), c = Cos(x);
        hash.Add(s);
        hash.Add(c);
        if (!std::isfinite(x)) {
            EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << x;
            continue;
        }
        ++checked;
        const int64_t es = UlpsApart(s, static_cast<float>(std::sin(static_cast<double>(x))));
        const int64_t ec = UlpsApart(c, static_cast<float>(std::cos(static_cast<double>(x))));
        worst = std::max({worst, es, ec});
        ASSERT_LE(std::max(es, ec), 1) << "x = " << x;
    }
    EXPECT_GT(checked, 4000000);
    EXPECT_LE(worst, 1);
    EXPECT_EQ(hash.value, 0x279d215a221a63b7ull);
}

// Pairs of floats from the whole range (drawn by a fixed generator) and pairs of the sizes a
// stage has: within an ulp of the library's double result, never NaN for numbers, pinned.
TEST(FloatMath, Atan2OverTheWholeRangeIsCloseFiniteAndPinned) {
    ResultHash hash;
    uint64_t state = 88172645463325252ull; // xorshift64
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    };
    for (int i = 0; i < 1500000; ++i) {
        float y = std::bit_cast<float>(next()), x = std::bit_cast<float>(next());
        if (i % 3 == 0) { // the world's sizes: a few screens across
            y = static_cast<float>(static_cast<int32_t>(next() % 4001) - 2000) * 0.37f;
            x = static_cast<float>(static_cast<int32_t>(next() % 4001) - 2000) * 0.41f;
        }
        const float a = Atan2(y, x);
        hash.Add(a);
        if (std::isnan(x) || std::isnan(y)) continue;
        ASSERT_FALSE(std::isnan(a)) << y << "," << x;
        ASSERT_LE(UlpsApart(a, static_cast<float>(
                                   std::atan2(static_cast<double>(y), static_cast<double>(x)))),
                  1)
            << y << "," << x;
    }
    EXPECT_EQ(hash.value, 0x365cb4c81404cb60ull);
}

TEST(FloatMath, Atan2IsWithinAnUlpOfTheLibraryInEveryQuadrant) {
    std::vector<std::pair<float, float>> points;
    const float sizes[] = {1e-30f, 1e-3f, 0.4f, 1.0f, 1.2f, 2.5f, 37.0f, 1e4f, 3e30f};
    for (float y : sizes) {
        for (float x : sizes) {
            for (float sy : {1.0f, -1.0f})
                for (float sx : {1.0f, -1.0f}) points.emplace_back(sy * y, sx * x);
        }
    }
    // Where the ratio crosses from one part of the calculation to the next.
    for (float t :
         {0.43749f, 0.4375f, 0.68749f, 0.6875f, 1.0f, 1.18749f, 1.1875f, 2.43749f, 2.4375f})
        points.emplace_back(t * 3.0f, 3.0f);
    for (int i = -300; i <= 300; ++i) {
        points.emplace_back(static_cast<float>(i) * 0.7f, 101.3f - static_cast<float>(i));
        points.emplace_back(-48.0f + static_cast<float>(i) * 0.31f, -static_cast<float>(i));
    }
    for (const auto& [y, x] : points) {
        const float mine = Atan2(y, x);
        EXPECT_LE(UlpsApart(mine, static_cast<float>(
                                      std::atan2(static_cast<double>(y), static_cast<double>(x)))),
                  1)
            << y << "," << x;
        EXPECT_LE(UlpsApart(mine, std::atan2(y, x)), 2) << y << "," << x;
    }
    // Zeros, infinities and NaN as the library has them.
    const std::pair<float, float> special[] = {
        {0.0f, 0.0f}, {-0.0f, 0.0f},  {0.0f, -0.0f}, {-0.0f, -0.0f}, {0.0f, -5.0f}, {-0.0f, -5.0f},
        {5.0f, 0.0f}, {-5.0f, -0.0f}, {1.0f, Inf},   {1.0f, -Inf},   {-1.0f, -Inf}, {Inf, 1.0f},
        {Inf, -1.0f}, {Inf, Inf},     {-Inf, -Inf},  {Inf, -Inf},    {5.0f, -0.0f}};
    for (const auto& [y, x] : special)
        EXPECT_EQ(Bits(Atan2(y, x)), Bits(std::atan2(y, x))) << y << "," << x;
    EXPECT_TRUE(std::isnan(Atan2(NaN, 1.0f)));
    EXPECT_TRUE(std::isnan(Atan2(1.0f, NaN)));
}

TEST(FloatMath, AbsDropsTheSignAndNothingElse) {
    for (float v : {0.0f, -0.0f, 1.5f, -1.5f, -1e-40f, -Inf, 3e38f})
        EXPECT_EQ(Bits(Abs(v)), Bits(std::fabs(v))) << v;
    EXPECT_TRUE(std::isnan(Abs(-NaN)));
}

// The hero's fan (angles -1, -0.5, 0, 0.5, 1) and a few aimed shots, bit for bit.
TEST(FloatMath, PinnedResults) {
    struct Pin {
        float value;
        uint32_t bits;
    };
    const Pin pins[] = {
        {Sin(1.0f), 0x3f576aa4},    {Cos(1.0f), 0x3f0a5140},     {Sin(-0.5f), 0xbef57744},
        {Cos(0.5f), 0x3f60a940},    {Sin(0.0f), 0x00000000},     {Cos(0.0f), 0x3f800000},
        {Sin(3.0f), 0x3e1081c3},    {Cos(100.0f), 0x3f5cc0ee},   {Cos(1.5707964f), 0xb33bbd2e},
        {Atan2(1, 1), 0x3f490fdb},  {Atan2(-3, 4), 0xbf24bc7d},  {Atan2(1, -1), 0x4016cbe4},
        {Atan2(4, -3), 0x400db70d}, {Atan2(100, 1), 0x3fc7c82f},
    };
    for (const Pin& p : pins) EXPECT_EQ(Bits(p.value), p.bits) << p.value;
}

} // namespace
