// Tile classes and the collision of any body with the tile map.
#pragma once

#include <cstdint>

#include "game/body.h"

namespace TileClass {
enum : int {
    Empty = 0,
    NotEmpty = 1,
    ObjectWall = 2,
    Ladder = 3,
    LadderTop = 4,
    Goal = 5,
    Door = 6,
    Spikes = 8,
    DropBlock = 9,
    CrumbleTrigger = 10,
    Crumbling = 11,
    Solid = 13,
    ConveyorLeft = 14,
    ConveyorRight = 15,
};
} // namespace TileClass

// Flags of CollideWithMap.
constexpr int BlockedLeft = 1, BlockedRight = 2, BlockedAbove = 4, Landed = 8;

// 0 none, 1 carry left, 2 carry right: the hero's next move.
extern int32_t conveyorDrift;

// Whether the tiles under the hero react to his footing in this call (drop blocks fall,
// crumbling floors count): once a frame, in the move by his own input, not in the carry of
// what he stands on before it.
enum class Footing { Reacts, Still };

int TileClassOf(int32_t tileId);
int TileClassAt(float y, float x);
int CollideWithMap(float& dx, float& dy, const TypeRow& row, Body& body, bool isPlayer,
                   Footing footing = Footing::Reacts);
