#include "enemies/behaviours.h"

#include "effects/bosses.h"

namespace {
void NoBehaviour(const EnemyType&, Enemy&) {}
} // namespace

const std::array<EnemyBehaviour, EnemyBehaviourCount> enemyBehaviours = {
    NoBehaviour,     NoBehaviour,        NoBehaviour,         NoBehaviour,   NoBehaviour,
    NoBehaviour,     NoBehaviour,        NoBehaviour,         NoBehaviour,   NoBehaviour,
    NoBehaviour,     NoBehaviour,        NoBehaviour,         NoBehaviour,   NoBehaviour,
    NoBehaviour,     NoBehaviour,        NoBehaviour,         NoBehaviour,   NoBehaviour,
    NoBehaviour,     NoBehaviour,        NoBehaviour,         NoBehaviour,   NoBehaviour,
    NoBehaviour,     HoppingBoss,        CeilingRunnerBoss,   BurrowingBoss, StompingBoss,
    TeleportingBoss, FinalBossFirstForm, FinalBossSecondForm,
};

void UpdateEnemies() {}
