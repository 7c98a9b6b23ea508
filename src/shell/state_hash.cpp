// The state hash and the reset cover exactly the same tables: every mutable record of the
// game. Timing (frameStartMs) and picture/sound handles are not game state.
#include <bit>
#include <cstdint>
#include <cstring>

#include "effects/explosions.h"
#include "enemies/spawn.h"
#include "game/actions.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "shell/menus.h"
#include "shell/replay.h"
#include "shell/scenes.h"
#include "shell/state_hash.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/map.h"

namespace {

// The standard offset basis and prime of 64-bit FNV; other values would make hashes that no longer
// compare with stored ones.
constexpr uint64_t FnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t FnvPrime = 0x100000001b3ull;
// The generator's state after a reset: the reference code's own default seed.
constexpr uint32_t ResetSeed = 4357;

// A running hash: each value fed in changes the state that the next one meets, so the order of the
// calls is part of the result.
struct Fnv {
    uint64_t value = FnvOffset;

    void Byte(uint8_t b) {
        // Exclusive-or before multiplying is what makes this FNV-1a; the reverse order is FNV-1
        // and gives other values.
        value ^= b;
        value *= FnvPrime;
    }
    void U32(uint32_t v) {
        // Shifting takes the lowest byte first whatever the machine's byte order: 0x01020304 goes
        // in as 04, 03, 02, 01.
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Hashes the bit pattern, so even the smallest drift shows, and 0.0 and -0.0 count as
    // different.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Bytes(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) Byte(bytes[i]);
    }
};

// A reference to a body is hashed as (pool, slot) so that the hash does not depend on where
// the tables sit in memory. Pool 0 means none; 255 a body outside every pool.
template <size_t N> bool SlotIn(const std::array<Body, N>& pool, const Body* body, int32_t& slot) {
    // Compared as integers, because ordering pointers into different arrays with < has no
    // specified result in C++.
    auto address = reinterpret_cast<uintptr_t>(body);
    auto first = reinterpret_cast<uintptr_t>(pool.data());
    // The end is exclusive: an address just past the last body belongs to no slot. On false, slot
    // is left as it was, so the next pool tried still starts from 0.
    if (address < first || address >= first + N * sizeof(Body)) return false;
    slot = static_cast<int32_t>((address - first) / sizeof(Body));
    return true;
}

void HashBodyReference(Fnv& h, const Body* body) {
    int32_t pool = 0;
    int32_t slot = 0;
    if (body == nullptr) {
        pool = 0;
    } else if (body == &player) {
        pool = 1;
    } else if (SlotIn(attackSlots, body, slot)) {
        pool = 2;
    } else if (SlotIn(enemies, body, slot)) {
        pool = 3;
    } else if (SlotIn(bolts, body, slot)) {
        pool = 4;
    } else if (SlotIn(mapObjects, body, slot)) {
        pool = 5;
    } else if (SlotIn(fixedObjects, body, slot)) {
        pool = 6;
    } else {
        pool = 255;
    }
    // Both numbers go in even for a null reference, so each reference takes the same eight bytes.
    // Renumbering the pools would change the hashes.
    h.I32(pool);
    h.I32(slot);
}

// Goes field by field because the raw bytes would bring in padding and the address held in owner.
// A field added to Body has to be added here by hand, or a difference in it goes unseen.
void HashBody(Fnv& h, const Body& b) {
    h.F32(b.x);
    h.F32(b.y);
    h.I32(b.kind);
    h.I32(b.life);
    h.Byte(b.inUse);
    h.I32(b.dir);
    h.I32(b.phase);
    h.I32(b.guard);
    h.F32(b.vy);
    h.F32(b.param);
    h.I32(b.animCounter);
    h.I32(b.noHarm);
    h.I32(b.blink);
    h.I32(b.frame);
    h.I32(b.mapCol);
    h.I32(b.mapRow);
    h.I32(b.age);
    h.I32(b.delay);
    h.I32(b.aux);
    HashBodyReference(h, b.owner);
    h.F32(b.dx);
    h.F32(b.dy);
    h.Byte(b.fromMap);
}

template <size_t N> void HashPool(Fnv& h, const std::array<Body, N>& pool) {
    // Slots not in use are hashed as well, so leftovers in a dead body are enough to tell two
    // states apart.
    for (const Body& body : pool) HashBody(h, body);
}

void HashGame(Fnv& h, const GameState& g) {
    h.I32(g.lives);
    h.I32(g.specialShots);
    h.I32(g.stage);
    h.I32(g.area);
    h.I32(g.timeLimit);
    h.U32(g.areaFrames);
    h.U32(g.stageFrames);
    h.I32(g.stageDamage);
    h.I32(g.misses);
    h.I32(g.areaDirection);
    h.I32(g.startX);
    h.I32(g.startY);
    h.I32(g.speedBonus);
    h.I32(g.avoidBonus);
    h.I32(g.liveBonus);
    h.I32(g.bossGaugeKind);
    h.Byte(g.stageCleared);
    h.Byte(g.effectActive);
    h.I32(g.effectStep);
    h.I32(g.menuPhase);
    h.I32(g.menuCursor);
    h.U32(g.sceneTimer);
    h.I32(g.exitKind);
    h.U32(g.frameCounter);
    h.U32(g.replayFrame);
    h.U32(g.replayLength);
    h.I32(g.replaySeed);
    h.Byte(g.replayPlayback);
    h.I32(g.totalDamage);
    h.U32(g.continues);
    h.Byte(g.clocksStopped);
    h.I32(g.shownLife);
    h.I32(g.mode);
    h.I32(g.progress);
    // Not replayPath: where the replay file lies is no part of the game.
    h.U32(g.clearWait);
}

// Not the key masks: the keys a player has set are no part of the game.
void HashInput(Fnv& h, const InputState& in) {
    h.I32(in.held);
    h.I32(in.previous);
    h.I32(in.pressed);
    h.I32(in.lastRecorded);
}

void HashTileMap(Fnv& h, const TileMap& map) {
    h.I32(map.width);
    h.I32(map.backgroundIndex);
    // Limits the width to the stored columns: -1 gives 0, and anything above MapColumns gives
    // MapColumns. Cells to the right of the map's width are left out of the hash.
    int32_t columns = map.width < 0 ? 0 : (map.width > MapColumns ? MapColumns : map.width);
    for (int row = 0; row < MapRows; ++row) {
        for (int col = 0; col < columns; ++col) {
            h.I32(map.tiles[row][col]);
            h.I32(map.objects[row][col]);
        }
    }
}

void HashExplosions(Fnv& h) {
    for (const Explosion& e : explosions) {
        h.F32(e.x);
        h.F32(e.y);
        h.I32(e.kind);
        h.I32(e.life);
        h.I32(e.burst);
        HashBodyReference(h, e.owner);
        h.I32(e.ownerKind);
    }
}

void HashRandom(Fnv& h) {
    // Being static, it is shared between calls, so two threads must not hash at the same time.
    static RandomSnapshot snapshot; // 2.5 KB: kept off the stack
    SaveRandom(snapshot);
    for (uint32_t word : snapshot.mt) h.U32(word);
    // The position counts as much as the words: with equal words but another index, the next
    // random number differs.
    h.I32(snapshot.index);
}

} // namespace

