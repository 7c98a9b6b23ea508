// The hero's sword and cast, the contact rules of TouchTest, ResolveHits and the items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "combat_support.h"
#include "game/actions.h"
#include "game/pools.h"
#include "shell/entry.h"
#include "shell/scenes.h"

using testsupport::Pixel;

namespace {

using combat::World;

// Drives the hero's attack updates and the contact tests directly, without the Play scene. Tests
// place bodies and type rows by hand, then read the results back from the global pools.
class Attacks : public World {
  protected:
    // World::SetUp parks the hero at x 1000, so he has to be placed after it has run.
    void SetUp() override {
        World::SetUp();
        Hero(100, 100);
        game.specialShots = 2;
        game.lives = 3;
    }
    // Rebuilds the hero from an empty body, which also clears his timers, and empties the attack
    // slots. Only the sword level survives, so a test sets that before this call and anything else
    // after it.
    static void Hero(float x, float y, int32_t facing = DirRight, int32_t state = 0) {
        const int32_t sword = player.swordLevel;
        player = Body{};
        player.x = x;
        player.y = y;
        player.life = 16;
        player.facing = facing;
        player.state = state;
        player.moveDir = facing;
        player.swordLevel = sword;
        for (Body& a : attackSlots) a = Body{};
        // Slot 0 belongs to the blade; the others get shape 2, the shot's row in attackShapes.
        for (size_t k = 1; k < attackSlots.size(); ++k) {
            attackSlots[k].shape = 2;
            attackSlots[k].facing = DirRight;
        }
    }
    // One frame of the hero's attacks with these actions held (pressed on a new press).
    static void Frame(int32_t held = 0) {
        // The new press is worked out from the old held bits, so it must come before they are
        // overwritten; the other way round no press would ever register. Holding a button over two
        // frames therefore gives one press.
        input.pressed = held & ~input.held;
        input.held = held;
        UpdateShots(player, input, game);
        UpdateSword(player, input);
    }
    // Presses Attack and runs until the blade is live.
    static void SwingToLive() {
        Frame(ActionAttack);
        // The press is frame 0 and the blade comes alive in frame 8, hence eight more frames.
        for (int f = 1; f <= 8; ++f) Frame();
        ASSERT_EQ(attackSlots[0].active, 1);
    }
    // A 2x2 target with life points at (x, y); true when the live blade reaches it.
    bool BladeReaches(int x, int y) {
        // Row and enemy are built afresh on each call, so the protection left by an earlier hit
        // cannot hide a later one. With class 3 and 10 life points the target survives a sword hit
        // of 3, and the loss shows in its life.
        TypeRow& t = enemyTypes[1];
        t = TypeRow{};
        t.width = t.hitWidth = 2;
        t.height = t.hitHeight = 2;
        t.hitClass = 3;
        t.life = 10;
        Body& e = PlaceEnemy(1, 1, static_cast<float>(x), static_cast<float>(y));
        const Body& blade = attackSlots[0];
        TouchTest(e, attackSlots[0], attackShapes[static_cast<size_t>(blade.shape)], t,
                  TouchAttack);
        return e.life < 10;
    }
};

TEST_F(Attacks, SwordIsLiveThirteenFramesFromTimer20To8) {
    std::vector<int> live;
    int sounds = 0;
    for (int f = 0; f < 30; ++f) {
        // Starts silences all effects before each frame, so the sum over the frames counts
        // separate starts of the swing sound.
        sounds += Starts(SndSwing06h, [&] { Frame(f == 0 ? ActionAttack : 0); });
        if (attackSlots[0].active == 1) live.push_back(f);
        // The timer stands at 27 after the press frame and drops by one a frame, so it reaches 0
        // after frame 27. The blade is live in the frames that begin with 20 down to 8.
        if (f == 27) {
            EXPECT_EQ(player.attackTimer, 0);
        }
    }
    ASSERT_EQ(live.size(), 13u);
    EXPECT_EQ(live.front(), 8);
    EXPECT_EQ(live.back(), 20);
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(attackSlots[0].facing, DirRight);
    // A second press during the swing is ignored; from frame 28 a new one starts.
    Hero(100, 100);
    Frame(ActionAttack);
    Frame();
    Frame(ActionAttack);
    // Three frames give 27, 26, 25. Had the second press restarted the swing, the timer would be
    // back at 27.
    EXPECT_EQ(player.attackTimer, 25);
    for (int f = 3; f < 28; ++f) Frame();
    Frame(ActionAttack);
    EXPECT_EQ(player.attackTimer, 27);
}

// One swing setup with the box it must cover. The short sword reaches 40 pixels and the long one
// 56. For the long one a moveDir opposite to facing moves the box 8 pixels to the left, whichever
// way he faces.
struct ReachCase {
    int32_t swordLevel;
    int32_t facing;
    int32_t moveDir;
    int32_t state;
    int left, right; // blade hit box relative to the hero's x
    int top;         // relative to the hero's y; 8 tall
};

TEST_F(Attacks, SwordReachForBothSwordsAndFacings) {
    const ReachCase cases[] = {
        {0, DirRight, DirRight, 0, 0, 40, 7},  {0, DirLeft, DirLeft, 0, -24, 16, 7},
        {1, DirRight, DirLeft, 0, -8, 48, 7},  {1, DirRight, DirRight, 0, 0, 56, 7},
        {1, DirLeft, DirLeft, 0, -32, 24, 7},  {1, DirLeft, DirRight, 0, -40, 16, 7},
        {0, DirRight, DirRight, 3, 0, 40, 15}, // crouching: the blade is 8 lower
    };
    for (const ReachCase& c : cases) {
        // The order matters: Hero keeps swordLevel but sets moveDir to the facing, so the first is
        // set before the call and the second after it.
        player.swordLevel = c.swordLevel;
        Hero(100, 100, c.facing, c.state);
        player.moveDir = c.moveDir;
        SwingToLive();
        const int l = 100 + c.left, r = 100 + c.right, t = 100 + c.top, b = t + 8;
        const int y = t + 3;
        // The 2x2 target probes each edge by one pixel. In the first case the box is x 100..140, y
        // 107..115: a target at x 139 overlaps by one pixel and one at 140 merely touches. On the
        // left 99 overlaps and 98 touches.
        EXPECT_TRUE(BladeReaches(r - 1, y)) << c.swordLevel << "/" << c.facing;
        EXPECT_FALSE(BladeReaches(r, y)) << c.swordLevel << "/" << c.facing; // edges touch
        EXPECT_TRUE(BladeReaches(l - 1, y)) << c.swordLevel << "/" << c.facing;
        EXPECT_FALSE(BladeReaches(l - 2, y)) << c.swordLevel << "/" << c.facing;
        // The same probe for top and bottom, well inside the box sideways. With the top at 107, a
        // target at y 106 is hit and one at 105 is not; with the bottom at 115, 114 is hit and 115
        // is not.
        EXPECT_TRUE(BladeReaches(l + 5, t - 1)) << c.state;
        EXPECT_FALSE(BladeReaches(l + 5, t - 2)) << c.state;
        EXPECT_TRUE(BladeReaches(l + 5, b - 1)) << c.state;
        EXPECT_FALSE(BladeReaches(l + 5, b)) << c.state;
    }
}

// State 4 is climbing. Attack must leave the timer at 0, while Shoot starts the cast, whose timer
// reads 47 after the press frame.
TEST_F(Attacks, ClimbingHeroCastsButDoesNotSwing) {
    Hero(100, 100, DirRight, 4);
    Frame(ActionAttack);
    EXPECT_EQ(player.attackTimer, 0);
    Frame(ActionShoot);
    EXPECT_EQ(player.attackTimer, 47);
    EXPECT_EQ(player.casting, 1);
}

TEST_F(Attacks, FiveShotFanAndItsMirror) {
    for (int32_t facing : {DirRight, DirLeft}) {
        Hero(100, 100, facing);
        // Refilled for each facing, so the count after one volley is 1 both times.
        game.specialShots = 2;
        int released = 0;
        for (int f = 0; f < 9; ++f) {
            released += Starts(SndGun23, [&] { Frame(f == 0 ? ActionShoot : 0); });
            // The cast runs through frames 0..7 with nothing in the air; the volley, its sound and
            // its cost all come in frame 8.
            if (f < 8) {
                EXPECT_EQ(attackSlots[3].active, 0);
            }
        }
        EXPECT_EQ(released, 1);
        EXPECT_EQ(game.specialShots, 1);
        // Both facings use the same angles; facing left negates both parts of the movement.
        const float s = facing == DirLeft ? -1.0f : 1.0f;
        // The shots start 16 pixels to either side of the hero's x and 3 below his y.
        const float startX = facing == DirLeft ? 84.0f : 116.0f;
        const float angles[5] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
        for (int k = 1; k <= 5; ++k) {
            const Body& shot = attackSlots[static_cast<size_t>(k)];
            EXPECT_EQ(shot.active, 1);
            EXPECT_EQ(shot.angle, angles[k - 1]);
            // The shots have already made their first step of 5 pixels in the release frame, so
            // the middle one is at 121 facing right and 79 facing left. The comparison is exact,
            // so a change in how the game rounds this sum can fail it.
            EXPECT_EQ(shot.x, startX + std::cos(angles[k - 1]) * 5.0f * s) << k;
            EXPECT_EQ(shot.y, 103.0f + std::sin(angles[k - 1]) * 5.0f * s) << k;
        }
        // Facing left the fan is the mirror image: slot 1 flies down-left.
        if (facing == DirLeft) {
            EXPECT_GT(attackSlots[1].y, 103.0f);
            EXPECT_LT(attackSlots[1].x, 84.0f);
        }
    }
}

TEST_F(Attacks, OneVolleyAtATimeAndEachCostsOneShot) {
    // 48 frames take the cast timer all the way down, from 47 after the press to 0.
    for (int f = 0; f < 48; ++f) Frame(f == 0 ? ActionShoot : 0);
    EXPECT_EQ(player.attackTimer, 0);
    EXPECT_EQ(player.casting, 0);
    EXPECT_EQ(game.specialShots, 1);
    // The cast is over but two shots still fly: no new volley.
    EXPECT_EQ(attackSlots[2].active + attackSlots[4].active, 2);
    // A proper new press with a shot in stock, so the refusal can only come from the shots still
    // in flight.
    Frame(ActionShoot);
    EXPECT_EQ(player.attackTimer, 0);
    int frames = 0;
    // The shots at angles -0.5 and 0.5 gain about 4.4 pixels across per step and need some 47
    // steps from x 116 to pass 320, against 41 for the middle one. Once they are gone the next
    // volley is allowed.
    while (attackSlots[2].active + attackSlots[4].active > 0 && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_GT(frames, 0);
    Frame(ActionShoot);
    EXPECT_EQ(player.attackTimer, 47);
    EXPECT_EQ(player.casting, 1);
    // No blade during a cast, and Attack does not cut in.
    for (int f = 0; f < 20; ++f) {
        // Attack is let go on every other frame, so each time it is a new press and not a held
        // button. The 20 frames include the release of the last volley.
        Frame(f % 2 == 0 ? ActionAttack : 0);
        EXPECT_EQ(attackSlots[0].active, 0);
    }
    EXPECT_EQ(game.specialShots, 0);
    // With no shots left Shoot does nothing.
    for (int f = 0; f < 200; ++f) Frame();
    Frame(ActionShoot);
    EXPECT_EQ(player.attackTimer, 0);
}

TEST_F(Attacks, ShotsIgnoreWallsAndLeaveTheScreenWindow) {
    FillTiles(6, 0, 63, combat::SolidTile); // a wall of tiles across their way
    // A camera away from 0 shows that the limit is measured on the screen and not on the map.
    camera.camX = 40;
    Hero(100, 100);
    for (int f = 0; f < 9; ++f) Frame(f == 0 ? ActionShoot : 0);
    // The middle shot goes straight right: it leaves once x - camX passes 320.
    int frames = 0;
    while (attackSlots[3].active == 1 && frames < 200) {
        Frame();
        ++frames;
    }
    // The shot starts at 116 and moves 5 a step, so it first passes 360 at 361, which is 321 on
    // the screen. It can overshoot by no more than one step, hence the upper limit of 325.
    EXPECT_GT(attackSlots[3].x - 40.0f, 320.0f);
    EXPECT_LE(attackSlots[3].x - 40.0f, 325.0f);
    // Slot 1 climbs at angle -1 and leaves above y = -48.
    EXPECT_LT(attackSlots[1].y, -48.0f);
    // At angle -1 the shot climbs about 4.2 pixels a step and passes y -48 after some 36 steps,
    // well before the middle shot has left.
    EXPECT_EQ(attackSlots[1].active, 0);
}

TEST_F(Attacks, HurtWhileSwingingEndsTheSwing) {
    EnemyRow(2, 3).damage = 3;
    SwingToLive();
    Body& e = PlaceEnemy(3, 2, 110, 110);
    EXPECT_EQ(
        Starts(SndHitP00a,
               [&] { EXPECT_EQ(TouchTest(player, e, enemyTypes[2], heroShape, TouchHero), 1); }),
        1);
    // The enemy's damage of 3 comes off 16. The hurt timer is the short one of 20 frames;
    // protection lasts for 60.
    EXPECT_EQ(player.life, 13);
    EXPECT_EQ(player.hurtTimer, 20);
    EXPECT_EQ(player.safeTimer, 60);
    EXPECT_EQ(player.facing, DirRight); // turned toward the enemy at x 110
    // The contact itself is not asked about the blade; the swing has to be over once the attack
    // updates have run again.
    Frame();
    EXPECT_EQ(attackSlots[0].active, 0);
    EXPECT_EQ(player.attackTimer, 0);
    // Hurt from the right side, he turns left.
    Hero(120, 100);
    // Hero has cleared the protection of the first contact, so this second one counts at once.
    EXPECT_EQ(TouchTest(player, e, enemyTypes[2], heroShape, TouchHero), 1);
    EXPECT_EQ(player.facing, DirLeft);
}

// Takes the reasons for sparing him one at a time: a row without damage, the enemy's noHarm and
// his own safeTimer. The last touch, with all of them gone, shows that nothing else was in the
// way.
TEST_F(Attacks, HeroIsSparedByHarmlessThingsAndWhileProtected) {
    EnemyRow(2, 3).damage = 0;
    EnemyRow(3, 3).damage = 2;
    Body& harmless = PlaceEnemy(1, 2, 100, 100);
    Body& biter = PlaceEnemy(2, 3, 100, 100);
    EXPECT_EQ(TouchTest(player, harmless, enemyTypes[2], heroShape, TouchHero), 0);
    biter.noHarm = 1;
    EXPECT_EQ(TouchTest(player, biter, enemyTypes[3], heroShape, TouchHero), 0);
    biter.noHarm = 0;
    player.safeTimer = 1;
    EXPECT_EQ(TouchTest(player, biter, enemyTypes[3], heroShape, TouchHero), 0);
    player.safeTimer = 0;
    EXPECT_EQ(TouchTest(player, biter, enemyTypes[3], heroShape, TouchHero), 1);
    EXPECT_EQ(player.life, 14);
}

TEST_F(Attacks, ContactNeedsOverlapAndCrouchingLowersTheHerosTop) {
    EnemyRow(2, 3).damage = 1;
    struct Case {
        float x, y;
        int32_t state;
        int hurt;
    };
    // The hero's box is x 100..116, y 100..132 (108..132 crouching).
    const Case cases[] = {
        {116, 110, 0, 0}, // left edge on his right edge
        {115, 110, 0, 1}, {84, 110, 0, 0},  {85, 110, 0, 1}, {100, 84, 0, 0}, {100, 85, 0, 1},
        {100, 132, 0, 0}, {100, 131, 0, 1}, {100, 92, 3, 0}, {100, 93, 3, 1}, {100, 85, 3, 0},
    };
    for (const Case& c : cases) {
        // Placing him anew clears safeTimer; otherwise the first hurt would protect him in all the
        // later cases.
        Hero(100, 100, DirRight, c.state);
        Body& e = PlaceEnemy(1, 2, c.x, c.y);
        // At y 92 the 16-pixel enemy ends at 108, just touching the crouching hero's top, and at
        // 93 it overlaps by one. At y 85 it ends at 101 and hurts a standing hero only.
        EXPECT_EQ(TouchTest(player, e, enemyTypes[2], heroShape, TouchHero), c.hurt)
            << c.x << "," << c.y << " state " << c.state;
    }
}

TEST_F(Attacks, FragileThingsHurtAndDieInOneTouch) {
    // Class 1 dies from touching the hero whatever its life is; this row has 3 points. Its score
    // is paid as for a defeat by a weapon.
    TypeRow& fragile = EnemyRow(2, 1);
    fragile.damage = 2;
    fragile.score = 50;
    Body& e = PlaceEnemy(1, 2, 105, 105);
    EXPECT_EQ(TouchTest(player, e, fragile, heroShape, TouchHero), 1);
    EXPECT_EQ(e.life, 0);
    EXPECT_EQ(e.inUse, 0);
    EXPECT_EQ(score, 50);
    EXPECT_EQ(player.life, 14);
    // A fragile bolt touching the hero vanishes the same way.
    TypeRow& spark = BoltRow(4, 0);
    spark.hitClass = 1;
    spark.damage = 1;
    spark.explosionKind = 1;
    SpawnBolt(4, 104, 110, DirLeft, 0, nullptr);
    // The first contact left him protected, which would keep the bolt from counting.
    player.safeTimer = 0;
    EXPECT_EQ(TouchTest(player, bolts[0], spark, heroShape, TouchHero), 1);
    EXPECT_EQ(bolts[0].inUse, 0);
    EXPECT_EQ(explosions[0].kind, 1);
}

TEST_F(Attacks, GuardStopsTheSwordFromTheFrontOnly) {
    struct Case {
        int32_t guard;
        int32_t enemyDir;
        bool shot;
        bool dies;
        bool clang;
    };
    const Case cases[] = {
        {1, DirLeft, false, false, true},  // faces the blade (blade facing right)
        {1, DirRight, false, true, false}, // from behind
        {0, DirLeft, false, true, false},  // guard down
        {1, DirLeft, true, true, false},   // shots are never guarded
    };
    EnemyRow(2, 2).score = 10;
    for (const Case& c : cases) {
        Body& e = PlaceEnemy(1, 2, 120, 105, c.enemyDir);
        e.guard = c.guard;
        // A local copy, so nothing the contact does to the attack reaches the global slot or the
        // next case.
        Body attack = attackSlots[0];
        attack.active = 1;
        attack.facing = DirRight;
        attack.shape = c.shot ? 2 : 0;
        attack.x = 110;
        // The two shapes carry their hit boxes at different depths, 4 pixels down for the sword
        // and 12 for the shot, so y 103 and y 95 both put the box at 107..115.
        attack.y = c.shot ? 95 : 103;
        const int clang = Starts(SndMetal27a, [&] {
            TouchTest(e, attack, attackShapes[static_cast<size_t>(attack.shape)], enemyTypes[2],
                      TouchAttack);
        });
        // Class 2 falls to one unguarded hit whatever the damage: the shot takes off 2 by its row,
        // yet a life of 3 goes to 0.
        EXPECT_EQ(e.life == 0, c.dies) << c.guard << c.enemyDir << c.shot;
        EXPECT_EQ(clang == 1, c.clang);
        if (c.clang) {
            EXPECT_EQ(e.blink, 30);
            // While it recovers, swords do nothing at all; a shot still kills.
            attack.facing = DirLeft;
            e.dir = DirLeft;
            // Blade and enemy now point the same way, a blow from behind that would kill at any
            // other time, so what stops it is the blink timer and not the guard.
            TouchTest(e, attack, attackShapes[0], enemyTypes[2], TouchAttack);
            EXPECT_EQ(e.life, 3);
            attack.shape = 2;
            attack.y = 95;
            TouchTest(e, attack, attackShapes[2], enemyTypes[2], TouchAttack);
            EXPECT_EQ(e.life, 0);
        }
    }
}

TEST_F(Attacks, ProtectionAfterAHitStopsSwordsButNotShots) {
    EnemyRow(2, 3, 10);
    Body& e = PlaceEnemy(1, 2, 120, 105);
    Body blade{};
    blade.active = 1;
    blade.shape = 0;
    blade.x = 110;
    blade.y = 103;
    EXPECT_EQ(Starts(SndHitS06,
                     [&] { TouchTest(e, blade, attackShapes[0], enemyTypes[2], TouchAttack); }),
              1);
    EXPECT_EQ(e.life, 7);
    EXPECT_EQ(e.blink, 30);
    // The blink of 30 set by the first blow makes this one count for nothing.
    TouchTest(e, blade, attackShapes[0], enemyTypes[2], TouchAttack);
    EXPECT_EQ(e.life, 7);
    Body shot{};
    shot.active = 1;
    shot.shape = 2;
    shot.x = 120;
    shot.y = 93;
    EXPECT_EQ(
        Starts(SndHitS06, [&] { TouchTest(e, shot, attackShapes[2], enemyTypes[2], TouchAttack); }),
        0);
    // The shot ignores the blink and takes its 2 points, 7 down to 5, without the sound of a sword
    // hit.
    EXPECT_EQ(e.life, 5);
    EXPECT_EQ(shot.active, 0); // the shot is spent on a body with life points
    // A shot through a class-2 enemy flies on.
    EnemyRow(3, 2);
    Body& weak = PlaceEnemy(2, 3, 120, 105);
    // The shot was used up on the first enemy and has to be made active again.
    shot.active = 1;
    TouchTest(weak, shot, attackShapes[2], enemyTypes[3], TouchAttack);
    EXPECT_EQ(weak.life, 0);
    EXPECT_EQ(shot.active, 1);
}

// stageDamage counts hurts, not lost life points, and stops at 9999. Starting at 9998 lets the
// first hurt reach the limit and the second one test it.
TEST_F(Attacks, ResolveHitsCountsContactHurtsAndSkipsWhatItShould) {
    EnemyRow(2, 3).damage = 1;
    EnemyRow(3, 0).damage = 5; // class 0: left out
    // Both enemies overlap the hero, so when his life stays at 16 it is the class 0 and the noHarm
    // flag that spared him.
    PlaceEnemy(4, 3, 104, 104);
    Body& ghost = PlaceEnemy(5, 2, 104, 104);
    ghost.noHarm = 1;
    game.stageDamage = 9998;
    ResolveHits(player, game);
    EXPECT_EQ(player.life, 16);
    ghost.noHarm = 0;
    ResolveHits(player, game);
    EXPECT_EQ(player.life, 15);
    EXPECT_EQ(game.stageDamage, 9999);
    // Protection is lifted so that a real hurt arrives at the limit.
    player.safeTimer = 0;
    ResolveHits(player, game);
    EXPECT_EQ(game.stageDamage, 9999); // capped
    // A dead hero tests nothing.
    player.safeTimer = 0;
    player.life = 0;
    ResolveHits(player, game);
    EXPECT_EQ(player.life, 0);
    EXPECT_EQ(game.stageDamage, 9999);
}

TEST_F(Attacks, ResolveHitsLetsAttacksHitEnemiesAndFixedObjectsButNeverBolts) {
    EnemyRow(2, 3, 5);
    // Fixed objects take their row from enemyTypes like the enemies do, though they live in a pool
    // of their own.
    EnemyRow(33, 2).score = 7; // a breakable fixed object
    TypeRow& b = BoltRow(0, 0);
    b.hitClass = 3;
    b.life = 5;
    Body& e = PlaceEnemy(1, 2, 130, 104);
    Body& f = fixedObjects[0];
    f = Body{};
    f.kind = 33;
    f.life = 1;
    f.inUse = 1;
    f.x = 120;
    f.y = 104;
    // The live blade covers x 100..140 and y 107..115 and so overlaps all three bodies, while none
    // of them reaches the hero's own box, which ends at 116. The bolt's unchanged life is
    // therefore the blade passing it by.
    SpawnBolt(0, 125, 104, DirLeft, 0, nullptr);
    SwingToLive();
    ResolveHits(player, game);
    EXPECT_EQ(e.life, 2);
    EXPECT_EQ(f.life, 0);
    EXPECT_EQ(f.inUse, 0);
    EXPECT_EQ(score, 7);
    EXPECT_EQ(bolts[0].life, 5);
}

// Once a body's life is down to 0 nothing else of that frame hurts it: however many attacks
// reach it, it is defeated once, with one score, one drop and one explosion. Shots that reach
// it are still spent on a body with life points (the rest of a fan does not fly on through it),
// and fly on through what a shot never stops at.
TEST_F(Attacks, WhatAnAttackFinishesNoOtherAttackOfThatFrameTouches) {
    struct Case {
        const char* what;
        int32_t hitClass, life, explosion;
        bool blade, heroTouches, fixed;
        int shots, flyingOn;
    };
    const Case cases[] = {
        {"a fan of five on a boss the first shot finishes", 3, 2, 8, false, false, false, 5, 0},
        {"blade and five shots on a boss the blade finishes", 3, 3, 8, true, false, false, 5, 0},
        {"blade and shots on an enemy any attack kills", 2, 3, 1, true, false, false, 3, 3},
        {"a fragile enemy the hero runs into, blade out", 1, 3, 1, true, true, false, 0, 0},
        {"a fixed object under the blade and a fan", 2, 1, 1, true, false, true, 5, 5},
    };
    BoltRow(0, 1); // the drop (harmless, and out of the way of the hero's own pick-up)
    explosionPatterns[0].count = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hero(c.heroTouches ? 100.0f : 60.0f, 100);
        enemies.fill(Body{});
        fixedObjects.fill(Body{});
        bolts.fill(Body{});
        explosions.fill(Explosion{});
        score = 0;
        TypeRow& row = EnemyRow(2, c.hitClass, c.life);
        row.score = 500;
        row.dropKind = 1;
        row.explosionKind = c.explosion;
        Body* target = nullptr;
        if (c.fixed) {
            target = &fixedObjects[0];
            target->kind = 2;
            target->life = c.life;
            target->inUse = 1;
            target->x = 105;
            target->y = 105;
        } else {
            target = &PlaceEnemy(3, 2, 105, 105);
        }
        if (c.blade) {
            Body& blade = attackSlots[0];
            blade.active = 1;
            blade.shape = 0;
            blade.facing = DirRight;
            blade.x = 90;
            blade.y = 103; // its box: 98..138 across, 107..115 down
        }
        for (int k = 1; k <= c.shots; ++k) {
            Body& shot = attackSlots[static_cast<size_t>(k)];
            shot.active = 1;
            shot.shape = 2;
            shot.x = target->x;
            shot.y = target->y - 8.0f; // its box: 8 x 8 inside the target's
        }
        ResolveHits(player, game);

        EXPECT_LE(target->life, 0);
        EXPECT_EQ(score, 500);
        int busy = 0;
        for (const Explosion& e : explosions) busy += e.life > 0 ? 1 : 0;
        EXPECT_EQ(busy, 1);
        int drops = 0;
        for (const Bolt& b : bolts) drops += b.inUse != 0 ? 1 : 0;
        EXPECT_EQ(drops, 1);
        int flying = 0;
        for (size_t k = 1; k < attackSlots.size(); ++k) flying += attackSlots[k].active > 0;
        EXPECT_EQ(flying, c.flyingOn);
    }
}

TEST_F(Attacks, ItemsAreCollectedOnTouch) {
    TypeRow& potion = BoltRow(0, 1);
    // Class 5 marks a bolt as an item to pick up, and dropKind then says which item it is.
    potion.hitClass = 5;
    potion.dropKind = 1;
    SpawnBolt(0, 104, 110, DirRight, 0.25f, nullptr);
    player.life = 13;
    ResolveHits(player, game);
    EXPECT_EQ(bolts[0].inUse, 0);
    EXPECT_EQ(bolts[0].life, 0);
    // The small potion gives 6 points but stops at the full 16, so 13 does not become 19. Picking
    // it up does not count as a hurt.
    EXPECT_EQ(player.life, 16);
    EXPECT_EQ(game.stageDamage, 0);
}

// State before and after one item. A small potion gives 6 life and a large one fills it; either
// pays 1000 points when life is already full. Lives stop growing at 9 but a higher count is not
// cut back, special shots stop at 5, and a second sword pays points. Kind 7 does nothing.
struct ItemCase {
    int32_t kind;
    int32_t life, lives, shots, sword; // before
    int32_t life2, lives2, shots2, sword2, safe2, points;
    int sound;
};

TEST_F(Attacks, SixItems) {
    const ItemCase cases[] = {
        {1, 13, 3, 2, 0, 16, 3, 2, 0, 0, 0, SndPower09},
        {1, 5, 3, 2, 0, 11, 3, 2, 0, 0, 0, SndPower09},
        {1, 16, 3, 2, 0, 16, 3, 2, 0, 0, 1000, SndCoin03},
        {2, 3, 3, 2, 0, 16, 3, 2, 0, 0, 0, SndPower09},
        {2, 16, 3, 2, 0, 16, 3, 2, 0, 0, 1000, SndCoin03},
        {3, 16, 8, 2, 0, 16, 9, 2, 0, 0, 0, SndVoice012Low},
        {3, 16, 9, 2, 0, 16, 9, 2, 0, 0, 0, SndVoice012Low},
        {3, 16, 99, 2, 0, 16, 99, 2, 0, 0, 0, SndVoice012Low},
        {4, 16, 3, 4, 0, 16, 3, 5, 0, 0, 0, SndWeapon00},
        {4, 16, 3, 5, 0, 16, 3, 5, 0, 0, 0, SndWeapon00},
        {5, 16, 3, 2, 0, 16, 3, 2, 1, 0, 0, SndVoice012Low},
        {5, 16, 3, 2, 1, 16, 3, 2, 1, 0, 1000, SndVoice012Low},
        {6, 16, 3, 2, 0, 16, 3, 2, 0, 180, 0, SndMetal27a},
        {7, 16, 3, 2, 0, 16, 3, 2, 0, 0, 0, -1},
    };
    for (const ItemCase& c : cases) {
        player.life = c.life;
        player.swordLevel = c.sword;
        player.safeTimer = 0;
        game.lives = c.lives;
        game.specialShots = c.shots;
        score = 500;
        // The case without a sound has no slot to ask about, so it listens to SndPower09 and
        // expects no start there.
        const int slot = c.sound >= 0 ? c.sound : SndPower09;
        const int sounded = Starts(slot, [&] { CollectItem(c.kind, player); });
        EXPECT_EQ(player.life, c.life2) << c.kind;
        EXPECT_EQ(game.lives, c.lives2) << c.kind;
        EXPECT_EQ(game.specialShots, c.shots2) << c.kind;
        EXPECT_EQ(player.swordLevel, c.sword2) << c.kind;
        EXPECT_EQ(player.safeTimer, c.safe2) << c.kind;
        EXPECT_EQ(score, 500 + c.points) << c.kind;
        EXPECT_EQ(sounded, c.sound >= 0 ? 1 : 0) << c.kind;
    }
}

} // namespace

