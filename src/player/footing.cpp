#include <algorithm>
#include <cstddef>

#include "game/assets.h"
#include "game/pools.h"
#include "player/player.h"
#include "world/collision.h"
#include "world/map.h"
#include "world/placed.h"

namespace {

// His head line sits this far under the top of his box: his hair passes under a ceiling.
constexpr float HeadInset = 8.0f;
// The map object a drop block becomes as it falls.
constexpr int32_t FallingBlockKind = 39;

// The tile under one of his feet reacts as it is probed; returns its class as it was.
int StepOn(const MapCell& at, Body& hero) {
    int32_t& cell = tileMap.tiles[at.row][at.col];
    const int c = TileClassOf(cell);
    if (c == TileClass::DropBlock) {
        cell = EmptyCell;
        const int32_t slot = SpawnMapObject(at.row, at.col, FallingBlockKind);
        if (slot >= 1 && slot < NoSlot)
            hero.platform = RefTo(&mapObjects[static_cast<std::size_t>(slot)]);
    } else if (c == TileClass::CrumbleTrigger) {
        cell = CrumbleFirstCell;
    } else if (c == TileClass::Crumbling) {
        cell += 1;
        if (cell >= CrumbleLastCell) {
            PlaySound(SndCrash19);
            cell = EmptyCell;
        }
    }
    return c;
}

// The greatest class under his feet, each tile reacting in turn, left to right.
int StepOnAll(const FootCells& feet, Body& hero) {
    int m = 0;
    for (int i = 0; i < feet.count; ++i) {
        m = std::max(m, StepOn(feet.cells[static_cast<std::size_t>(i)], hero));
    }
    return m;
}

// Spikes hurt only when they are all he stands on.
bool HurtBySpikes(int under, Body& hero) {
    if (under != TileClass::Spikes || hero.safeTimer != 0 || hero.platform != NoBody) {
        return false;
    }
    PlaySound(SndHitP00a);
    hero.vy = -2.0f;
    hero.life -= 2;
    hero.state = HeroAirborne;
    hero.hurtTimer = 20;
    hero.safeTimer = 60;
    hero.attackTimer = 0;
    conveyorDrift = 0;
    return true;
}

// A belt under his feet sets the drift of his next move.
bool CarriedByBelt(int under) {
    if (under == TileClass::ConveyorLeft) conveyorDrift = 1;
    if (under == TileClass::ConveyorRight) conveyorDrift = 2;
    return under == TileClass::ConveyorLeft || under == TileClass::ConveyorRight;
}

} // namespace

int HeroMeetsMap(float& dx, float& dy, const TypeRow& row, Body& hero, Footing footing) {
    const MapMove move = MeetMap(dx, dy, row, hero, HeadInset);
    // A floor under his feet ends the ride on a lift.
    if (move.onSolidFloor) hero.platform = NoBody;
    if (!TestsFooting(row, hero)) return move.flags;
    const FootCells feet = CellsUnderFeet(row, hero, dx, dy);
    const int under = footing == Footing::Reacts ? StepOnAll(feet, hero) : ClassUnder(feet);
    if (HurtBySpikes(under, hero) || CarriedByBelt(under)) return move.flags;
    conveyorDrift = 0;
    LeaveGround(under, hero);
    return move.flags;
}
