// data/baku.dat through the explosion loader; every kept pattern is then set off as a chain
// explosion and run to its end.
#include "effects/explosions.h"
#include "fuzz_support.h"
#include "game/pools.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder("baku");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetAllGameState();
    explosionPatterns.fill(ExplosionPattern{});
    fuzz::WriteFile("data/baku.dat", data, size);
    if (!LoadEffects()) return 0;
    for (const ExplosionPattern& p : explosionPatterns) {
        fuzz::Require(p.count >= 0 && p.count <= MaxPatternPoints, "pattern count out of range");
        for (int i = 0; i < MaxPatternPoints; ++i) {
            fuzz::Require(p.dx[i] >= -MaxPatternOffset && p.dx[i] <= MaxPatternOffset &&
                              p.dy[i] >= -MaxPatternOffset && p.dy[i] <= MaxPatternOffset,
                          "pattern offset out of range");
        }
    }
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    owner.kind = 25;
    owner.inUse = 1;
    for (int32_t kind = 8; kind < 13; ++kind) SpawnExplosion(kind, 100.0f, 50.0f, &owner);
    // A chain lives at most 30 * 10 / 4 + 10 frames; its sparks 12 more.
    for (int frame = 0; frame < 100; ++frame) UpdateExplosions(game, frame % 7 == 3, 0.0f);
    return 0;
}
