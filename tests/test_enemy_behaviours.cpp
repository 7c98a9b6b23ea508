// Enemy behaviours: each one's characteristic timeline on a small hand-made map, and the
// per-frame pass (behaviour lookup, removal off view with the marker written back).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "enemy_world.h"
#include "game/pools.h"

using namespace enemytest;

namespace {

// Row 12 starts at y 12 * 16 = 192, and 192 - 16 puts the top of the body at 176.
constexpr float FloorY = 176.0f; // a 16-high body standing on row 12

// Each test starts from world.Begin() and finishes with world.End(). Tests that loop over cases
// call world.Begin() again inside the loop, so that an enemy, shot or hero position from one case
// cannot leak into the next.
class Behaviours : public ::testing::Test {
  protected:
    void SetUp() override { world.Begin(); }
    void TearDown() override { world.End(); }
    // Fills row 12 from column c0 to c1, both included. The default covers x 0..1023; Floor(0, 14)
    // ends at x 239 and Floor(18, 63) starts at x 288.
    static void Floor(int c0 = 0, int c1 = 63) { FillTiles(12, c0, c1, SolidTile); }
    World world;
};

// ---- Walkers and jumpers -------------------------------------------------------------------

TEST_F(Behaviours, WalkHopAtWallsWalksAnimatesAndHopsOverAWall) {
    Floor();
    FillTiles(11, 15, 15, SolidTile); // one-tile wall at x 240..255
    Enemy& e = Place(1, 200.0f, FloorY, DirRight);
    int jumpFrame = 0;
    for (int f = 1; f <= 160; ++f) {
        const float x0 = e.x;
        UpdateEnemies();
        // Frames 1 to 24 are plain walking: 200 + 24 = 224, where the right edge, 224 + 16 = 240,
        // touches the wall. The jump on frame 25 adds nothing to x, so it is checked apart.
        if (f <= 24) {
            EXPECT_EQ(e.x, x0 + 1.0f) << "frame " << f;
            // The age-based picture changes every ten frames: frames 1..10 give 0, 11..20 give 1
            // and 21..24 give 0 again.
            EXPECT_EQ(e.frame, ((f - 1) / 10) % 2) << "frame " << f;
        }
        // Phase 2 is the airborne phase. Keeping the first such frame in jumpFrame makes these
        // checks run once, at take-off, and not on the later frames of the same hop.
        if (jumpFrame == 0 && e.phase == 2) {
            jumpFrame = f;
            EXPECT_EQ(e.x, 224.0f); // right edge against the wall
            EXPECT_EQ(e.vy, -5.0f);
            EXPECT_EQ(e.frame, 0);
            EXPECT_EQ(e.age, 0);
        }
    }
    EXPECT_EQ(jumpFrame, 25);
    EXPECT_GT(e.x, 256.0f); // over the wall
    EXPECT_EQ(e.y, FloorY);
    EXPECT_EQ(e.phase, 0);
}

TEST_F(Behaviours, GravityAddsAQuarterAFrameUpToTen) {
    // A walker dropped from the top of a tall empty map (the bottom row only is floor).
    FillTiles(14, 0, 63, SolidTile);
    Enemy& e = Place(1, 100.0f, -60.0f, DirUp);
    // Phase 2 is set by hand so that the body falls from rest; a real jump would start it at -5
    // and shift every speed in the list.
    e.phase = 2;
    std::vector<float> speeds;
    // The fall outlasts the loop: 40 frames cover 205 pixels and five more at full speed make 255,
    // so y is 195 at frame 45, still above the resting height of 208. That guarantees the entries
    // up to speeds[40] exist.
    for (int f = 1; f <= 45 && e.phase == 2; ++f) {
        const float y0 = e.y;
        UpdateEnemies();
        if (e.phase == 2) {
            EXPECT_EQ(e.y, y0 + e.vy);
        }
        speeds.push_back(e.vy);
    }
    // speeds[i] is the speed after frame i + 1, thus 0.25 * (i + 1) until the limit: 39 * 0.25 =
    // 9.75 and 40 * 0.25 = 10. The next entry would be 10.25 without the limit.
    EXPECT_EQ(speeds[0], 0.25f);
    EXPECT_EQ(speeds[38], 9.75f);
    EXPECT_EQ(speeds[39], 10.0f);
    EXPECT_EQ(speeds[40], 10.0f); // never faster
}

TEST_F(Behaviours, PatrolLedgesTurnsAtBothEndsOfAOneTileLedge) {
    struct Case {
        int behaviour;
        float minX, maxX;
    };
    // The ledge is as wide as the body, so one step either way is all the room there is. Behaviour
    // 2 moves 2 a frame and stays within 158..162; behaviour 16 moves 1 a frame and stays within
    // 159..161.
    for (Case c : {Case{2, 158.0f, 162.0f}, Case{16, 159.0f, 161.0f}}) {
        world.Begin();
        FillTiles(8, 10, 10, SolidTile); // ledge top at y 128
        Enemy& e = Place(c.behaviour, 160.0f, 112.0f, DirRight);
        bool wentLeft = false, wentRight = false;
        for (int f = 1; f <= 120; ++f) {
            const float x0 = e.x;
            UpdateEnemies();
            // ASSERT ends the test at the first bad frame, since after a fall the remaining frames
            // would only repeat the same failure.
            ASSERT_EQ(e.y, 112.0f) << "behaviour " << c.behaviour << " fell at frame " << f;
            ASSERT_EQ(e.phase, 0);
            ASSERT_GE(e.x, c.minX);
            ASSERT_LE(e.x, c.maxX);
            // Both directions are gathered over the whole run, because an enemy that stood still
            // would satisfy all the range checks above.
            wentLeft |= e.x < x0;
            wentRight |= e.x > x0;
        }
        EXPECT_TRUE(wentLeft && wentRight) << "behaviour " << c.behaviour;
    }
}

TEST_F(Behaviours, PatrolLedgesTurnsAtAWallByTheWallFlag) {
    Floor();
    FillTiles(10, 20, 20, SolidTile);
    FillTiles(11, 20, 20, SolidTile);
    Enemy& e = Place(2, 288.0f, FloorY, DirRight);
    int f = 0;
    // The limit of 20 keeps a patroller that fails to turn from looping for ever. It needs 8 steps
    // of 2 to get from 288 to 304.
    while (e.dir == DirRight && f < 20) {
        UpdateEnemies();
        ++f;
    }
    EXPECT_EQ(e.dir, DirLeft);
    EXPECT_EQ(e.x, 304.0f); // its right edge on the wall, the ground ahead still solid
    UpdateEnemies();
    EXPECT_EQ(e.x, 302.0f);
    // Animate(age, 20): frame 0 for 20 frames, then 1.
    EXPECT_EQ(e.age, f + 1);
}

TEST_F(Behaviours, ShieldPatrolHoldsItsGuardEveryFrame) {
    Floor();
    Enemy& e = Place(16, 100.0f, FloorY, DirRight);
    for (int f = 1; f <= 5; ++f) {
        // The guard is cleared before each update, so finding 1 afterwards proves that the
        // behaviour sets it again on that very frame rather than once at the start.
        e.guard = 0;
        const float x0 = e.x;
        UpdateEnemies();
        EXPECT_EQ(e.guard, 1);
        EXPECT_EQ(e.x, x0 + 1.0f);
    }
}

TEST_F(Behaviours, RunAndLeapLeapsAGapThenLeavesAtANotEmptyTile) {
    Floor(0, 14);
    Floor(18, 63); // a gap of three tiles at x 240..287
    tileMap.tiles[12][30] = NotEmptyTile;
    // The camera has to keep the whole run in view. With camX 200 the enemy starts at screen x
    // -40, inside the left limit of -48, and may go as far as x 552. With camX 0 it would be
    // removed past x 352, well before the tile at x 480.
    camera.camX = 200;
    Enemy& e = Place(3, 160.0f, FloorY, DirRight);
    int leapFrame = 0, landFrame = 0, leaveFrame = 0;
    float leaveVy = 0.0f;
    for (int f = 1; f <= 400 && e.inUse; ++f) {
        // The state before the update is kept so that phase changes can be recognised and each
        // frame's movement measured against the previous one.
        const int p0 = e.phase;
        const float x0 = e.x, y0 = e.y, vy0 = e.vy;
        const int harm0 = e.noHarm;
        UpdateEnemies();
        // Once the slot is freed its fields no longer describe a running enemy, so the comparisons
        // below must not be made.
        if (!e.inUse) break;
        // Both the old and the new phase are tested: this leaves out the frame that enters phase 5
        // as well as those spent in it, where x stands still.
        if (p0 != 5 && e.phase != 5) {
            EXPECT_EQ(e.x, x0 + 2.5f) << "frame " << f; // runs (and flies) at 2.5
        }
        if (leapFrame == 0 && e.phase == 2) {
            leapFrame = f;
            // 27 steps of 2.5 from 160 give 227.5. The right edge is then at 243.5, already past
            // the end of the floor at x 240.
            EXPECT_EQ(e.x, 227.5f);
        }
        if (leapFrame != 0 && landFrame == 0 && p0 == 2 && e.phase == 0) {
            landFrame = f;
            EXPECT_EQ(e.y, FloorY);
            EXPECT_GT(e.x, 288.0f); // beyond the gap
        }
        if (leaveFrame == 0 && e.phase == 5) {
            leaveFrame = f;
            EXPECT_GE(e.x + 17.0f, 480.0f); // the probe reached the NotEmpty tile
            leaveVy = e.vy;
        } else if (p0 == 5) {
            EXPECT_EQ(e.noHarm, harm0 + 1);
            EXPECT_EQ(e.vy, vy0 + 0.25f);
            // In phase 5 vy is subtracted, so a growing positive speed carries the enemy upwards,
            // the reverse of the airborne phase, where it is added.
            EXPECT_EQ(e.y, y0 - e.vy); // rising ever faster, straight up
            EXPECT_EQ(e.x, x0);
        }
    }
    EXPECT_NE(leapFrame, 0);
    EXPECT_NE(landFrame, 0);
    EXPECT_NE(leaveFrame, 0);
    (void)leaveVy;
    EXPECT_EQ(e.inUse, 0); // rose out of the view
    // The marker is back in the map cell the enemy was placed from. It equals the kind, which
    // Place sets to the same number as the behaviour.
    EXPECT_EQ(tileMap.objects[0][0], 3);
}

TEST_F(Behaviours, WakeAndChargeWalksUntilTheHeroIsNearThenCharges) {
    Floor();
    player.x = 300.0f;
    Enemy& e = Place(4, 100.0f, FloorY, DirRight);
    // 120 steps of 1 bring it to 220, with the right edge at 236 and 300 - 236 = 64 to go. Frame
    // 121 is spent waking, and the charge then covers 3 a frame: 220 + 2 * 3 = 226.
    RunFrames(120);
    EXPECT_EQ(e.x, 220.0f); // 1 a frame; now its right edge is 64 from the hero
    EXPECT_EQ(e.age, 0);
    RunFrames(1);
    EXPECT_EQ(e.age, 1);
    EXPECT_EQ(e.x, 220.0f); // the waking frame does not move
    RunFrames(2);
    EXPECT_EQ(e.x, 226.0f);
}

TEST_F(Behaviours, BounceForwardBouncesOnEveryLanding) {
    Floor();
    Enemy& e = Place(5, 200.0f, FloorY, DirLeft);
    std::vector<int> jumps;
    for (int f = 1; f <= 100; ++f) {
        const float x0 = e.x;
        UpdateEnemies();
        EXPECT_EQ(e.x, x0 - 1.0f);
        // A speed of exactly -5 marks the jump frame, because gravity makes it -4.75 on the next.
        // Rising and falling takes 39 frames, until the sum of the speeds is back to zero, and the
        // frame after landing jumps again: hence a jump every 40 frames.
        if (e.vy == -5.0f) jumps.push_back(f);
    }
    EXPECT_EQ(jumps, (std::vector<int>{1, 41, 81}));
}

TEST_F(Behaviours, HopTowardHeroRunsTwentyGroundFramesJumpsAndTurnsOnLanding) {
    Floor();
    player.x = 100.0f;
    Enemy& e = Place(6, 200.0f, FloorY, DirRight);
    // The first frame does not move. The next 19 add 2 each, 200 + 38 = 238, and the jumping frame
    // still runs its own step to 240. The hero is on the left all this time, so the run shows that
    // it does not turn before it lands.
    RunFrames(1);
    EXPECT_EQ(e.x, 200.0f);
    RunFrames(19);
    EXPECT_EQ(e.x, 238.0f);
    EXPECT_EQ(e.phase, 0);
    RunFrames(1); // frame 21: the twentieth ground count makes it jump
    EXPECT_EQ(e.phase, 2);
    EXPECT_EQ(e.vy, -5.0f);
    EXPECT_EQ(e.x, 240.0f);
    int f = 21;
    while (e.phase == 2 && f < 100) {
        RunFrames(1);
        ++f;
        if (e.phase == 2) {
            EXPECT_EQ(e.frame, 2);
        }
    }
    EXPECT_EQ(e.dir, DirLeft); // turned toward the hero on landing
    const float landedX = e.x;
    RunFrames(1);
    EXPECT_EQ(e.x, landedX - 2.0f);
}

TEST_F(Behaviours, LeapAndThrowThrowsOnItsLeapAndTurnsAfterTwentyGroundFrames) {
    Floor();
    player.x = 200.0f;
    Enemy& e = Place(7, 100.0f, FloorY, DirRight);
    // By frame 24 it has gone from 100 to 144, which is 22 steps of 2. The shot must come out on
    // the frame that starts the leap, so x is the same for both.
    std::vector<Shot> shots = RunFrames(24);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].frame, 24);
    EXPECT_EQ(shots[0].kind, 25);
    EXPECT_EQ(shots[0].x, 144.0f);
    EXPECT_EQ(shots[0].y, FloorY);
    EXPECT_EQ(shots[0].dir, DirRight);
    EXPECT_EQ(shots[0].param, 3.0f);
    EXPECT_EQ(e.phase, 2);
    EXPECT_EQ(e.frame, 2);
    int f = 24;
    while (e.phase == 2 && f < 200) {
        UpdateEnemies();
        ++f;
    }
    const int landed = f;
    EXPECT_EQ(e.x, 144.0f); // a vertical leap
    // The hero moves to the other side only after the landing. The facing must hold for 20 ground
    // frames and change on the 21st, where the age restarts too.
    player.x = 20.0f;
    // The second argument numbers the first frame of this run, so the count goes on from the
    // landing instead of starting at 1 again.
    RunFrames(20, landed + 1);
    EXPECT_EQ(e.dir, DirRight);
    RunFrames(1, landed + 21);
    EXPECT_EQ(e.dir, DirLeft); // turned toward the hero
    EXPECT_EQ(e.age, 0);
    const float x0 = e.x;
    RunFrames(1);
    EXPECT_EQ(e.x, x0 - 2.0f);
}

