// MT19937 with the seeding of its 1998 reference code; replays depend on every output.
#include "platform/kit.h"

namespace {

// Next hands out a block of 624 words one by one, mixing the bits of each. Once the index reaches
// N, Generate renews the whole block in place. Seeding leaves the index at N, so the first draw
// renews before reading.
constexpr int N = 624;
constexpr int M = 397;
constexpr uint32_t MatrixA = 0x9908b0dfu;
constexpr uint32_t UpperMask = 0x80000000u;
constexpr uint32_t LowerMask = 0x7fffffffu;

RandomSnapshot state = {{}, N + 1};

void Generate() {
    if (state.index == N + 1) SeedRandom(4357); // used before seeding: the reference default
    uint32_t* mt = state.mt;
    for (int k = 0; k < N; ++k) {
        uint32_t y = (mt[k] & UpperMask) | (mt[(k + 1) % N] & LowerMask);
        // From k = 227 on, (k + M) % N wraps to words already renewed in this pass, so the loop
        // must run upwards.
        mt[k] = mt[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) != 0 ? MatrixA : 0u);
    }
    state.index = 0;
}

uint32_t Next() {
    if (state.index >= N) Generate();
    uint32_t y = state.mt[state.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

} // namespace

void SeedRandom(uint32_t seed) {
    for (int i = 0; i < N; ++i) {
        state.mt[i] = seed & 0xffff0000u;
        seed = 69069u * seed + 1u;
        state.mt[i] |= (seed & 0xffff0000u) >> 16;
        seed = 69069u * seed + 1u;
    }
    state.index = N;
}

int Random(int max) {
    // Drawn before the check, so a negative max still uses up one output.
    uint64_t u = Next();
    if (max < 0) return 0;
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) + 1);
    // With max 9 and u 0x80000000, range is 10 and the result 5.
    return static_cast<int>((u * range) >> 32);
}

void SaveRandom(RandomSnapshot& out) {
    out = state;
}

void RestoreRandom(const RandomSnapshot& in) {
    state = in;
    // N forces a renewal before mt is read; N + 1 stays valid as the unseeded mark.
    if (state.index < 0 || state.index > N + 1) state.index = N;
}
