#include "effects/bolts.h"

std::array<Body, 50> bolts;

namespace {
void NoBoltBehaviour(const BoltType&, Bolt&) {}
} // namespace

const std::array<BoltBehaviour, BoltBehaviourCount> boltBehaviours = [] {
    std::array<BoltBehaviour, BoltBehaviourCount> table{};
    table.fill(NoBoltBehaviour);
    return table;
}();

int SpawnBolt(int32_t, int32_t, int32_t, int32_t, float, Body*) {
    return -1;
}
void UpdateBolts() {}
void UpdateMapObjects() {}
void DrawBolts() {}
