// What a defeat does: the slot, the explosion, the score, the drop and a boss's ending.
#include <gtest/gtest.h>

#include "combat_support.h"
#include "effects/defeat.h"
#include "game/pools.h"

namespace {

using combat::World;

// Checks what DefeatEnemy does to a body whose life has run out. Each test fills a TypeRow with a
// score, explosion kind and drop kind, passes it in with a Body, and then reads the state the call
// writes: the body's slot, the score, the explosion and bolt pools and, for bosses, the portrait,
// clocks and music. Explosions are only started by the call, so a test that follows one to its end
// has to run UpdateExplosions itself.
class Defeat : public World {
  protected:
    static Body Dead(float x, float y) {
        Body b{};
        b.inUse = 1;
        b.x = x;
        b.y = y;
        return b;
    }
};

// The row asks for a score, a blast and a drop together, so one remaining point of life must hold
// back all three as well as the freeing of the slot.
TEST_F(Defeat, StillAliveMeansNothingHappens) {
    TypeRow row{};
    row.score = 100;
    row.explosionKind = 1;
    row.dropKind = 1;
    Body b = Dead(10, 10);
    b.life = 1;
    DefeatEnemy(row, b);
    EXPECT_EQ(b.inUse, 1);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(explosions[0].life, 0);
    EXPECT_EQ(bolts[0].inUse, 0);
}

// Kinds 0 to 6 free the body at once and 0 shows no blast; 7 and 8 explode but leave the slot
// taken.
TEST_F(Defeat, ExplosionKindDecidesTheSlot) {
    struct Case {
        int32_t kind;
        bool freedAtOnce;
        bool explodes;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, true, true}, Case{4, true, true},
                          Case{6, true, true}, Case{7, false, true}, Case{8, false, true}}) {
        // Without this, the previous case's blast would still fill slot 0 and the checks below
        // would read it.
        explosions.fill(Explosion{});
        TypeRow row{};
        row.explosionKind = c.kind;
        Body b = Dead(40.5f, 20.25f);
        DefeatEnemy(row, b);
        EXPECT_EQ(b.inUse == 0, c.freedAtOnce) << c.kind;
        EXPECT_EQ(explosions[0].life > 0, c.explodes) << c.kind;
        if (c.explodes) {
            EXPECT_EQ(explosions[0].kind, c.kind);
            EXPECT_EQ(explosions[0].x, 40.5f);
            EXPECT_EQ(explosions[0].y, 20.25f);
        }
    }
}

TEST_F(Defeat, KindSevenKeepsTheSlotAndAChainFreesItAtLifeTen) {
    // The chain's life comes from this count: 20 * 10 / 4 + 10 = 60 frames, so the 200 frames
    // below outlast it.
    explosionPatterns[0].count = 20;
    TypeRow seven{};
    seven.explosionKind = 7;
    TypeRow chain{};
    chain.explosionKind = 8;
    // Pool bodies: a chain finds its owner again by pool and slot.
    Body& kept = enemies[1];
    Body& chained = enemies[2];
    kept = Dead(0, 0);
    chained = Dead(100, 0);
    DefeatEnemy(seven, kept);
    DefeatEnemy(chain, chained);
    EXPECT_EQ(BodyAt(explosions[1].owner), &chained);
    for (int f = 0; f < 200; ++f) {
        // Read before the update counts it down: the owner must survive frames that start at 60
        // down to 11, and goes on the one that starts at 10.
        const int life = explosions[1].life;
        UpdateExplosions(game, false, 0);
        if (life > 10) {
            EXPECT_EQ(chained.inUse, 1) << life;
        }
    }
    EXPECT_EQ(chained.inUse, 0);
    EXPECT_EQ(kept.inUse, 1); // until the pools are cleared
}

TEST_F(Defeat, ScoreAddsAndTheMagicValueResetsIt) {
    TypeRow row{};
    Body b = Dead(0, 0);
    score = 1234;
    row.score = 0;
    DefeatEnemy(row, b);
    EXPECT_EQ(score, 1234);
    row.score = 150;
    // The body's slot was already freed by the call before; the score is added all the same, 1234
    // + 150 = 1384.
    DefeatEnemy(row, b);
    EXPECT_EQ(score, 1384);
    row.score = 99999;
    DefeatEnemy(row, b);
    EXPECT_EQ(score, 0);
    score = INT32_MAX - 10;
    row.score = 100;
    DefeatEnemy(row, b);
    EXPECT_EQ(score, INT32_MAX); // held, not wrapped
}

