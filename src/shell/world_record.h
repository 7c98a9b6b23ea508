// The world record: every mutable table of the game, listed once. The state hash, the reset
// and the snapshot all walk this one list, so a new table cannot be left out of any of them.
// Not here: timing (frameStartMs), picture and sound handles, the type tables loaded once.
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

#include "effects/explosions.h"
#include "enemies/spawn.h"
#include "game/actions.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "shell/menus.h"
#include "shell/replay.h"
#include "shell/scenes.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/map.h"

namespace world_record {

// A table zeroed by the reset and copied whole by a snapshot.
template <class T> struct Plain {
    using Stored = T;
    T& table;
};
// The replay buffer: zeroed by the reset, hashed up to the frame recorded, left out of
// snapshots (a search writes its bytes as it goes; 216 KB a copy would be too dear).
struct Recorded {
    struct Stored {};
};
// The random generator: seeded by the reset, copied through the kit.
struct Random {
    using Stored = RandomSnapshot;
};

template <class T> Plain<T> Keep(T& table) {
    return {table};
}

// In the order the state hash takes them.
inline auto Tables() {
    return std::tuple{Keep(game),           Keep(Scene),
                      Keep(score),          Keep(hiScore),
                      Keep(shakeTimer),     Keep(fadeLevel),
                      Keep(input),          Recorded{},
                      Keep(player),         Keep(attackSlots),
                      Keep(enemies),        Keep(bolts),
                      Keep(mapObjects),     Keep(fixedObjects),
                      Keep(explosions),     Keep(tileMap),
                      Keep(camera),         Keep(lastSpawnColumn),
                      Keep(conveyorDrift),  Keep(portraitNo),
                      Keep(portraitTimer),  Keep(lifeGaugeDelay),
                      Keep(shownBossGauge), Keep(bossGaugeDelay),
                      Keep(shakeOffset),    Random{}};
}

template <class Tuple> struct StoreOf;
template <class... E> struct StoreOf<std::tuple<E...>> {
    using type = std::tuple<typename E::Stored...>;
};
// What a snapshot holds: one stored value a table, plain data only.
using Store = StoreOf<decltype(Tables())>::type;

template <class F> void ForEach(F&& visit) {
    std::apply([&](auto... table) { (visit(table), ...); }, Tables());
}

template <class S, class F> void ForEachStored(S& store, F&& visit) {
    auto tables = Tables();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (visit(std::get<I>(tables), std::get<I>(store)), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Store>>{});
}

// The generator's state after a reset: the reference code's own default seed.
constexpr uint32_t ResetSeed = 4357;

template <class T> void Reset(Plain<T> p) {
    p.table = T{};
}
inline void Reset(Recorded) {
    ReplayBuffer.fill(0);
}
inline void Reset(Random) {
    SeedRandom(ResetSeed);
}

template <class T> void Save(Plain<T> p, T& stored) {
    stored = p.table;
}
inline void Save(Recorded, Recorded::Stored&) {}
inline void Save(Random, RandomSnapshot& stored) {
    SaveRandom(stored);
}

template <class T> void Restore(Plain<T> p, const T& stored) {
    p.table = stored;
}
inline void Restore(Recorded, const Recorded::Stored&) {}
inline void Restore(Random, const RandomSnapshot& stored) {
    RestoreRandom(stored);
}

} // namespace world_record