// A whole fight through the real Play frame: solid-colour stand-in art, a fixture stage, the
// pad read through the headless kit one frame at a time.
namespace {

namespace fs = std::filesystem;

// Each kind of picture has a colour of its own, so counting a colour in the framebuffer tells how
// much of that thing is visible.
constexpr uint32_t HeroBlue = 0x2040C0, BladeYellow = 0xF0E020, ShotCyan = 0x20E0E0,
                   WalkerRed = 0xD02020, TargetOrange = 0xD07010, ItemGreen = 0x20C040,
                   BoltPurple = 0x9030C0, FloorBrown = 0x806040;
constexpr uint32_t BlastColours[3] = {0xFFFFFF, 0xC0C0C0, 0x808080};

class PlayRun : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        // Relative paths: World::SetUp has already made the temporary folder the working
        // directory.
        fs::create_directories("data");
        fs::create_directories("media");
        MakeSheet("media/Brenmor.png", 18, 9, 16, 28, [](int) { return HeroBlue; });
        MakeSheet("media/sword.png", 3, 1, 56, 16, [](int) { return BladeYellow; });
        MakeSheet("media/pctama.png", 1, 1, 16, 16, [](int) { return ShotCyan; });
        MakeSheet("media/teki1.png", 12, 3, 16, 16,
                  [](int c) { return c < 3 ? WalkerRed : TargetOrange; });
        MakeSheet("media/item.png", 42, 6, 16, 16, [](int) { return ItemGreen; });
        MakeSheet("media/tekitama.png", 30, 6, 16, 16, [](int) { return BoltPurple; });
        MakeSheet("media/bakuen.png", 3, 3, 16, 16, [](int c) { return BlastColours[c]; });
        MakeSheet("media/mapchip.png", 144, 16, 16, 16, [](int) { return FloorBrown; });
        // A walker that drops a small potion, a standing target, a potion and a fragile shot.
        std::ofstream("data/tekidata.csv", std::ios::binary)
            << "2\r\nheader\r\n"
            << "walker,1,0,0,3,2,3,1,100,4,16,16,14,14,1,1,0,0\r\n"
            << "target,0,0,1,3,2,2,0,200,1,16,16,14,14,1,1,0,0\r\n";
        std::ofstream("data/boltdata.csv", std::ios::binary)
            << "2\r\nheader\r\n"
            << "potion,1,3,0,5,0,1,1,0,0,16,16,12,12,1,1,0,0\r\n"
            << "shot,2,0,1,1,2,1,0,0,1,16,16,8,8,1,1,0,0\r\n";
        std::ofstream("data/baku.dat", std::ios::binary) << "1\r\n1\r\n0,0\r\n";
        // These loads replace the hand-made rows of World::SetUp with what the files say.
        ASSERT_EQ(LoadHeroPictures(), 1);
        ASSERT_TRUE(LoadTypeTables());
        ASSERT_TRUE(LoadEffects());
        LoadWorldPictures();