uint64_t StateHash() {
    Fnv h;
    HashGame(h, game);
    h.I32(static_cast<int32_t>(Scene));
    h.I32(score);
    h.I32(hiScore);
    h.I32(shakeTimer);
    h.I32(fadeLevel);
    HashInput(h, input);
    // Only the bytes written or played so far count. replayFrame runs on after the buffer is full,
    // so it is capped to keep the read inside the buffer.
    uint32_t recorded = game.replayFrame < ReplayCapacity ? game.replayFrame : ReplayCapacity;
    h.Bytes(ReplayBuffer.data(), recorded);
    HashBody(h, player);
    HashPool(h, attackSlots);
    HashPool(h, enemies);
    HashPool(h, bolts);
    HashPool(h, mapObjects);
    HashPool(h, fixedObjects);
    HashExplosions(h);
    HashTileMap(h, tileMap);
    h.I32(camera.camX);
    h.I32(camera.camY);
    h.I32(lastSpawnColumn);
    h.I32(conveyorDrift);
    h.I32(portraitNo);
    h.I32(portraitTimer);
    h.I32(lifeGaugeDelay);
    h.I32(shownBossGauge);
    h.I32(bossGaugeDelay);
    h.F32(shakeOffset);
    HashRandom(h);
    return h.value;
}

void ResetAllGameState() {
    // This also drops replayPath, which the hash ignores, so a caller that plays a replay must set
    // it after the reset.
    game = GameState{};
    Scene = SceneId::Title;
    score = 0;
    hiScore = 0;
    shakeTimer = 0;
    fadeLevel = 0;
    // The key masks go back to their defaults too, so a player's own key settings have to be read
    // again.
    input = InputState{};
    ReplayBuffer.fill(0);
    player = Body{};
    attackSlots.fill(Body{});
    enemies.fill(Body{});
    bolts.fill(Body{});
    mapObjects.fill(Body{});
    fixedObjects.fill(Body{});
    explosions.fill(Explosion{});
    // The width becomes 0 as well, so HashTileMap then visits no cells.
    std::memset(&tileMap, 0, sizeof tileMap);
    camera = Camera{};
    lastSpawnColumn = 0;
    conveyorDrift = 0;
    portraitNo = 0;
    portraitTimer = 0;
    lifeGaugeDelay = 0;
    shownBossGauge = 0;
    bossGaugeDelay = 0;
    shakeOffset = 0.0f;
    // A fixed seed makes runs after a reset repeatable: StartPlay draws the seed of a new play
    // from this generator, so the same steps lead to the same play.
    SeedRandom(ResetSeed);
}