TEST_F(Behaviours, SpringFromBelowJumpsFrom224AndRestsThirtyFrames) {
    Enemy& e = Place(13, 100.0f, 224.0f, DirLeft); // no tiles at all: its floor is fixed
    RunFrames(1);
    EXPECT_EQ(e.phase, 2);
    EXPECT_EQ(e.vy, -10.0f);
    EXPECT_EQ(e.y, 224.0f);
    EXPECT_EQ(e.frame, 2);
    int landed = 0, again = 0;
    // The jump starts at -10 and gains 0.25 a frame, so the speeds cancel out after 79 frames and
    // frame 80 lands. The speed is 9.75 by then, just short of the limit of 10, which therefore
    // plays no part in the timing.
    for (int f = 2; f <= 200 && again == 0; ++f) {
        const int p0 = e.phase;
        UpdateEnemies();
        EXPECT_EQ(e.frame, 2);
        if (p0 == 2 && e.phase == 0) {
            landed = f;
            EXPECT_EQ(e.y, 224.0f);
            EXPECT_EQ(e.vy, 0.0f);
        }
        if (p0 == 0 && e.phase == 2) again = f;
    }
    EXPECT_EQ(landed, 80);
    EXPECT_EQ(again, landed + 30);
}

TEST_F(Behaviours, HomingJumperSteersAtMostFourPixels) {
    // The rows show four rules: the step is cut to whole pixels (2.5 gives 2, 0.5 gives 0), it is
    // limited to 4 either way, it is taken only toward a hero on the side the enemy faces, and a
    // delay of 0 stops it.
    struct Case {
        int32_t dir;
        float heroOffset;
        int32_t delay;
        float moved;
    } cases[] = {
        {DirRight, 2.5f, 1, 2.0f},   {DirRight, 10.0f, 1, 4.0f},  {DirLeft, -2.5f, 1, -2.0f},
        {DirLeft, -10.0f, 1, -4.0f}, {DirRight, -10.0f, 1, 0.0f}, {DirLeft, 10.0f, 1, 0.0f},
        {DirRight, 10.0f, 0, 0.0f},  {DirRight, 0.5f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        world.Begin();
        Enemy& e = Place(15, 100.0f, 50.0f, c.dir);
        e.phase = 2;
        e.delay = c.delay;
        player.x = 100.0f + c.heroOffset;
        UpdateEnemies();
        EXPECT_EQ(e.x, 100.0f + c.moved) << "dir " << c.dir << " hero " << c.heroOffset;
    }
}

TEST_F(Behaviours, HomingJumperLeavesAfterItsFifthWait) {
    Floor();
    player.x = 100.0f; // straight above it: no steering
    Enemy& e = Place(15, 100.0f, FloorY, DirLeft);
    int jumps = 0, leaveFrame = 0, firstJump = 0;
    for (int f = 1; f <= 600 && e.inUse; ++f) {
        const int p0 = e.phase;
        UpdateEnemies();
        // Only the change into phase 2 counts as a jump; the later airborne frames of the same
        // jump have p0 == 2. Four jumps follow the first four waits, and the fifth wait leads to
        // phase 5 instead.
        if (p0 != 2 && e.phase == 2) {
            ++jumps;
            EXPECT_EQ(e.vy, -5.5f);
            if (firstJump == 0) firstJump = f;
        }
        if (leaveFrame == 0 && e.phase == 5) leaveFrame = f;
    }
    EXPECT_EQ(firstJump, 40);
    EXPECT_EQ(jumps, 4);
    EXPECT_NE(leaveFrame, 0);
    EXPECT_EQ(e.inUse, 0); // flew out of the view
    EXPECT_EQ(tileMap.objects[0][0], 15);
}

// ---- Gunners and fixed shooters ------------------------------------------------------------

TEST_F(Behaviours, GroundGunnerRaisesItsGunFiveFramesBeforeEachShot) {
    Floor();
    player.x = 300.0f;
    Enemy& e = Place(9, 160.0f, FloorY, DirLeft);
    std::vector<Shot> shots;
    std::vector<int> raised, lowered;
    for (int f = 1; f <= 260; ++f) {
        const int frame0 = e.frame;
        UpdateEnemies();
        TakeShots(f, shots);
        if (frame0 == 0 && e.frame == 1) raised.push_back(f);
        if (frame0 == 1 && e.frame == 0) lowered.push_back(f);
    }
    // One cycle lasts 111 frames: raised at 26, fired at 31, lowered at 42, then the same at 137,
    // 142 and 153. The third lowering would be at 264, after the 260 frames of the run, so that
    // list has one entry fewer.
    EXPECT_EQ(raised, (std::vector<int>{26, 137, 248}));
    EXPECT_EQ(lowered, (std::vector<int>{42, 153}));
    EXPECT_EQ(FramesOf(shots), (std::vector<int>{31, 142, 253}));
    for (const Shot& s : shots) {
        EXPECT_EQ(s.kind, 7);
        EXPECT_EQ(s.x, 152.0f);
        EXPECT_EQ(s.y, 170.0f);
        EXPECT_EQ(s.dir, DirRight); // turned to the hero
        EXPECT_EQ(s.param, 3.0f);
    }
    EXPECT_EQ(e.y, FloorY);
}

TEST_F(Behaviours, FloatingGunnerHangsAndFiresOnTheGunnersClock) {
    player.x = 10.0f;
    Enemy& e = Place(10, 160.0f, 50.5f, DirRight); // mid-air, no tiles
    std::vector<Shot> shots = RunFrames(150);
    // The frames match the ground gunner's, 31 and 31 + 111 = 142, although nothing holds this one
    // up and its height stays fractional.
    EXPECT_EQ(FramesOf(shots), (std::vector<int>{31, 142}));
    EXPECT_EQ(shots[0].kind, 8);
    EXPECT_EQ(shots[0].x, 160.0f);
    EXPECT_EQ(shots[0].y, 44.0f); // trunc(50.5 - 6)
    EXPECT_EQ(shots[0].dir, DirLeft);
    EXPECT_EQ(shots[0].param, 2.0f);
    EXPECT_EQ(e.y, 50.5f);
}

TEST_F(Behaviours, FireWhenLevelFiresOnlyAtExactlyTheHerosHeight) {
    struct Case {
        float heroX, heroY;
        std::vector<int> frames;
        float shotX;
        int32_t dir;
    } cases[] = {
        {200.0f, FloorY, {1, 32, 63}, 174.0f, DirRight},
        {120.0f, FloorY, {1, 32, 63}, 160.0f, DirLeft},
        {232.0f, FloorY, {1, 32, 63}, 174.0f, DirRight}, // exactly 56 beyond its box
        {232.5f, FloorY, {}, 0.0f, 0},
        {200.0f, FloorY + 0.5f, {}, 0.0f, 0},
        {200.0f, FloorY - 0.25f, {}, 0.0f, 0},
    };
    for (const Case& c : cases) {
        world.Begin();
        Floor();
        player.x = c.heroX;
        player.y = c.heroY;
        Enemy& e = Place(8, 160.0f, FloorY, DirLeft);
        std::vector<Shot> shots;
        for (int f = 1; f <= 70; ++f) {
            UpdateEnemies();
            TakeShots(f, shots);
            // The firing picture lasts ten frames from the shot on frame 1 and is gone on frame
            // 11. Cases that expect no shot are left out because their picture is not part of the
            // rule tested here.
            if (f == 10 && !c.frames.empty()) {
                EXPECT_EQ(e.frame, 1);
            }
            if (f == 11 && !c.frames.empty()) {
                EXPECT_EQ(e.frame, 0);
            }
        }
        // Shots come 31 frames apart: 1, 32, 63. Heights half a pixel below or a quarter above
        // give an empty list, so the comparison must be exact and not rounded.
        EXPECT_EQ(FramesOf(shots), c.frames) << "hero at " << c.heroX << "," << c.heroY;
        for (const Shot& s : shots) {
            EXPECT_EQ(s.kind, 31);
            EXPECT_EQ(s.x, c.shotX);
            EXPECT_EQ(s.y, 192.0f);
            EXPECT_EQ(s.dir, c.dir);
            EXPECT_EQ(s.param, 5.0f);
        }
    }
}

TEST_F(Behaviours, AimedShooterAimsAtTheHerosMiddleOrCrouchingHead) {
    // The target is (heroX + 16, heroY + 32), or heroY + 24 when crouching, seen from the shot's
    // start at (108, 116). Crouching at (50, 120) gives 66 - 108 = -42 and 144 - 116 = 28. In the
    // last row the hero's x equals the enemy's, and the facing is left although the target lies 8
    // to the right.
    struct Case {
        float heroX, heroY;
        int32_t heroState;
        float dyToTarget, dxToTarget;
        int32_t dir;
    } cases[] = {
        {200.0f, 84.0f, 0, 0.0f, 108.0f, DirRight},
        {50.0f, 120.0f, HeroCrouching, 28.0f, -42.0f, DirLeft},
        {100.0f, 20.0f, HeroWalking, -64.0f, 8.0f, DirLeft},
    };
    for (const Case& c : cases) {
        world.Begin();
        player.x = c.heroX;
        player.y = c.heroY;
        player.state = c.heroState;
        Place(11, 100.0f, 100.0f, DirRight);
        std::vector<Shot> shots = RunFrames(190);
        ASSERT_EQ(FramesOf(shots), (std::vector<int>{61, 122, 183}));
        EXPECT_EQ(shots[0].kind, 23);
        EXPECT_EQ(shots[0].x, 108.0f);
        EXPECT_EQ(shots[0].y, 116.0f);
        EXPECT_EQ(shots[0].dir, c.dir);
        EXPECT_EQ(shots[0].param, std::atan2(c.dyToTarget, c.dxToTarget));
    }
    // Straight ahead is angle 0.
    world.Begin();
    player.x = 200.0f;
    player.y = 84.0f;
    Place(11, 100.0f, 100.0f, DirRight);
    EXPECT_EQ(RunFrames(61).back().param, 0.0f);
}

TEST_F(Behaviours, DashAndCreepAndThrowMoveWithoutGravityOrWalls) {
    FillTiles(3, 0, 63, SolidTile); // a wall of tiles in their way changes nothing
    Enemy& dash = Place(12, 200.0f, 50.0f, DirLeft);
    Enemy& creep = Place(14, 100.0f, 50.0f, DirRight);
    std::vector<Shot> shots = RunFrames(40);
    // The dash is checked after 40 frames, at x 80, because at 3 a frame it passes the left view
    // limit of -48 during the longer run that follows for the creeper.
    EXPECT_EQ(dash.x, 200.0f - 3.0f * 40);
    EXPECT_EQ(dash.y, 50.0f);
    EXPECT_EQ(dash.age, 1); // its sound plays on the first frame only
    std::vector<Shot> later = RunFrames(90, 41);
    shots.insert(shots.end(), later.begin(), later.end());
    EXPECT_EQ(creep.x, 230.0f);
    EXPECT_EQ(creep.y, 50.0f);
    ASSERT_EQ(FramesOf(shots), (std::vector<int>{61, 122}));
    EXPECT_EQ(shots[0].kind, 7);
    // On frame 61 the creeper has moved 61 pixels from 100, and the shot starts at that position.
    EXPECT_EQ(shots[0].x, 161.0f);
    EXPECT_EQ(shots[0].y, 44.0f);
    EXPECT_EQ(shots[0].dir, DirRight);
    EXPECT_EQ(shots[0].param, 0.0f);
    // Step: an up or down facing stands still.
    world.Begin();
    Enemy& still = Place(12, 200.0f, 50.0f, DirUp);
    RunFrames(5);
    EXPECT_EQ(still.x, 200.0f);
}

TEST_F(Behaviours, TurretsAndEmittersFireByTheAreaClock) {
    auto every = [](int from, int to, int step) {
        std::vector<int> v;
        for (int t = from; t <= to; t += step) v.push_back(t);
        return v;
    };
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The expected counts start at 0, since the area clock does. Behaviour 22 repeats a group of
    // seven shots every 140 counts, and behaviour 23 a group of six every 200, beginning at 100.
    struct Case {
        int behaviour;
        std::vector<int> times;
        int32_t kind;
        float dy;
        int32_t dir;
    } cases[] = {
        {21, every(0, 399, 60), 22, 0.0f, DirLeft},
        {22, join(join(every(0, 60, 10), every(140, 200, 10)), every(280, 340, 10)), 22, 0.0f,
         DirLeft},
        {23, join(every(100, 150, 10), every(300, 350, 10)), 22, 0.0f, DirLeft},
        {24, every(0, 399, 80), 24, -32.0f, DirLeft},
        {25, every(0, 399, 80), 24, -32.0f, DirRight},
    };
    for (const Case& c : cases) {
        world.Begin();
        Place(c.behaviour, 120.0f, 100.0f, DirLeft);
        std::vector<Shot> shots;
        for (int t = 0; t < 400; ++t) {
            // The test sets the clock itself before each update, so firing depends on this count
            // and not on how long the turret has existed.
            game.areaFrames = static_cast<uint32_t>(t);
            UpdateEnemies();
            TakeShots(t, shots);
        }
        EXPECT_EQ(FramesOf(shots), c.times) << "behaviour " << c.behaviour;
        for (const Shot& s : shots) {
            EXPECT_EQ(s.kind, c.kind);
            EXPECT_EQ(s.x, 120.0f);
            EXPECT_EQ(s.y, 100.0f + c.dy);
            // Each turret is placed facing left, so the row that expects DirRight shows that the
            // direction comes from the behaviour and not from the placement.
            EXPECT_EQ(s.dir, c.dir);
        }
    }
    // With the area clock stopped on a firing count, a turret fires every frame.
    world.Begin();
    Place(21, 120.0f, 100.0f, DirLeft);
    game.areaFrames = 120;
    EXPECT_EQ(RunFrames(3).size(), 3u);
}

// ---- Fliers and crawlers -------------------------------------------------------------------

TEST_F(Behaviours, WaveFlyerSwingsBetweenRisingAndSinking) {
    // The flight ends at x 400. With camX 0 that would be beyond the right view limit of 352 and
    // the enemy would be removed on the way.
    camera.camX = 100;                           // it drifts right 300 pixels
    Enemy& e = Place(17, 100.0f, 120.0f, DirUp); // any facing but left goes right
    std::vector<int> flips;
    float minY = e.y, maxY = e.y;
    for (int f = 1; f <= 300; ++f) {
        const int p0 = e.phase;
        const float y0 = e.y;
        UpdateEnemies();
        EXPECT_EQ(e.y, y0 + e.vy);
        // The speed may overshoot 4 by one step of 0.2 before the phase flips. Sums of 0.2 are not
        // exact in float either, which is why the flip times are compared with a margin of one
        // frame.
        EXPECT_LE(std::fabs(e.vy), 4.2f);
        if (e.phase != p0) flips.push_back(f);
        minY = std::min(minY, e.y);
        maxY = std::max(maxY, e.y);
    }
    EXPECT_EQ(e.x, 400.0f);
    ASSERT_GE(flips.size(), 6u);
    EXPECT_NEAR(flips[0], 20, 1); // from rest to -4 at 0.2 a frame
    for (std::size_t i = 1; i < flips.size(); ++i)
        EXPECT_NEAR(flips[i] - flips[i - 1], 40, 1); // from -4 to +4 and back
    EXPECT_LT(minY, 120.0f - 40.0f);
    // One swing covers about 80 pixels, 42 while gaining speed and 38 while losing it. The limit
    // of 100 leaves room for that but not for a height that drifts away over several swings.
    EXPECT_LT(maxY - minY, 100.0f);
}

TEST_F(Behaviours, VolleyFlyerFiresEightShotsPerCycle) {
    Enemy& e = Place(18, 300.0f, 50.0f, DirLeft);
    // 170 frames hold two full cycles of 81, with volleys at 31 and 81 and again at 112 and 162.
    // The flier ends at x -40, just inside the view limit of -48; a run longer than 174 frames
    // would lose it.
    std::vector<Shot> shots = RunFrames(170);
    ASSERT_EQ(shots.size(), 16u);
    const int expectFrames[] = {31, 81, 112, 162};
    const int32_t dirs[2][4] = {{2, 2, 1, 1}, {2, 2, 2, 1}};
    const float angles[2][4] = {{0.78f, 5.49f, 0.78f, 5.49f}, {0.0f, 1.57f, 4.71f, 0.0f}};
    // v counts volleys and v % 2 picks the first or second pattern of a cycle. The list is in
    // firing order, so volley v occupies entries v * 4 to v * 4 + 3.
    for (int v = 0; v < 4; ++v) {
        const float x = 300.0f - 2.0f * expectFrames[v];
        for (int i = 0; i < 4; ++i) {
            const Shot& s = shots[v * 4 + i];
            EXPECT_EQ(s.frame, expectFrames[v]);
            EXPECT_EQ(s.kind, 26);
            EXPECT_EQ(s.x, std::trunc(x + 16.0f));
            EXPECT_EQ(s.y, 66.0f);
            EXPECT_EQ(s.dir, dirs[v % 2][i]);
            EXPECT_EQ(s.param, angles[v % 2][i]);
        }
    }
    EXPECT_EQ(e.x, 300.0f - 2.0f * 170);
}

// The defaulted comparison is exact. That is fine here because the crawlers' paths are checked at
// whole-pixel positions, and it lets two whole paths be compared as vectors.
struct Point {
    float x, y;
    bool operator==(const Point&) const = default;
};

// Runs a crawler that starts on top of the one-tile block at (160, 96) and returns its path.
std::vector<Point> CrawlAroundBlock(int behaviour) {
    FillTiles(6, 10, 10, SolidTile);
    Enemy& e = Place(behaviour, 160.0f, 80.0f, DirRight);
    e.param = 0.0f;
    std::vector<Point> path;
    // One lap is 16 + 32 + 32 + 32 + 16 = 128 pixels, or 64 frames at 2 a frame, so 128 frames
    // make two laps and show that the second closes like the first.
    for (int f = 1; f <= 128; ++f) {
        UpdateEnemies();
        path.push_back({e.x, e.y});
        // Never inside the block.
        const bool overlaps =
            e.x < 176.0f && e.x + 16.0f > 160.0f && e.y < 112.0f && e.y + 16.0f > 96.0f;
        // The tests for overlap are strict, so touching is allowed: on top of the block the lower
        // edge is 80 + 16 = 96, which does not count as inside.
        EXPECT_FALSE(overlaps) << "frame " << f << " at " << e.x << "," << e.y;
    }
    return path;
}

TEST_F(Behaviours, EdgeCrawlerGoesAroundABlock) {
    std::vector<Point> path = CrawlAroundBlock(19);
    // Left along the top, down the left face, right along the bottom, up the right face.
    EXPECT_EQ(path[7], (Point{144.0f, 80.0f}));
    // path[n] is the position after frame n + 1. The left corner is reached after 8 frames, and
    // each full side of 32 pixels then takes 16 more: 24, 40 and 56.
    EXPECT_EQ(path[23], (Point{144.0f, 112.0f}));
    EXPECT_EQ(path[39], (Point{176.0f, 112.0f}));
    EXPECT_EQ(path[55], (Point{176.0f, 80.0f}));
    EXPECT_EQ(path[63], (Point{160.0f, 80.0f}));
    EXPECT_EQ(path[127], (Point{160.0f, 80.0f}));
    EXPECT_EQ(enemies[0].dir, DirLeft);
}

TEST_F(Behaviours, EdgeCrawlerCoarseTestsTheTileBesideItToo) {
    // Solid tiles at the map's top-left corner would stop a crawler that looked there.
    FillTiles(0, 0, 3, SolidTile);
    std::vector<Point> coarse = CrawlAroundBlock(20);
    // The second crawler gets a fresh world and the same block. Equal paths then mean that the
    // tiles in the corner had no effect on the first one.
    world.Begin();
    std::vector<Point> fine = CrawlAroundBlock(19);
    EXPECT_EQ(coarse, fine);
}

TEST_F(Behaviours, EdgeCrawlerTurnsWhenItMeetsAWall) {
    FillTiles(5, 8, 8, SolidTile); // a block in its path to the left
    Enemy& e = Place(19, 160.0f, 80.0f, DirRight);
    e.param = 0.0f;
    RunFrames(1);
    EXPECT_EQ(e.dir, DirLeft);
    EXPECT_EQ(e.phase, 5);
    // Nine frames have now passed. Eight steps of 2 cover the 16 pixels from 160 to 144, which
    // leaves one frame for the turn downwards.
    RunFrames(8);
    EXPECT_EQ(e.x, 144.0f); // against the block at x 128..143
    EXPECT_EQ(e.dir, DirDown);
}

// ---- The per-frame pass --------------------------------------------------------------------

TEST_F(Behaviours, BehaviourNumbersOutsideTheTableDoNothing) {
    for (int32_t behaviour : {-1, 33, 1000}) {
        world.Begin();
        Enemy& e = Place(1, 100.0f, 50.0f, DirLeft);
        // The number is changed after Place, so the enemy is spawned through a valid type and only
        // the lookup in the per-frame pass meets the bad value.
        enemyTypes[1].behaviour = behaviour;
        RunFrames(5);
        EXPECT_EQ(e.x, 100.0f);
        EXPECT_EQ(e.y, 50.0f);
        EXPECT_EQ(e.inUse, 1);
    }
    // A kind outside the type table neither runs nor crashes.
    world.Begin();
    Enemy& odd = Place(1, 100.0f, 50.0f, DirLeft);
    odd.kind = 5000;
    RunFrames(3);
    EXPECT_EQ(odd.x, 100.0f);
}

TEST_F(Behaviours, OffViewRuleRemovesAndWritesTheMarkerBack) {
    // The limits come in pairs, one value exactly on the limit, which is kept, and one a fraction
    // beyond, which is removed. This pins down that the comparison is strict on all four sides.
    struct Case {
        float x, y;
        bool kept;
    } cases[] = {
        {52.0f, 100.0f, true},  // sx = -48 = -32 - width
        {51.5f, 100.0f, false}, // its right edge more than 32 left of the screen
        {452.0f, 100.0f, true}, // sx = 352
        {452.5f, 100.0f, false}, {200.0f, -80.0f, true}, // sy = -64 - height
        {200.0f, -80.5f, false}, {200.0f, 240.0f, true}, {200.0f, 240.25f, false},
    };
    for (const Case& c : cases) {
        for (uint8_t fromMap : {uint8_t{0}, uint8_t{1}}) {
            world.Begin();
            camera.camX = 100;
            MakeType(4, 0);
            SpawnEnemy(4, 7, 9, DirLeft, fromMap);
            // The position is overwritten after spawning, so the marker must go back to the cell
            // given to SpawnEnemy, row 7 and column 9, wherever the enemy was when it left the
            // view.
            enemies[0].x = c.x;
            enemies[0].y = c.y;
            UpdateEnemies();
            EXPECT_EQ(enemies[0].inUse, c.kept ? 1 : 0) << c.x << "," << c.y;
            EXPECT_EQ(enemies[0].life, c.kept ? 3 : 0);
            // A kept enemy leaves its cell empty. A removed one writes its kind, 4, and adds 48 if
            // it was spawned with fromMap set, giving 52.
            EXPECT_EQ(tileMap.objects[7][9], c.kept ? EmptyCell : 4 + (fromMap ? 48 : 0));
        }
    }
}

TEST_F(Behaviours, DeadSlotsAreNotRun) {
    Enemy& e = Place(12, 100.0f, 50.0f, DirLeft);
    // Behaviour 12 would move 3 a frame, to x 91 after three frames, so an unchanged x shows that
    // the behaviour was skipped.
    e.life = 0;
    RunFrames(3);
    EXPECT_EQ(e.x, 100.0f);
    EXPECT_EQ(e.inUse, 1); // left to its defeat to free
}

} // namespace
