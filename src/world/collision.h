// Tile classes and the probe of any body's move against the tile map (the hero's footing
// reactions are his own: player/footing.cpp).
#pragma once

#include <array>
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

// Spikes and every class above them stop a body like a wall (tile 143 stops only solid
// objects).
constexpr int FirstBlockingClass = 8;
constexpr bool IsBlocking(int tileClass) {
    return tileClass >= FirstBlockingClass;
}

// Flags of a move against the map.
constexpr int BlockedLeft = 1, BlockedRight = 2, BlockedAbove = 4, Landed = 8;

// 0 none, 1 carry left, 2 carry right: the belt's drift on the hero's next move. A body of any
// kind walking off its floor ends it.
extern int32_t conveyorDrift;

int TileClassOf(int32_t tileId);
int TileClassAt(float y, float x);

// A body's move (dx, dy) against the map: the ceiling, the floor, a ladder and the walls
// correct it, and landing or leaving a ladder set the body's state. The ceiling and wall probes
// start `headInset` pixels under the box's top. Nothing else in the map or the body changes.
struct MapMove {
    int flags;
    bool onSolidFloor; // landed on a blocking floor (not on a ladder top)
};
MapMove MeetMap(float& dx, float& dy, const TypeRow& row, Body& body, float headInset);

// Whether a body stands on its footing after the move: airborne, climbing and free bodies and
// solid objects have none to test.
bool TestsFooting(const TypeRow& row, const Body& body);

// The cells just under the box after the move, left to right; the last one lies under the
// right edge and may be the one before it again.
struct MapCell {
    int row;
    int col;
};
struct FootCells {
    int count;
    std::array<MapCell, MaxTilesWide + 1> cells;
};
FootCells CellsUnderFeet(const TypeRow& row, const Body& body, float dx, float dy);

// The greatest class among the cells.
int ClassUnder(const FootCells& feet);

// Nothing solid under the feet and nothing ridden: the body starts to fall.
void LeaveGround(int footClass, Body& body);

// The whole move for a body whose footing changes nothing: MeetMap, then the footing test.
// Returns the flags.
int CollideWithMap(float& dx, float& dy, const TypeRow& row, Body& body);