        testsupport::DefaultKeys();
        tileMap.width = 40;
        // Row 10 begins at y 160, so the ground carries the 32-pixel hero at y 128 and the
        // 16-pixel bodies at y 144.
        for (int r = 10; r < 15; ++r) FillTiles(r, 0, 39, combat::SolidTile);
        // The reset has to come before the position is set.
        PlayerReset(player);
        player.x = 48;
        player.y = 128;
        game.mode = 0;
        game.stage = 1;
        game.area = 1;
        game.lives = 3;
        game.specialShots = 2;
        game.timeLimit = 999;
        Scene = SceneId::Play;
    }

    template <typename Colour>
    static void MakeSheet(const char* path, int total, int across, int w, int h, Colour colour) {
        ClearScreen();
        for (int c = 0; c < total; ++c) {
            // Cells run left to right, then down: with 9 across and 16 x 28 cells, cell 10 starts
            // at (16, 28). The sheet is drawn in the framebuffer, so it has to fit on the screen.
            const int x = (c % across) * w, y = (c / across) * h;
            DrawFilledBox(x, y, x + w, y + h, colour(c), 1);
        }
        ASSERT_TRUE(WriteFramePng(path));
        ClearScreen();
    }

    // One Play frame with these pad bits held.
    void Play(int32_t pad) {
        HeadlessConfig config = testsupport::PadConfig(testsupport::PadScript({pad}));
        ASSERT_TRUE(UseHeadless(config));
        ASSERT_EQ(Scene, SceneId::Play);
        RunLoopPass(); // the pass reads the script's first line
        ++frames_;
    }
    // Plays until `done` or `limit` frames; `pad` chooses each frame's bits.
    template <typename Pad, typename Done> int PlayUntil(Pad pad, Done done, int limit = 600) {
        int n = 0;
        while (!done() && n < limit && Scene == SceneId::Play) {
            Play(pad(n));
            ++n;
        }
        return n;
    }
    void Shot(const char* name) {
        const fs::path out = fs::path(GRANDULO_GAME_DIR).parent_path() / "combat-shots";
        std::error_code ignored;
        fs::create_directories(out, ignored);
        WriteFramePng((out / name).string().c_str()); // for a person to look at
    }
    static int Count(uint32_t colour) {
        int n = 0;
        for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
            n += (FramePixels()[i] & 0xFFFFFF) == colour;
        return n;
    }
    static int ScreenX(float x) { return static_cast<int>(x) - camera.camX; }

    int frames_ = 0;
};

