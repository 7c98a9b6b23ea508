#include "player/player.h"

std::array<Body, 6> attackSlots;
std::array<TypeRow, 3> attackShapes;

void UpdateSword(Body&, const InputState&) {}
void UpdateShots(Body&, const InputState&, GameState&) {}
void ResolveHits(Body&, GameState&) {}
int TouchTest(Body&, Body&, const TypeRow&, const TypeRow&, int) {
    return 0;
}
void CollectItem(int32_t, Body&) {}
