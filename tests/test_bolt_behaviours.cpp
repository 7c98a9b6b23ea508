// The entries of the bolt behaviour table, each by its characteristic numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "combat_support.h"
#include "game/pools.h"

namespace {

using combat::SolidTile;
using combat::World;

// Fixture for driving single behaviour entries by hand. A test prepares a row if it needs special
// fields, gets a bolt from Make, advances it with Step and compares positions, ages and flags with
// exact numbers. Step moves only the bolt it is given, so other bolts in the pool stay as they
// were. The rows, pools, tile map, player and area clock are shared state that the entries read,
// which is why tests set them before stepping.
class BoltBehaviours : public World {
  protected:
    // Spawns a bolt of a fresh row running `behaviour` and returns its slot.
    Bolt& Make(int32_t kind, int32_t behaviour, float x, float y, int32_t dir, float param,
               Body* owner = nullptr) {
        // The row is written only when it has another behaviour or no width, so fields a test set
        // beforehand, such as explosionKind or hitClass, survive. Two live bolts with different
        // behaviours therefore need different kinds, or the second Make would change the first
        // bolt's row.
        if (boltTypes[static_cast<size_t>(kind)].behaviour != behaviour ||
            boltTypes[static_cast<size_t>(kind)].width == 0) {
            BoltRow(kind, behaviour);
        }
        const int slot = SpawnBolt(kind, 0, 0, dir, param, owner);
        EXPECT_GE(slot, 0);
        Bolt& b = bolts[static_cast<size_t>(slot)];
        // The position is assigned after the spawn at (0, 0), so the tests' expected coordinates
        // start from exactly these values.
        b.x = x;
        b.y = y;
        return b;
    }
    // One frame of the bolt's own entry (no off-screen window).
    static void Step(Bolt& b, int frames = 1) {
        const BoltType& row = boltTypes[static_cast<size_t>(b.kind)];
        // Stepping ends once life reaches 0, so a test may ask for more frames than the bolt lives
        // without running its entry again.
        for (int i = 0; i < frames && b.life > 0; ++i) {
            boltBehaviours[static_cast<size_t>(row.behaviour)](row, b);
        }
    }
    static int LiveExplosions(int32_t kind) {
        int n = 0;
        // Each comparison adds 0 or 1. Filtering by kind keeps explosions left by another bolt in
        // the same test out of the count.
        for (const Explosion& e : explosions) n += e.life > 0 && e.kind == kind;
        return n;
    }
};

// Step calls through the table without a null check, so an empty entry would crash instead of
// failing an expectation.
TEST_F(BoltBehaviours, TableHasNoEmptyEntries) {
    for (const BoltBehaviour& entry : boltBehaviours) EXPECT_NE(entry, nullptr);
}

TEST_F(BoltBehaviours, DroppedItemRisesFallsLandsFlickersAndExpires) {
    FillTiles(10, 0, 63, SolidTile); // floor top at y 160
    Bolt& item = Make(0, 1, 100, 100, DirRight, 0.25f);
    std::vector<float> ys;
    for (int f = 1; f <= 360; ++f) {
        Step(item);
        // The value for frame f is stored at index f - 1, so ys[19] below is the 20th frame.
        ys.push_back(item.y);
        if (f == 179) {
            EXPECT_EQ(item.blink, 0);
        }
        if (f == 180) {
            EXPECT_EQ(item.blink, 1);
        }
        if (f == 359) {
            EXPECT_EQ(item.inUse, 1);
        }
    }
    // Smaller y is higher on the screen, so falling values over frames 2 to 19 mean the item is
    // still rising.
    for (int f = 1; f < 19; ++f) EXPECT_LT(ys[f], ys[f - 1]) << "frame " << f + 1;
    EXPECT_EQ(ys[19], ys[18]); // speed 0 on the 20th frame
    EXPECT_GT(ys[20], ys[19]);
    EXPECT_EQ(ys[100], 144.0f); // landed: bottom on the floor
    EXPECT_EQ(item.inUse, 0);   // removed on its 360th frame
    EXPECT_EQ(item.life, 0);
}

TEST_F(BoltBehaviours, CurvingShotTurnsSharplyForThirtyOneFramesThenSlowly) {
    Bolt& shot = Make(0, 11, 100, 100, DirRight, 0.5f);
    Step(shot);
    // The heading in param is turned before the move: 0.5 + 0.067 = 0.567 radians, then 5 pixels
    // along it.
    EXPECT_NEAR(shot.x, 100.0f + std::cos(0.567f) * 5.0f, 1e-4);
    EXPECT_NEAR(shot.y, 100.0f + std::sin(0.567f) * 5.0f, 1e-4);
    Step(shot, 30);
    // After 31 frames in all, the sharp turns add up to 31 * 0.067 = 2.077; the 32nd frame adds
    // just 0.017.
    EXPECT_NEAR(shot.param, 0.5f + 2.077f, 1e-4);
    Step(shot);
    EXPECT_NEAR(shot.param, 0.5f + 2.077f + 0.017f, 1e-4);
}

// One launcher entry with its timetable. All times count from the frame on which the owner shows
// the trigger age, and removed is the frame on which the launcher frees its slot.
struct LauncherCase {
    int32_t behaviour;
    int32_t trigger;        // the owner's age that arms it
    std::vector<int> fires; // frames after arming
    int removed;
};

TEST_F(BoltBehaviours, VolleyLaunchersFireFourTimesAfterArming) {
    const LauncherCase cases[] = {
        {12, 2, {19, 39, 59, 79}, 108},
        {13, 1, {39, 79, 119, 159}, 198},
        {24, 1, {59, 99, 139, 179}, 198},
    };
    BoltRow(22, 0); // the volley's bolts just sit there
    for (const LauncherCase& c : cases) {
        bolts.fill(Body{});
        Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
        owner = Body{};
        Bolt& launcher = Make(5, c.behaviour, 120, 80, DirLeft, 0, &owner);
        constexpr int T = 7;
        std::vector<int> fired;
        int removedAt = -1;
        for (int f = 0; f < 300 && removedAt < 0; ++f) {
            // The boss reaches the trigger state on frame T only.
            owner.age = f == T ? c.trigger : c.trigger + 1;
            int before = 0;
            for (const Bolt& b : bolts) before += b.inUse && b.kind == 22;
            const int sounds = Starts(SndPi79, [&] { Step(launcher); });
            int after = 0;
            for (const Bolt& b : bolts) after += b.inUse && b.kind == 22;
            if (after > before) {
                fired.push_back(f - T);
                EXPECT_EQ(sounds, 1);
            }
            if (launcher.inUse == 0) removedAt = f - T;
        }
        EXPECT_EQ(fired, c.fires) << c.behaviour;
        EXPECT_EQ(removedAt, c.removed) << c.behaviour;
        for (const Bolt& b : bolts) {
            if (b.kind != 22 || !b.inUse) continue;
            EXPECT_EQ(b.x, 120.0f);
            EXPECT_EQ(b.dir, DirLeft);
            EXPECT_EQ(b.param, 4.0f);
            EXPECT_EQ(b.owner, NoBody);
        }
    }
}

TEST_F(BoltBehaviours, AimedLauncherFiresSeventeenShotsAtTheHero) {
    BoltRow(23, 0);
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    owner.age = 1;
    player.x = 220;
    player.y = 180;
    Bolt& launcher = Make(5, 25, 120, 80, DirRight, 0, &owner);
    Step(launcher, 400);
    int shots = 0;
    for (const Bolt& b : bolts) {
        if (b.kind != 23 || !b.inUse) continue;
        ++shots;
        EXPECT_NEAR(b.param, std::atan2(100.0f, 100.0f), 1e-6);
    }
    EXPECT_EQ(shots, 17);
    EXPECT_EQ(launcher.inUse, 0);
}

TEST_F(BoltBehaviours, FollowersWithoutOwnerAreRemovedSafely) {
    // These entries are run with a null owner and must give up on their first frame, clearing both
    // inUse and life. Using the behaviour as the kind gives each its own row.
    for (int32_t behaviour : {6, 12, 13, 24, 25, 29}) {
        Bolt& b = Make(behaviour, behaviour, 50, 50, DirRight, 0, nullptr);
        Step(b);
        EXPECT_EQ(b.inUse, 0) << behaviour;
        EXPECT_EQ(b.life, 0) << behaviour;
    }
}

TEST_F(BoltBehaviours, HeldWeaponFollowsTheOwnersPose) {
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    owner.x = 100;
    owner.y = 60;
    owner.dir = DirLeft;
    Bolt& w = Make(0, 6, 0, 0, DirRight, 0, &owner);
    Step(w);
    EXPECT_EQ(w.x, 68.0f);
    EXPECT_EQ(w.y, 54.0f);
    EXPECT_EQ(w.dir, DirLeft);
    EXPECT_EQ(w.frame, 0);
    owner.frame = 1;
    owner.dir = DirRight;
    Step(w, 5); // ages 1..5: toggles on age 5
    EXPECT_EQ(w.x, 98.0f);
    EXPECT_EQ(w.y, 28.0f);
    EXPECT_EQ(w.frame, 3);
    owner.frame = 2;
    owner.dir = DirLeft;
    Step(w);
    EXPECT_EQ(w.x, 90.0f);
    EXPECT_EQ(w.y, 92.0f);
    EXPECT_EQ(w.frame, 5);
    owner.delay = 300; // the move has ended: put away
    Step(w);
    EXPECT_EQ(w.inUse, 0);
}

TEST_F(BoltBehaviours, GridFollowerSnapsToTheOwnersColumn) {
    Body& owner = enemies[0]; // a boss: a body is found again by pool and slot
    owner = Body{};
    owner.x = 100.5f;
    Bolt& f = Make(0, 29, 0, 33, DirRight, 0, &owner);
    Step(f);
    EXPECT_EQ(f.x, 64.0f); // trunc(84.5) = 84 -> 80 -> 64
    EXPECT_EQ(f.y, 33.0f);
    owner.delay = 300;
    Step(f);
    EXPECT_EQ(f.inUse, 0);
}

TEST_F(BoltBehaviours, LiftsTurnAtWalls) {
    // A corridor: walls at columns 1 and 6, the 32-pixel lift starting at x 48.
    for (int r = 0; r < 15; ++r) {
        tileMap.tiles[r][1] = SolidTile;
        tileMap.tiles[r][6] = SolidTile;
    }
    TypeRow& row = BoltRow(0, 18, 32, 16);
    row.hitClass = 7;
    Bolt& lift = Make(0, 18, 48, 64, DirRight, 0);
    float lowest = 1000, highest = -1000;
    // At one pixel a frame, 200 frames cover the 32-pixel range several times, so both walls are
    // reached more than once.
    for (int f = 0; f < 200; ++f) {
        Step(lift);
        lowest = std::min(lowest, lift.x);
        highest = std::max(highest, lift.x);
        // A speed of 0 is allowed as well as either direction, so the check doesn't fix how the
        // turning frame is spent.
        EXPECT_TRUE(lift.dx == 1.0f || lift.dx == -1.0f || lift.dx == 0.0f);
    }
    EXPECT_EQ(lowest, 32.0f);  // against the wall at column 1
    EXPECT_EQ(highest, 64.0f); // its right edge against column 6
    EXPECT_EQ(lift.y, 64.0f);
}

TEST_F(BoltBehaviours, LiftBoxedInOnBothSidesEndsFacingRight) {
    // Row 4 covers y 64 to 79, and columns 2 to 4 cover the lift's own tile and both neighbours,
    // so neither direction is free.
    for (int c = 2; c <= 4; ++c) tileMap.tiles[4][c] = SolidTile;
    for (int32_t behaviour : {18, 19}) {
        BoltRow(0, behaviour).hitClass = 7;
        Bolt& lift = Make(0, behaviour, 48, 64, DirLeft, 0);
        Step(lift);
        EXPECT_EQ(lift.dir, DirRight) << behaviour;
        Step(lift);
        // A second step must not flip the direction again: with both sides blocked the result is
        // right each time, not alternating.
        EXPECT_EQ(lift.dir, DirRight) << behaviour;
        // Clearing the body frees its slot before the next behaviour is tried.
        lift = Body{};
    }
}

TEST_F(BoltBehaviours, VerticalLiftTurnsAtCeilingAndFloor) {
    tileMap.tiles[3][5] = SolidTile;
    tileMap.tiles[8][5] = SolidTile;
    BoltRow(0, 20).hitClass = 7;
    Bolt& lift = Make(0, 20, 80, 96, DirRight, 0);
    float top = 1000, bottom = -1000;
    // Going up from 96 to 64 takes about 32 frames and down to 112 about 48 more, so 120 frames
    // reach both ends.
    for (int f = 0; f < 120; ++f) {
        Step(lift);
        top = std::min(top, lift.y);
        bottom = std::max(bottom, lift.y);
    }
    // The tile in row 3 ends at y 64. The one in row 8 starts at y 128, which stops a 16-pixel
    // lift at 112.
    EXPECT_EQ(top, 64.0f);
    EXPECT_EQ(bottom, 112.0f);
    // The first move was up.
    Bolt& down = Make(1, 21, 80, 96, DirRight, 0);
    Step(down);
    EXPECT_EQ(down.y, 97.0f);
    EXPECT_EQ(down.dy, 1.0f);
    EXPECT_EQ(down.dir, DirDown);
}

TEST_F(BoltBehaviours, CyclingPlatformStartsByTheAreaClockAndReentersFromAbove) {
    game.areaFrames = 340; // 100 modulo 240
    Bolt& a = Make(0, 16, 32, 130, DirRight, 0);
    Step(a);
    // The start is 130 + 100 = 230, and 230 - 240 = -10 before the first move.
    EXPECT_EQ(a.y, -9.0f); // 230 is past 224: one cycle back, then one pixel down
    EXPECT_EQ(a.dy, 1.0f);
    game.areaFrames = 0;
    Bolt& b = Make(0, 16, 32, 222, DirRight, 0);
    Step(b);
    EXPECT_EQ(b.y, 223.0f);
    Step(b);
    // The cycle of 240 runs from -16, just above the screen, to 224, so reaching 224 and wrapping
    // gives -16.
    EXPECT_EQ(b.y, -16.0f); // reached 224: back above the screen the same frame
    Step(b);
    EXPECT_EQ(b.y, -15.0f);
}

TEST_F(BoltBehaviours, SaggingPlatformWaitsThenSinksAtMostOnePixel) {
    FillTiles(10, 0, 63, SolidTile);
    Bolt& p = Make(0, 15, 64, 100, DirRight, 0);
    Step(p, 20);
    EXPECT_EQ(p.y, 100.0f);
    Step(p);
    // The first 20 frames only wait; the 21st adds 0.15 to the speed before moving by it.
    EXPECT_FLOAT_EQ(p.y, 100.15f);
    EXPECT_FLOAT_EQ(p.dy, 0.15f);
    Step(p, 10);
    // Seven additions of 0.15 would give 1.05, so the speed is held at 1 from then on.
    EXPECT_EQ(p.dy, 1.0f);
    Step(p, 100);
    EXPECT_EQ(p.y, 144.0f); // stopped by the floor
    EXPECT_EQ(p.dy, 0.0f);
}

TEST_F(BoltBehaviours, DiveAndAimIsMovedUpToItsLineThenFliesAtTheHero) {
    Bolt& low = Make(0, 5, 40, 150, DirRight, 0);
    Step(low);
    // A start below the line is corrected in one frame, and the age goes straight to 2, the same
    // state that a fall from above ends in.
    EXPECT_EQ(low.y, 96.0f);
    EXPECT_EQ(low.age, 2);

    for (int r = 0; r < 15; ++r) tileMap.tiles[r][15] = SolidTile; // a wall at x 240
    player.x = 192;
    player.y = 96;
    Bolt& d = Make(1, 5, 100, 0, DirRight, 0);
    // 16 frames at 6 pixels bring it from 0 to exactly 96.
    Step(d, 16); // falls 6 a frame to the line
    EXPECT_EQ(d.y, 96.0f);
    EXPECT_EQ(d.age, 2);
    Step(d, 46);
    EXPECT_EQ(d.age, 48);
    // The frame after age 48 plays the sound and fixes the angle in param but doesn't move the
    // bolt yet, so x is still 100.
    EXPECT_EQ(Starts(SndSwing01, [&] { Step(d); }), 1);
    EXPECT_EQ(d.x, 100.0f);
    EXPECT_NEAR(d.param, 0.0f, 1e-6); // the hero's (x + 8, y) is straight to the right
    int frames = 0;
    while (d.life > 0 && frames < 100) {
        Step(d);
        ++frames;
    }
    // The flight covers 21 * 6 = 126 pixels, from 100 to 226. It passes the hero's x because the
    // angle is fixed and only the wall ends it.
    EXPECT_EQ(frames, 21); // x 226: its right corner is in the wall
    EXPECT_EQ(d.x, 226.0f);
    EXPECT_EQ(d.inUse, 0);
}

TEST_F(BoltBehaviours, FloorCrawlerIsPulledBackAtTheLedgeAndExpires) {
    FillTiles(10, 0, 5, SolidTile); // floor ends at x 96
    Bolt& c = Make(0, 28, 64, 144, DirRight, 0);
    Step(c, 10);
    // At 2 pixels a frame it reaches 80 on the 8th frame. At 82 its right edge would be over the
    // gap at x 96, so it is put back to 80, the start of column 5.
    EXPECT_EQ(c.x, 80.0f); // 66..80, then held at the start of its tile
    EXPECT_EQ(c.frame, 0);
    Step(c, 30);
    EXPECT_EQ(c.x, 80.0f);
    EXPECT_EQ(c.inUse, 1);
    Step(c, 10);
    EXPECT_EQ(c.inUse, 1); // age 50 after fifty frames
    Step(c);
    EXPECT_EQ(c.inUse, 0);
    // Moving left off the floor's left end: back to the right of that column.
    FillTiles(10, 0, 63, combat::SolidTile);
    tileMap.tiles[10][2] = EmptyCell;
    Bolt& l = Make(1, 28, 52, 144, DirLeft, 0);
    Step(l, 3);
    // It moves to 50, 48 and then 46, which lies over the gap in column 2 (x 32 to 47), so it is
    // set back to 48.
    EXPECT_EQ(l.x, 48.0f);
}

TEST_F(BoltBehaviours, TimedBombIsHarmlessUntilItLandsAndBlowsUpAfter120Frames) {
    FillTiles(10, 0, 63, SolidTile);
    BoltRow(0, 7).explosionKind = 5;
    Bolt& bomb = Make(0, 7, 100, 120, DirRight, 0.25f);
    Step(bomb);
    EXPECT_EQ(bomb.noHarm, 1);
    EXPECT_FLOAT_EQ(bomb.y, 120.0f - 4.75f * 2.0f); // moved by its speed twice
    int landedAt = -1;
    for (int f = 2; f <= 120; ++f) {
        Step(bomb);
        // The first frame with noHarm cleared is taken as the landing; the bomb must not be
        // harmful before it.
        if (landedAt < 0 && bomb.noHarm == 0) landedAt = f;
    }
    EXPECT_GT(landedAt, 0);
    EXPECT_EQ(bomb.y, 144.0f);
    // Once landed, the picture alternates between 4 and 5 every five frames; at 120 it is 4 + 24 %
    // 2 = 4.
    EXPECT_EQ(bomb.frame, 4 + (120 / 5) % 2);
    EXPECT_EQ(bomb.inUse, 1);
    EXPECT_EQ(LiveExplosions(5), 0);
    // Frame 120 still shows the bomb; the next one frees it and leaves an explosion of the row's
    // kind at its x.
    Step(bomb);
    EXPECT_EQ(bomb.inUse, 0);
    EXPECT_EQ(LiveExplosions(5), 1);
    EXPECT_EQ(explosions[0].x, 100.0f);
}

TEST_F(BoltBehaviours, RollingBombFallsRollsAndBlowsUpAtAWall) {
    FillTiles(10, 0, 63, SolidTile);
    // The wall ends at the floor's top, so a bomb rolling at y 144 meets it, with its left edge at
    // x 32.
    for (int r = 0; r < 10; ++r) tileMap.tiles[r][1] = SolidTile; // wall up to x 32
    BoltRow(0, 22).explosionKind = 4;
    Bolt& bomb = Make(0, 22, 80, 120, DirLeft, 0);
    Step(bomb, 14); // lands within a few frames, then rolls
    EXPECT_EQ(bomb.y, 144.0f);
    int frames = 14;
    while (bomb.life > 0 && frames < 200) {
        Step(bomb);
        ++frames;
    }
    EXPECT_EQ(bomb.x, 32.0f);
    EXPECT_EQ(bomb.inUse, 0);
    EXPECT_EQ(LiveExplosions(4), 1);
}

TEST_F(BoltBehaviours, ThrownBombHangsOneFrameThenArcsAndBlowsUpOnTheGround) {
    FillTiles(10, 0, 63, SolidTile);
    BoltRow(0, 27).explosionKind = 1;
    Bolt& bomb = Make(0, 27, 100, 140, DirLeft, 1.5f);
    Step(bomb);
    EXPECT_EQ(bomb.y, 140.0f);
    // The hanging affects only the vertical movement: x already moves by param, 1.5 pixels to the
    // left.
    EXPECT_EQ(bomb.x, 98.5f);
    Step(bomb);
    EXPECT_EQ(bomb.y, 133.25f);
    int frames = 2;
    while (bomb.life > 0 && frames < 200) {
        Step(bomb);
        ++frames;
        EXPECT_EQ(bomb.frame, 0);
    }
    // The bomb isn't aligned to the floor before it blows up, so its final y is checked as a bound
    // and not as an exact 144.
    EXPECT_GE(bomb.y + 16.0f, 160.0f); // the probe under it found the floor
    EXPECT_EQ(LiveExplosions(1), 1);
}

TEST_F(BoltBehaviours, DroppingRockAndDelayedDropEndOnTerrain) {
    FillTiles(10, 0, 63, SolidTile);
    BoltRow(0, 4).explosionKind = 2;
    Bolt& rock = Make(0, 4, 100, 100, DirRight, 0);
    Step(rock, 6); // 106 .. 136: the probe at y+16 reaches 160 on the 10th
    EXPECT_EQ(rock.inUse, 1);
    // Steps left over after the rock has ended do nothing.
    Step(rock, 4);
    EXPECT_EQ(rock.inUse, 0);
    EXPECT_EQ(LiveExplosions(2), 1);

    Bolt& drip = Make(1, 26, 100, 130, DirRight, 0);
    Step(drip, 15);
    EXPECT_EQ(drip.y, 130.0f);
    Step(drip, 2); // 136, 142
    EXPECT_EQ(drip.inUse, 1);
    Step(drip, 1); // 148: probe at 164
    EXPECT_EQ(drip.inUse, 0);
    // The rock's explosion of kind 2 may still be live here; only kind 0 is counted.
    EXPECT_EQ(LiveExplosions(0), 0);
}

// One row of the mover table. When alive is false the picture isn't compared, only the position
// and the life.
struct MoverCase {
    const char* name;
    int32_t behaviour;
    int32_t dir;
    float param;
    int frames;
    float x, y; // after the frames, from (100, 100)
    int32_t frame;
    bool alive;
};

TEST_F(BoltBehaviours, SimpleMovers) {
    // Most rows follow from speed times moving frames: 3 * 15 = 45 to the left gives 55.
    // DelayedShot moves on just two of its 14 frames, 2 * 2 = 4 pixels. LobbedShot rises 4.75 +
    // 4.5 + 4.25 + 4 = 17.5, from 100 to 82.5. The angle 1.5707964 is a quarter turn, which points
    // down because y grows downwards.
    const MoverCase cases[] = {
        {"StraightShot left", 2, DirLeft, 3.0f, 15, 55.0f, 100.0f, 1, true},
        {"StraightShot right", 2, DirRight, 2.0f, 25, 150.0f, 100.0f, 0, true},
        {"LobbedShot", 3, DirRight, 1.0f, 4, 104.0f, 82.5f, 0, true},
        {"FacingAngledShot left", 10, DirLeft, 0.0f, 3, 88.0f, 100.0f, 0, true},
        {"DelayedAngledShot", 14, DirRight, 0.0f, 17, 106.0f, 100.0f, 0, true},
        {"DelayedShot", 23, DirLeft, 2.0f, 14, 96.0f, 100.0f, 0, true},
        {"SlowStartShot", 30, DirRight, 2.0f, 15, 110.0f, 100.0f, 1, true},
        {"Flash stays 20", 9, DirRight, 0.0f, 20, 100.0f, 100.0f, 0, true},
        {"Flash gone on 21st", 9, DirRight, 0.0f, 21, 100.0f, 100.0f, 0, false},
        {"AngledShot down", 8, DirRight, 1.5707964f, 5, 100.0f, 120.0f, 0, true},
    };
    for (const MoverCase& c : cases) {
        // With the pool emptied each case starts alone, and Make rewrites row 0 whenever the
        // behaviour changes.
        bolts.fill(Body{});
        Bolt& b = Make(0, c.behaviour, 100, 100, c.dir, c.param);
        Step(b, c.frames);
        EXPECT_NEAR(b.x, c.x, 1e-4) << c.name;
        EXPECT_NEAR(b.y, c.y, 1e-4) << c.name;
        if (c.alive) {
            EXPECT_EQ(b.frame, c.frame) << c.name;
        }
        EXPECT_EQ(b.life > 0, c.alive) << c.name;
    }
}

TEST_F(BoltBehaviours, AngledShotIsRemovedOnTerrain) {
    FillTiles(10, 0, 63, SolidTile);
    // The row names an explosion on purpose, so that finding none afterwards shows that terrain
    // takes the shot away without one.
    BoltRow(0, 8).explosionKind = 1;
    Bolt& s = Make(0, 8, 100, 140, DirRight, 1.5707964f);
    Step(s); // 144: probe at 160 is the floor
    EXPECT_EQ(s.inUse, 0);
    EXPECT_EQ(LiveExplosions(1), 0); // removed, not defeated
}

} // namespace
