/*
 * Runs the bolt pool. A spawn claims a free slot and takes its starting life from the type row;
 * the update hands a living bolt to the behaviour its row selects, then removes it once it is
 * outside the view, and drawing follows from the same fields. Life above zero makes a bolt act and
 * show, while inUse alone decides whether a spawn may take the slot. Map objects share the
 * behaviour table but take their rows from the enemy types.
 */
#include "effects/bolts.h"

#include <cstddef>

#include "effects/bolt_behaviours.h"
#include "game/assets.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/float_math.h"

namespace {

void NoBoltBehaviour(const BoltType&, Bolt&) {}

// The position is the upper left corner, so the left and top margins grow by the bolt's own size:
// with a width of 16 it is out once sx is below -48 or above 352.
bool OffScreen(const BoltType& row, const Bolt& b) {
    const float sx = b.x - static_cast<float>(camera.camX);
    const float sy = b.y - static_cast<float>(camera.camY);
    return sx < static_cast<float>(-32 - row.width) || sx > 352.0f ||
           sy < static_cast<float>(-64 - row.height) || sy > 240.0f;
}

// A behaviour number outside the table runs nothing, so such a row leaves its body as it is
// instead of calling through a wild pointer.
void RunBehaviour(const TypeRow& row, Bolt& b) {
    if (row.behaviour < 0 || row.behaviour >= BoltBehaviourCount) return;
    boltBehaviours[static_cast<size_t>(row.behaviour)](row, b);
}

} // namespace

// Indexed by the behaviour column of boltdata.csv (and of tekidata.csv for map objects).
const std::array<BoltBehaviour, BoltBehaviourCount> boltBehaviours = {
    NoBoltBehaviour,     // 0
    DroppedItem,         // 1
    StraightShot,        // 2
    LobbedShot,          // 3
    DroppingRock,        // 4
    DiveAndAim,          // 5
    HeldWeapon,          // 6
    TimedBomb,           // 7
    AngledShot,          // 8
    Flash,               // 9
    FacingAngledShot,    // 10
    CurvingShot,         // 11
    VolleyLauncherA,     // 12
    VolleyLauncherB,     // 13
    DelayedAngledShot,   // 14
    SaggingPlatform,     // 15
    CyclingPlatform,     // 16
    NoBoltBehaviour,     // 17
    LiftLeftFirst,       // 18
    LiftRightFirst,      // 19
    LiftUpFirst,         // 20
    LiftDownFirst,       // 21
    RollingBomb,         // 22
    DelayedShot,         // 23
    VolleyLauncherC,     // 24
    AimedVolleyLauncher, // 25
    DelayedDrop,         // 26
    ThrownBomb,          // 27
    FloorCrawler,        // 28
    GridFollower,        // 29
    SlowStartShot,       // 30
};
static_assert(boltBehaviours.size() == 31);

namespace boltrules {

// Probes a single point, the middle of the bottom edge, and passes it vertical position first: a
// 16 by 16 bolt at x 100, y 50 asks about (66, 108).
bool TerrainUnderneath(const BoltType& row, const Bolt& b) {
    const int px = static_cast<int>(b.x + static_cast<float>(row.width / 2));
    const int py = static_cast<int>(b.y + static_cast<float>(row.height));
    return TileClassAt(static_cast<float>(py), static_cast<float>(px)) >= 7;
}

void MoveAlong(Bolt& b, float angle, float speed) {
    b.x += Cos(angle) * speed;
    b.y += Sin(angle) * speed;
}

} // namespace boltrules

int SpawnBolt(int32_t kind, int32_t x, int32_t y, int32_t dir, float param, Body* owner) {
    // A kind outside the table would index past it every frame: refuse it.
    if (kind < 0 || kind >= BoltTypeCapacity) return -1;
    for (int i = 0; i < static_cast<int>(bolts.size()); ++i) {
        Bolt& b = bolts[static_cast<size_t>(i)];
        // Life is not the test here: a defeated bolt whose explosion kind is above 6 has life 0
        // but still holds its slot.
        if (b.inUse != 0) continue;
        b.x = static_cast<float>(x);
        b.y = static_cast<float>(y);
        b.kind = kind;
        b.dir = dir;
        b.param = param;
        b.owner = RefTo(owner);
        b.life = boltTypes[static_cast<size_t>(kind)].life;
        b.inUse = 1;
        // The slot still carries its last bolt's values, so the counters must be cleared or the
        // new bolt would start partway through its behaviour.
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

void UpdateBolts() {
    // A bolt spawned by a behaviour during this pass gets its first update at once if it lands in
    // a later slot, otherwise on the next call.
    for (Bolt& b : bolts) {
        if (b.life <= 0) continue;
        if (b.kind < 0 || b.kind >= BoltTypeCapacity) {
            boltrules::Remove(b);
            continue;
        }
        const BoltType& row = boltTypes[static_cast<size_t>(b.kind)];
        RunBehaviour(row, b);
        // Also applies to a bolt its behaviour has just defeated.
        if (OffScreen(row, b)) boltrules::Remove(b);
    }
}

void UpdateMapObjects() {
    // Slot 0 is left out. There is no view check here, so an object stays alive off screen.
    for (size_t i = 1; i < mapObjects.size(); ++i) {
        Body& m = mapObjects[i];
        if (m.life <= 0) continue;
        if (m.kind < 0 || m.kind >= EnemyTypeCapacity) continue;
        RunBehaviour(enemyTypes[static_cast<size_t>(m.kind)], m);
    }
}

void DrawBolts() {
    for (const Bolt& b : bolts) {
        // Odd blink values hide the bolt, so a behaviour that counts blink up by one per frame
        // makes it flicker.
        if (b.life <= 0 || (b.blink & 1) != 0) continue;
        if (b.kind < 0 || b.kind >= BoltTypeCapacity) continue;
        const BoltType& row = boltTypes[static_cast<size_t>(b.kind)];
        if (row.pictures == nullptr) continue;
        // Six cells to a picture row: row 2, frame 3 gives cell 15. The sum is checked against the
        // set's size before it is used as an index.
        const int cell = row.pictureRow * 6 + b.frame;
        if (cell < 0 || cell >= PictureSetCells(row.pictures)) continue;
        const int sx = static_cast<int>(b.x - static_cast<float>(camera.camX));
        const int sy = static_cast<int>(b.y - static_cast<float>(camera.camY));
        if (b.dir == DirRight) {
            DrawImage(sx, sy, row.pictures[cell], 1);
        } else {
            DrawImageMirrored(sx, sy, row.pictures[cell], 1);
        }
    }
}
