#include "enemies/behaviours.h"

#include <cstddef>

#include "enemies/bosses/bosses.h"
#include "enemies/ordinary.h"
#include "game/pools.h"
#include "world/camera.h"
#include "world/map.h"

namespace {

void NoBehaviour(const EnemyType&, Enemy&) {}

// A row for kinds outside the table: no behaviour, no size.
constexpr EnemyType NoType{};

const EnemyType& TypeOf(int32_t kind) {
    return kind >= 0 && kind < EnemyTypeCapacity ? enemyTypes[static_cast<size_t>(kind)] : NoType;
}

// The window around the view in which an enemy stays alive: 32 pixels (plus its width) to
// the left, 32 to the right, 64 (plus its height) above, none below.
bool LeftTheView(const EnemyType& row, const Enemy& e) {
    const float sx = e.x - static_cast<float>(camera.camX);
    const float sy = e.y - static_cast<float>(camera.camY);
    return sx < static_cast<float>(-32 - row.width) || sx > 352.0f ||
           sy < static_cast<float>(-64 - row.height) || sy > 240.0f;
}

} // namespace

const std::array<EnemyBehaviour, EnemyBehaviourCount> enemyBehaviours = {
    NoBehaviour,         // 0
    WalkHopAtWalls,      // 1
    PatrolLedges,        // 2
    RunAndLeap,          // 3
    WakeAndCharge,       // 4
    BounceForward,       // 5
    HopTowardHero,       // 6
    LeapAndThrow,        // 7
    FireWhenLevel,       // 8
    GroundGunner,        // 9
    FloatingGunner,      // 10
    AimedShooter,        // 11
    Dash,                // 12
    SpringFromBelow,     // 13
    CreepAndThrow,       // 14
    HomingJumper,        // 15
    ShieldPatrol,        // 16
    WaveFlyer,           // 17
    VolleyFlyer,         // 18
    EdgeCrawler,         // 19
    EdgeCrawlerCoarse,   // 20
    TurretSteady,        // 21
    TurretBurstShort,    // 22
    TurretBurstLong,     // 23
    EmitterLeft,         // 24
    EmitterRight,        // 25
    HoppingBoss,         // 26
    CeilingRunnerBoss,   // 27
    BurrowingBoss,       // 28
    StompingBoss,        // 29
    TeleportingBoss,     // 30
    FinalBossFirstForm,  // 31
    FinalBossSecondForm, // 32
};
static_assert(enemyBehaviours.size() == 33);

void UpdateEnemies() {
    for (Enemy& e : enemies) {
        if (e.life <= 0) continue;
        const EnemyType& row = TypeOf(e.kind);
        if (row.behaviour >= 0 && row.behaviour < EnemyBehaviourCount)
            enemyBehaviours[static_cast<size_t>(row.behaviour)](row, e);
        if (!LeftTheView(row, e)) continue;
        e.life = 0;
        e.inUse = 0;
        // Its marker goes back, so the enemy returns when the view reaches that column again.
        if (e.mapRow >= 0 && e.mapRow < MapRows && e.mapCol >= 0 && e.mapCol < MapColumns)
            tileMap.objects[e.mapRow][e.mapCol] = e.kind + (e.fromMap == 1 ? 48 : 0);
    }
}
