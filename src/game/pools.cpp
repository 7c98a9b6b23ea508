/*
 * Defines the shared body pools and type tables, and converts between a body's address and a
 * pool-and-slot pair. RefTo finds the array whose address range holds the body; BodyAt indexes the
 * array the pair names. A new pool needs a branch in both, or its bodies come back as Outside and
 * then as nullptr.
 */
#include "game/pools.h"

#include <cstddef>
#include <functional>

Body player;
TypeRow heroShape;
std::array<Body, 6> attackSlots;

std::array<TypeRow, EnemyTypeCapacity> enemyTypes;
std::array<TypeRow, BoltTypeCapacity> boltTypes;
std::array<Body, PoolSize> enemies;
std::array<Body, PoolSize> bolts;
std::array<Body, PoolSize> mapObjects;
std::array<Body, 5> fixedObjects;

namespace {

template <std::size_t N> bool SlotIn(std::array<Body, N>& pool, const Body* body, uint8_t& slot) {
    // Compared as std::less does, which orders any two pointers.
    std::less<const Body*> before;
    if (before(body, pool.data()) || !before(body, pool.data() + N)) return false;
    // Pointer subtraction counts whole bodies, so &enemies[3] gives 3; the largest pool has 50
    // slots, so the index fits a byte.
    slot = static_cast<uint8_t>(body - pool.data());
    return true;
}

template <std::size_t N> Body* AtSlot(std::array<Body, N>& pool, uint8_t slot) {
    // The slot is unsigned, so one comparison is enough: for fixedObjects, 4 is the last valid
    // slot and 5 gives nullptr.
    return slot < N ? &pool[slot] : nullptr;
}

} // namespace

BodyRef RefTo(const Body* body) {
    BodyRef ref{PoolId::None, 0};
    if (body == nullptr) return ref;
    if (body == &player) {
        ref.pool = PoolId::Hero;
    } else if (SlotIn(attackSlots, body, ref.slot)) {
        ref.pool = PoolId::Attacks;
    } else if (SlotIn(enemies, body, ref.slot)) {
        ref.pool = PoolId::Enemies;
    } else if (SlotIn(bolts, body, ref.slot)) {
        ref.pool = PoolId::Bolts;
    } else if (SlotIn(mapObjects, body, ref.slot)) {
        ref.pool = PoolId::MapObjects;
    } else if (SlotIn(fixedObjects, body, ref.slot)) {
        ref.pool = PoolId::FixedObjects;
    } else {
        // SlotIn writes the slot only on a match, so it is still 0 here.
        ref.pool = PoolId::Outside;
    }
    return ref;
}

Body* BodyAt(BodyRef ref) {
    switch (ref.pool) {
    case PoolId::Hero: return ref.slot == 0 ? &player : nullptr;
    case PoolId::Attacks: return AtSlot(attackSlots, ref.slot);
    case PoolId::Enemies: return AtSlot(enemies, ref.slot);
    case PoolId::Bolts: return AtSlot(bolts, ref.slot);
    case PoolId::MapObjects: return AtSlot(mapObjects, ref.slot);
    case PoolId::FixedObjects: return AtSlot(fixedObjects, ref.slot);
    default: return nullptr;
    }
}