TEST_F(Defeat, ItemDropsAreBoltsMovingRight) {
    for (int32_t k = 0; k < 9; ++k) BoltRow(k, 1).life = 1;
    TypeRow row{};
    row.dropKind = 3;
    Body b = Dead(-5.7f, 33.9f);
    DefeatEnemy(row, b);
    ASSERT_EQ(bolts[0].inUse, 1);
    EXPECT_EQ(bolts[0].kind, 2);
    EXPECT_EQ(bolts[0].x, -5.0f); // truncated toward zero
    EXPECT_EQ(bolts[0].y, 33.0f);
    EXPECT_EQ(bolts[0].dir, DirRight);
    EXPECT_EQ(bolts[0].param, 0.25f);
    EXPECT_EQ(bolts[0].owner, NoBody);
    // Slot 0 still holds the first item, so a wrong drop from any of these kinds would show up in
    // slot 1.
    for (int32_t none : {0, 17, -1}) {
        row.dropKind = none;
        DefeatEnemy(row, b);
    }
    EXPECT_EQ(bolts[1].inUse, 0);
}

TEST_F(Defeat, FullPoolsStillScore) {
    BoltRow(0, 0);
    for (int i = 0; i < 50; ++i) {
        SpawnBolt(0, 0, 0, DirRight, 0, nullptr);
        SpawnExplosion(1, 0, 0, nullptr);
    }
    TypeRow row{};
    row.score = 10;
    row.dropKind = 1;
    row.explosionKind = 2;
    Body b = Dead(7, 7);
    DefeatEnemy(row, b);
    EXPECT_EQ(score, 10);
    EXPECT_EQ(b.inUse, 0);
    // The pool was filled with kind 1, so a kind 2 here would mean the defeat overwrote a running
    // blast.
    for (const Explosion& e : explosions) EXPECT_EQ(e.kind, 1);
}

TEST_F(Defeat, BossEndings) {
    struct Case {
        int32_t dropKind;
        int32_t portrait;
        int32_t timer;
        uint8_t clocksStopped;
    };
    const Case cases[] = {{10, 1, 80, 1}, {11, 2, 80, 1}, {12, 3, 80, 1}, {13, 4, 80, 1},
                          {14, 6, 80, 1}, {15, 7, 80, 0}, {16, 8, 100, 1}};
    combat::WriteSilentWav("music.wav", 10000);
    musicSlot[2] = LoadSound("music.wav", 1);
    BoltRow(0, 1);
    for (const Case& c : cases) {
        // Drop kind 15 must leave the clocks running, which shows only if the stop from the case
        // before is undone.
        game.clocksStopped = 0;
        portraitNo = 0;
        portraitTimer = 0;
        for (int i = 0; i < 50; i += 7) SpawnBolt(0, i, 0, DirRight, 0.25f, nullptr);
        bolts[3].life = 0; // a defeated bolt still holding its slot is swept too
        StartSound(musicSlot[2], SoundLoop, 1);
        TypeRow row{};
        row.dropKind = c.dropKind;
        row.explosionKind = 8;
        Body boss = Dead(100, 100);
        DefeatEnemy(row, boss);
        EXPECT_EQ(portraitNo, c.portrait) << c.dropKind;
        EXPECT_EQ(portraitTimer, c.timer) << c.dropKind;
        EXPECT_EQ(game.clocksStopped, c.clocksStopped) << c.dropKind;
        EXPECT_EQ(IsSoundPlaying(musicSlot[2]), 0) << c.dropKind;
        for (const Bolt& b : bolts) {
            EXPECT_EQ(b.inUse, 0) << c.dropKind;
            EXPECT_EQ(b.life, 0) << c.dropKind;
        }
        EXPECT_EQ(boss.inUse, 1); // its chain explosion frees it later
    }
    // Leaves no handle to this test's music in the slot.
    musicSlot[2] = -1;
}

} // namespace
