#include "world/collision.h"

int32_t conveyorDrift;

int TileClassOf(int32_t) {
    return TileClass::Empty;
}
int TileClassAt(float, float) {
    return TileClass::Empty;
}
int CollideWithMap(float&, float&, const TypeRow&, Body&, bool) {
    return 0;
}
