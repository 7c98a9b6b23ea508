#include "effects/bolts.h"

#include "enemies/types.h"

std::array<Body, 50> bolts;

namespace {
void NoBoltBehaviour(const BoltType&, Bolt&) {}
} // namespace

const std::array<BoltBehaviour, BoltBehaviourCount> boltBehaviours = [] {
    std::array<BoltBehaviour, BoltBehaviourCount> table{};
    table.fill(NoBoltBehaviour);
    return table;
}();

int SpawnBolt(int32_t kind, int32_t x, int32_t y, int32_t dir, float param, Body* owner) {
    // A kind outside the table would index past it every frame: refuse it.
    if (kind < 0 || kind >= BoltTypeCapacity) return -1;
    for (int i = 0; i < static_cast<int>(bolts.size()); ++i) {
        Bolt& b = bolts[i];
        if (b.inUse != 0) continue;
        b.x = static_cast<float>(x);
        b.y = static_cast<float>(y);
        b.kind = kind;
        b.dir = dir;
        b.param = param;
        b.owner = owner;
        b.life = boltTypes[kind].life;
        b.inUse = 1;
        b.vy = 0;
        b.noHarm = 0;
        b.blink = 0;
        b.frame = 0;
        b.age = 0;
        b.delay = 0;
        b.aux = 0;
        return i;
    }
    return -1;
}
void UpdateBolts() {}
void UpdateMapObjects() {}
void DrawBolts() {}
