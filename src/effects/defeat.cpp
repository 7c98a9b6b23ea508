#include "effects/defeat.h"

#include <cstdint>

#include "effects/bolt_behaviours.h"
#include "effects/bolts.h"
#include "effects/explosions.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"

namespace {

constexpr int32_t ScoreReset = 99999;
constexpr int32_t FirstBoss = 10, FinalFirstForm = 15, LastBoss = 16;

struct BossEnding {
    int32_t portrait;
    int32_t timer;
};
// By dropKind 10..16.
constexpr BossEnding BossEndings[] = {{1, 80}, {2, 80}, {3, 80}, {4, 80},
                                      {6, 80}, {7, 80}, {8, 100}};

void AddScore(int32_t points) {
    if (points == ScoreReset) {
        score = 0;
        return;
    }
    // Practice and boss rush never cap the score: keep the sum inside int32.
    const int64_t sum = static_cast<int64_t>(score) + points;
    score = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum));
}

} // namespace

void DefeatEnemy(const TypeRow& row, Body& body) {
    if (body.life > 0) return;
    // Small blasts free the slot now; a chain explosion frees it later, kind 7 never does.
    if (row.explosionKind <= 6) body.inUse = 0;
    if (row.explosionKind >= 1) SpawnExplosion(row.explosionKind, body.x, body.y, &body);
    AddScore(row.score);
    if (row.dropKind >= 1 && row.dropKind <= 9) {
        SpawnBolt(row.dropKind - 1, static_cast<int32_t>(body.x), static_cast<int32_t>(body.y),
                  DirRight, 0.25f, nullptr);
    }
    if (row.dropKind >= FirstBoss && row.dropKind <= LastBoss) {
        StopAllMusic();
        // The first form's end leaves the clocks running: the second form follows.
        if (row.dropKind != FinalFirstForm) game.clocksStopped = 1;
        const BossEnding& end = BossEndings[row.dropKind - FirstBoss];
        portraitNo = end.portrait;
        portraitTimer = end.timer;
        for (Bolt& b : bolts) {
            b.life = 0;
            b.inUse = 0;
        }
    }
}

// A bolt brought down by its own behaviour is defeated as an enemy is.
void boltrules::Defeat(const BoltType& row, Bolt& b) {
    b.life = 0;
    DefeatEnemy(row, b);
}