TEST_F(PlayRun, SwordKillPickupVolleyKillAndAShotThatHurts) {
    // 1. A walker comes from the right; the hero crouches (a standing swing passes over a
    // 16-pixel walker) and swings when it is close.
    Body& walker = PlaceEnemy(1, 0, 140, 144, DirLeft);
    int swungAt = -1;
    bool bladeSeen = false;
    PlayUntil(
        [&](int n) {
            // Remembers the first frame with the walker within 40 pixels; Attack is pressed in
            // that frame only, while Down is held throughout. Crouching puts the blade box at y
            // 143..151 instead of 135..143, and the walker starts at 144.
            if (swungAt < 0 && walker.x - player.x <= 40) swungAt = n;
            return PadDown | (swungAt == n ? 0x10 : 0);
        },
        [&] {
            // The condition also serves as a look at each finished frame; the flag makes the
            // picture checks run once, on the first frame with a live blade.
            if (attackSlots[0].active == 1 && !bladeSeen) {
                bladeSeen = true;
                EXPECT_GT(Count(BladeYellow), 56 * 16 / 2);
                EXPECT_GT(Count(HeroBlue), 16 * 20);
                Shot("1-blade.png");
            }
            return walker.life <= 0;
        },
        200);
    ASSERT_LE(walker.life, 0);
    EXPECT_TRUE(bladeSeen);
    EXPECT_EQ(walker.inUse, 0);
    EXPECT_EQ(score, 100);
    EXPECT_EQ(player.life, 16);
    // Its kind-4 blast shows next frame as four cells, and the potion rises from where it fell.
    Play(0);
    // Four cells of 16 x 16 in a square, all still in the first blast colour.
    EXPECT_EQ(Count(BlastColours[0]), 32 * 32);
    Shot("2-blast.png");
    ASSERT_EQ(bolts[0].inUse, 1);
    EXPECT_EQ(bolts[0].kind, 0);
    // The potion, hidden behind the blast at first, shows once the blast is over.
    for (int f = 0; f < 12; ++f) Play(0);
    EXPECT_EQ(Count(BlastColours[0]) + Count(BlastColours[1]) + Count(BlastColours[2]), 0);
    EXPECT_EQ(Count(ItemGreen), 16 * 16);
    Shot("3-item.png");

    // 2. Let it land, then walk right onto it.
    player.life = 10;
    PlayUntil([](int) { return 0; }, [] { return bolts[0].phase == 0; }, 100);
    // Landed: its 16 pixels rest on the ground at 160.
    EXPECT_EQ(bolts[0].y, 144.0f);
    EXPECT_EQ(Count(ItemGreen), 16 * 16);
    PlayUntil([](int) { return PadRight; }, [] { return bolts[0].inUse == 0; }, 100);
    EXPECT_EQ(bolts[0].inUse, 0);
    EXPECT_EQ(player.life, 16);
    PlayUntil([](int) { return 0; }, [] { return player.state == 0; }, 20);

    // 3. A target stands further right; one volley kills it.
    Body& target = PlaceEnemy(2, 1, player.x + 150, 144, DirLeft);
    bool shotsSeen = false;
    int released = -1;
    PlayUntil([](int n) { return n == 0 ? 0x40 : 0; },
              [&] {
                  if (released < 0 && attackSlots[3].active == 1) released = frames_;
                  // Eleven steps of 5 pixels after the start, neighbouring shots are more than 16
                  // pixels apart across or down, so all five pictures are fully visible and the
                  // count can be exact.
                  if (!shotsSeen && released >= 0 && frames_ - released == 10) {
                      shotsSeen = true;
                      EXPECT_EQ(Count(ShotCyan), 5 * 16 * 16); // the fan has opened
                      Shot("4-volley.png");
                  }
                  return target.life <= 0;
              },
              120);
    EXPECT_TRUE(shotsSeen);
    EXPECT_LE(target.life, 0);
    // The walker's 100 plus the target's 200.
    EXPECT_EQ(score, 300);
    EXPECT_EQ(game.specialShots, 1);
    EXPECT_EQ(attackSlots[3].active, 0); // the middle shot was spent on it
    Play(0);
    EXPECT_EQ(Count(BlastColours[0]), 16 * 16);
    Shot("5-target-blast.png");
    // Lets the cast finish so that it does not run into the next part.
    PlayUntil([](int) { return 0; }, [] { return player.attackTimer == 0; }, 60);

    // 4. A fragile shot comes from the right: it hurts the hero, vanishes, and he is knocked back.
    const float startX = player.x;
    SpawnBolt(1, static_cast<int32_t>(player.x) + 80, static_cast<int32_t>(player.y) + 12, DirLeft,
              3.0f, nullptr);
    bool boltSeen = false;
    PlayUntil([](int) { return 0; },
              [&] {
                  // Needs one frame with the whole 16 x 16 bolt in view, before it reaches the
                  // hero and vanishes.
                  if (!boltSeen && bolts[0].life > 0 && Count(BoltPurple) == 16 * 16)
                      boltSeen = true;
                  return player.hurtTimer > 0;
              },
              60);
    EXPECT_TRUE(boltSeen);
    EXPECT_EQ(player.life, 14);
    EXPECT_EQ(player.facing, DirRight); // turned toward the shot
    // One hurt, although it cost 2 life points.
    EXPECT_EQ(game.stageDamage, 1);
    EXPECT_EQ(bolts[0].inUse, 0);
    Play(0);
    Shot("6-hurt.png");
    EXPECT_EQ(Count(BlastColours[0]), 16 * 16);
    PlayUntil([](int) { return 0; }, [] { return player.hurtTimer == 0; }, 40);
    // The push is measured once the hurt timer has run out, with no button held that could have
    // moved him.
    EXPECT_LT(player.x, startX - 8.0f); // pushed away from the shot
    Shot("7-after-knockback.png");
}

} // namespace
