// The state hash and the reset walk the world record (shell/world_record.h).
#include <cstdint>
#include <cstring>

#include "shell/state_hash.h"
#include "shell/world_record.h"

namespace {

constexpr uint64_t FnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t FnvPrime = 0x100000001b3ull;

struct Fnv {
    uint64_t value = FnvOffset;

    void Byte(uint8_t b) {
        value ^= b;
        value *= FnvPrime;
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t bits = 0; // memcpy: std::bit_cast is missing from some C++ libraries
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Bytes(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) Byte(bytes[i]);
    }
};

// A reference to a body is hashed as its pool and slot: pool 0 none, 1 the hero, 2 the attack
// slots, 3 enemies, 4 bolts, 5 map objects, 6 fixed objects, 255 a body outside every pool.
void HashBodyReference(Fnv& h, BodyRef ref) {
    h.I32(static_cast<int32_t>(ref.pool));
    h.I32(ref.slot);
}

// Every member of a plain aggregate without arrays, counted by how many initialisers it takes.
struct AnyValue {
    template <class T> operator T() const; // NOLINT: only ever named in unevaluated checks
};
template <class T, class... A> constexpr size_t MemberCount(A... a) {
    if constexpr (requires { T{a..., AnyValue{}}; }) {
        return MemberCount<T>(a..., AnyValue{});
    } else {
        return sizeof...(A);
    }
}

// A new member of Body must be hashed here too.
static_assert(MemberCount<Body>() == 23);

void Hash(Fnv& h, const Body& b) {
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

void Hash(Fnv& h, int32_t v) {
    h.I32(v);
}
void Hash(Fnv& h, float v) {
    h.F32(v);
}
void Hash(Fnv& h, SceneId v) {
    h.I32(static_cast<int32_t>(v));
}

// The structs below are taken apart by name: a new member stops the build until it is hashed
// (or said not to be).
void Hash(Fnv& h, const GameState& g) {
    const auto& [lives, specialShots, stage, area, timeLimit, areaFrames, stageFrames, stageDamage,
                 misses, areaDirection, startX, startY, speedBonus, avoidBonus, liveBonus,
                 bossGaugeKind, stageCleared, effectActive, effectStep, menuPhase, menuCursor,
                 sceneTimer, exitKind, frameCounter, replayFrame, replayLength, replaySeed,
                 replayPlayback, totalDamage, continues, clocksStopped, shownLife, mode, progress,
                 replayPath, clearWait] = g;
    for (int32_t v : {lives, specialShots, stage, area, timeLimit}) h.I32(v);
    h.U32(areaFrames);
    h.U32(stageFrames);
    for (int32_t v : {stageDamage, misses, areaDirection, startX, startY, speedBonus, avoidBonus,
                      liveBonus, bossGaugeKind})
        h.I32(v);
    h.Byte(stageCleared);
    h.Byte(effectActive);
    for (int32_t v : {effectStep, menuPhase, menuCursor}) h.I32(v);
    h.U32(sceneTimer);
    h.I32(static_cast<int32_t>(exitKind));
    for (uint32_t v : {frameCounter, replayFrame, replayLength}) h.U32(v);
    h.I32(replaySeed);
    h.Byte(replayPlayback);
    h.I32(totalDamage);
    h.U32(continues);
    h.Byte(clocksStopped);
    for (int32_t v : {shownLife, mode, progress}) h.I32(v);
    // Not replayPath: where the replay file lies is no part of the game.
    static_cast<void>(replayPath);
    h.U32(clearWait);
}

// Not the key masks: the keys a player has set are no part of the game.
void Hash(Fnv& h, const InputState& in) {
    [[maybe_unused]] const auto& [keyUp, keyDown, keyLeft, keyRight, keyJump, keyAttack, keyShoot,
                                  keyPause, held, previous, pressed, lastRecorded] = in;
    for (int32_t v : {held, previous, pressed, lastRecorded}) h.I32(v);
}

void Hash(Fnv& h, const TileMap& map) {
    const auto& [tiles, objects, width, backgroundIndex] = map;
    h.I32(width);
    h.I32(backgroundIndex);
    int32_t columns = width < 0 ? 0 : (width > MapColumns ? MapColumns : width);
    for (int row = 0; row < MapRows; ++row) {
        for (int col = 0; col < columns; ++col) {
            h.I32(tiles[row][col]);
            h.I32(objects[row][col]);
        }
    }
}

void Hash(Fnv& h, const Camera& c) {
    const auto& [camX, camY] = c;
    h.I32(camX);
    h.I32(camY);
}

void Hash(Fnv& h, const Explosion& e) {
    const auto& [x, y, kind, life, burst, owner, ownerKind] = e;
    h.F32(x);
    h.F32(y);
    for (int32_t v : {kind, life, burst}) h.I32(v);
    HashBodyReference(h, owner);
    h.I32(ownerKind);
}

template <class T, size_t N> void Hash(Fnv& h, const std::array<T, N>& table) {
    for (const T& row : table) Hash(h, row);
}

template <class T> void Hash(Fnv& h, world_record::Plain<T> p) {
    Hash(h, p.table);
}

void Hash(Fnv& h, world_record::Recorded) {
    uint32_t recorded = game.replayFrame < ReplayCapacity ? game.replayFrame : ReplayCapacity;
    h.Bytes(ReplayBuffer.data(), recorded);
}

void Hash(Fnv& h, world_record::Random) {
    static RandomSnapshot snapshot; // 2.5 KB: kept off the stack
    SaveRandom(snapshot);
    for (uint32_t word : snapshot.mt) h.U32(word);
    h.I32(snapshot.index);
}

} // namespace

uint64_t StateHash() {
    Fnv h;
    world_record::ForEach([&h](auto table) { Hash(h, table); });
    return h.value;
}

void ResetAllGameState() {
    world_record::ForEach([](auto table) { Reset(table); });
}
