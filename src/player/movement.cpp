#include "player/player.h"

#include <cstddef>

#include "game/actions.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "world/collision.h"
#include "world/map.h"

// Image numbers filled by LoadHeroPictures. heroShape and attackShapes keep pointers into these
// arrays, so the arrays must outlive them.
std::array<int, 18> heroPictures;
std::array<int, 3> swordPictures;
std::array<int, 1> shotPicture;

namespace {

// Speeds are pixels per UpdatePlayer call, and y grows downward, so a negative vertical speed
// moves up.
constexpr float WalkSpeed = 2.0f;
constexpr float ClimbSpeed = 2.0f;
// Gravity is added before the first move, so a jump rises 4.75, 4.5, 4.25 and so on: 47.5 pixels
// in all, just under three tiles.
constexpr float JumpSpeed = -5.0f;
constexpr float Gravity = 0.25f;
constexpr float MaxFall = 10.0f;
constexpr float KnockBack = 2.0f;
constexpr float KnockHop = -2.0f;
// The hop in UpdatePlayer tests for exactly this value; a hurt timer started lower would push him
// back without the hop.
constexpr int32_t HurtTime = 20;

// A map object's type row; a kind outside the table reads as an empty row.
const TypeRow& ObjectType(const Body& object) {
    static const TypeRow none{};
    if (object.kind < 0 || object.kind >= EnemyTypeCapacity) return none;
    return enemyTypes[static_cast<std::size_t>(object.kind)];
}

int Trunc(float v) {
    // Written as a negated comparison so that NaN also lands here. Converting NaN or a float
    // outside the int range would be undefined behaviour.
    if (!(v > -1.0e9f)) return -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return static_cast<int>(v);
}

// trunc(v) rounded down to a multiple of 16 (toward zero, as integer division does).
float TileFloor(float v) {
    return static_cast<float>(Trunc(v) / TileSize * TileSize);
}

TypeRow ShapeRow(const int* pictures, int32_t damage, int32_t width, int32_t height,
                 int32_t hitWidth, int32_t hitHeight, int32_t tilesHigh, int32_t hitClass) {
    // Fields not set below keep their initial values, such as the drawing offset that
    // LoadHeroPictures changes afterwards.
    TypeRow row{};
    row.pictures = pictures;
    row.damage = damage;
    row.width = width;
    row.height = height;
    row.hitWidth = hitWidth;
    row.hitHeight = hitHeight;
    row.tilesWide = 1;
    row.tilesHigh = tilesHigh;
    row.hitClass = hitClass;
    return row;
}

} // namespace

int LoadHeroPictures() {
    LoadImageStrip("media\\Brenmor.png", 18, 9, 2, 16, 28, heroPictures.data());
    LoadImageStrip("media\\sword.png", 3, 1, 3, 56, 16, swordPictures.data());
    LoadImageStrip("media\\pctama.png", 1, 1, 1, 16, 16, shotPicture.data());

    heroShape = ShapeRow(heroPictures.data(), 0, 16, 32, 16, 32, 2, 3);
    heroShape.drawOffsetY = 1;

    // The first two shapes share the sword pictures and differ only in hit width, 40 against 56.
    attackShapes[0] = ShapeRow(swordPictures.data(), 3, 56, 16, 40, 8, 1, 4);
    attackShapes[1] = ShapeRow(swordPictures.data(), 3, 56, 16, 56, 8, 1, 4);
    attackShapes[2] = ShapeRow(shotPicture.data(), 2, 16, 32, 8, 8, 1, 1);
    return 1;
}

void ResetHeroMotion(Body& hero) {
    hero.vy = 0.0f;
    hero.state = HeroStanding;
    hero.attackTimer = 0;
    hero.animCounter = 0;
    hero.hurtTimer = 0;
    hero.safeTimer = 0;
    hero.moveDir = 0;
    hero.platform = NoBody;
    hero.facing = DirRight;
}

void PlayerReset(Body& hero) {
    hero.life = 16;
    hero.x = 0.0f;
    hero.y = 0.0f;
    ResetHeroMotion(hero);
    conveyorDrift = 0;
    for (std::size_t i = 0; i < attackSlots.size(); ++i) {
        Body& slot = attackSlots[i];
        slot.x = 0.0f;
        slot.y = 0.0f;
        slot.active = 0;
        slot.facing = DirRight;
        slot.shape = i == 0 ? 0 : 2;
        slot.state = 0;
        slot.vy = 0.0f;
        slot.guard = 0;
        slot.animCounter = 0;
    }
}

void PlacePlayerAtStart(const GameState& g) {
    player.x = static_cast<float>(g.startX);
    player.y = static_cast<float>(g.startY);
    player.facing = g.areaDirection;
    // An area crossed neither way faces him right, but for stage 3's, which leave his facing
    // at 0.
    constexpr int32_t StageFacingNeither = 3;
    if (g.areaDirection == CrossedNeither && g.stage != StageFacingNeither) {
        player.facing = DirRight;
    }
    player.vy = 0.0f;
    player.state =
        TileClassAt(player.y, player.x) == TileClass::Ladder ? HeroClimbing : HeroStanding;
    // Nothing of the last area carries him: its lift's last step and its belt's drift would
    // move him on his first frame here.
    player.platform = NoBody;
    conveyorDrift = 0;
}

namespace {

// This frame's own move of the hero, built up step by step.
struct Step {
    float dx = 0.0f, dy = 0.0f;
};

// 1. Carry: what he stands on moves him first (the floor reacts to his feet later, once).
void RideCarrier(Body& hero) {
    Step s;
    if (const Body* carrier = BodyAt(hero.platform)) {
        s.dx = carrier->dx;
        s.dy = carrier->dy;
    }
    if (conveyorDrift == 1) s.dx -= 1.0f;
    if (conveyorDrift == 2) s.dx += 1.0f;
    const int mapFlags = HeroMeetsMap(s.dx, s.dy, heroShape, hero, Footing::Still);
    const int platFlags = CollideWithPlatforms(hero, s.dx, s.dy, true);
    hero.x += s.dx;
    hero.y += s.dy;
    SettlePlayer(mapFlags, hero, platFlags);
}

// 2. Jump (or let go of the ladder).
void Jump(Body& hero) {
    if (hero.state == HeroClimbing) {
        hero.animCounter = 0;
        hero.vy = 0.0f;
        hero.state = HeroAirborne;
    } else if (hero.state != HeroAirborne && hero.hurtTimer == 0) {
        PlaySound(SndSwing13);
        hero.vy = JumpSpeed;
        hero.platform = NoBody;
        conveyorDrift = 0;
        hero.state = HeroAirborne;
    }
}

// 3. Down: climb down, climb down from a ladder top, or crouch; up again when let go.
void HoldDown(Body& hero, bool held, Step& s) {
    if (!held) {
        if (hero.state == HeroCrouching) hero.state = HeroStanding;
        return;
    }
    if (hero.state == HeroClimbing) {
        hero.animCounter += 1;
        s.dy = ClimbSpeed;
    } else if (hero.state != HeroAirborne && hero.hurtTimer == 0) {
        float feetY = static_cast<float>(Trunc(hero.y + 32.0f));
        float middleX = static_cast<float>(Trunc(hero.x + 8.0f));
        if (TileClassAt(feetY, middleX) == TileClass::LadderTop) {
            hero.state = HeroClimbing;
            hero.x = TileFloor(hero.x + 8.0f);
            hero.y = TileFloor(hero.y + 32.0f);
            s.dx = 0.0f;
        } else {
            hero.state = HeroCrouching;
        }
    }
}

// 4. Walk.
void Walk(Body& hero, bool left, bool right, Step& s) {
    if (hero.hurtTimer != 0 || hero.state == HeroCrouching || hero.state == HeroClimbing ||
        !(left || right)) {
        if (hero.state != HeroClimbing) hero.animCounter = 0;
        if (hero.state == HeroWalking) hero.state = HeroStanding;
        return;
    }
    if (left) {
        s.dx = -WalkSpeed;
        if (hero.attackTimer <= 0) hero.facing = DirLeft;
    }
    if (right) {
        s.dx += WalkSpeed;
        if (hero.attackTimer <= 0) hero.facing = DirRight;
    }
    hero.animCounter += 1;
    if (hero.state == HeroStanding) hero.state = HeroWalking;
}

// 5. Up: grab a ladder at the top middle of the box, then climb.
void HoldUp(Body& hero, bool held, Step& s) {
    if (!held) return;
    if (hero.state != HeroClimbing && hero.state != HeroCrouching && hero.attackTimer <= 0 &&
        hero.hurtTimer == 0) {
        int c = TileClassAt(hero.y, static_cast<float>(Trunc(hero.x + 8.0f)));
        if (c == TileClass::Ladder || c == TileClass::LadderTop) {
            hero.x = TileFloor(hero.x + 8.0f);
            hero.state = HeroClimbing;
            conveyorDrift = 0;
            s.dx = 0.0f;
        }
    }
    if (hero.state == HeroClimbing) {
        hero.animCounter += 1;
        s.dy -= ClimbSpeed;
    }
}

// 6. Hurt: hop on the first frame, pushed away from the facing while it lasts.
void Recoil(Body& hero, Step& s) {
    if (hero.hurtTimer == HurtTime) {
        hero.state = HeroAirborne;
        hero.vy = KnockHop;
        hero.platform = NoBody;
    }
    if (hero.hurtTimer > 0) {
        if (hero.facing == DirLeft) s.dx += KnockBack;
        if (hero.facing == DirRight) s.dx -= KnockBack;
    }
}

// 7. Gravity.
void Fall(Body& hero, Step& s) {
    if (hero.state != HeroAirborne) return;
    hero.vy += Gravity;
    if (hero.vy >= MaxFall) hero.vy = MaxFall;
    s.dy += hero.vy;
}

// 8. His own move: the map, the objects, then where it leaves him.
void MoveOwn(Body& hero, Step& s) {
    const int mapFlags = HeroMeetsMap(s.dx, s.dy, heroShape, hero, Footing::Reacts);
    const int platFlags = CollideWithPlatforms(hero, s.dx, s.dy, false);
    hero.x += s.dx;
    hero.y += s.dy;
    hero.moveDir = s.dx > 0.0f ? DirRight : DirLeft;
    SettlePlayer(mapFlags, hero, platFlags);
}

} // namespace

// The order of the steps is the game's behaviour.
void UpdatePlayer(Body& hero, const InputState& in) {
    RideCarrier(hero);
    Step s;
    if ((in.pressed & ActionJump) != 0) Jump(hero);
    HoldDown(hero, (in.held & ActionDown) != 0, s);
    Walk(hero, (in.held & ActionLeft) != 0, (in.held & ActionRight) != 0, s);
    HoldUp(hero, (in.held & ActionUp) != 0, s);
    Recoil(hero, s);
    Fall(hero, s);
    MoveOwn(hero, s);
    // 9. Timers.
    if (hero.hurtTimer != 0) hero.hurtTimer -= 1;
    if (hero.safeTimer != 0) hero.safeTimer -= 1;
}

namespace {

// The flags of CollideWithPlatforms: blocked at his right and left, standing on an object,
// his head against one.
constexpr int ObjectRight = 1, ObjectLeft = 2, ObjectUnder = 4, ObjectAbove = 8;

// An object's box, and how far it moved this frame when it carries him.
struct ObjectBox {
    float ex, ey, ex2, ey2, bx, by;
};

// The hero's box before (o*) and after (n*) the move against the objects; the old box follows
// each correction, the new one stays where the move would take him.
struct PlatformProbe {
    Body& hero;
    float& dx;
    float& dy;
    float hw, hh;
    float nL, nR, nT, nB;
    float oL, oR, oT, oB;
    int flags = 0;

    void Resettle() {
        oT = hero.y + dy + 8.0f;
        oB = hero.y + dy + hh;
    }
    bool HeadAgainst(const ObjectBox& e) {
        if (!(e.ey2 - e.by <= oT + 1.0f && oL < e.ex2 && oR > e.ex && e.ey < nT && nT < e.ey2))
            return false;
        dy = e.ey2 - oT;
        if (hero.vy < 0.0f) hero.vy = 0.0f;
        flags |= ObjectAbove;
        Resettle();
        return true;
    }
    bool LandOn(const Body& object, const ObjectBox& e) {
        if (!(e.ey - e.by >= oB - 1.0f && oL < e.ex2 && oR > e.ex && e.ey <= nB && nB < e.ey2 &&
              hero.state == HeroAirborne))
            return false;
        hero.state = HeroStanding;
        dy = e.ey - oB;
        if (hero.vy > 0.0f) hero.vy = 0.0f;
        hero.platform = RefTo(&object);
        flags |= ObjectUnder;
        Resettle();
        return true;
    }
    bool BlockedAtSide(const ObjectBox& e) {
        const bool beside = oT < e.ey2 && oB > e.ey + 1.0f;
        if (oL - 1.0f <= e.ex2 - e.bx && e.ex < nL && nL < e.ex2 && beside) {
            dx = e.ex2 - oL;
            flags |= ObjectLeft;
            return true;
        }
        if (oR + 1.0f >= e.ex - e.bx && e.ex < nR && nR < e.ex2 && beside) {
            dx = e.ex - oR;
            flags |= ObjectRight;
            return true;
        }
        return false;
    }
    // A block: his head under it, landing on it, or stopped at its side (off a ladder).
    void MeetBlock(const Body& object, const ObjectBox& e) {
        if (HeadAgainst(e) || LandOn(object, e) || !BlockedAtSide(e)) return;
        oL = hero.x + dx;
        oR = hero.x + dx + hw;
        if (hero.state == HeroClimbing) {
            hero.vy = 0.0f;
            hero.state = HeroAirborne;
        }
    }
    // A lift: stood on from above, jumped through from below.
    void MeetLift(const Body& object, const ObjectBox& e) {
        if (oL < e.ex2 && oR > e.ex && e.ey < nB && nB < e.ey2 && hero.vy >= 0.0f &&
            oB <= e.ey - e.by) {
            hero.state = HeroStanding;
            hero.platform = RefTo(&object);
            flags |= ObjectUnder;
            dy = e.ey - hero.y - hh;
        }
    }
};

PlatformProbe ProbeObjects(Body& hero, float& dx, float& dy) {
    const float hw = static_cast<float>(16 * heroShape.tilesWide);
    const float hh = static_cast<float>(16 * heroShape.tilesHigh);
    const float nL = hero.x + dx;
    return PlatformProbe{hero,
                         dx,
                         dy,
                         hw,
                         hh,
                         nL,
                         nL + hw,
                         hero.y + dy + 8.0f,
                         hero.y + dy + hh,
                         hero.x,
                         hero.x + hw,
                         hero.y + 8.0f,
                         hero.y + hh};
}

} // namespace

int CollideWithPlatforms(Body& hero, float& dx, float& dy, bool carry) {
    PlatformProbe p = ProbeObjects(hero, dx, dy);
    for (std::size_t i = 1; i < mapObjects.size(); ++i) {
        const Body& object = mapObjects[i];
        if (object.life <= 0) continue;
        if (hero.platform == RefTo(&object)) {
            p.flags |= ObjectUnder;
            continue;
        }
        const TypeRow& type = ObjectType(object);
        const ObjectBox e{object.x,
                          object.y,
                          object.x + static_cast<float>(16 * type.tilesWide),
                          object.y + static_cast<float>(16 * type.tilesHigh),
                          carry ? object.dx : 0.0f,
                          carry ? object.dy : 0.0f};
        if (type.hitClass == HitClass::Solid) p.MeetBlock(object, e);
        if (type.hitClass == HitClass::Lift) p.MeetLift(object, e);
    }
    return p.flags;
}

void SettlePlayer(int mapFlags, Body& hero, int platformFlags) {
    // 1. The ride link holds while he is over the object and it is right under his feet.
    if (const Body* carrier = BodyAt(hero.platform)) {
        const Body& object = *carrier;
        if (object.life <= 0) {
            hero.platform = NoBody;
        } else {
            const float px = object.x, py = object.y;
            const float pw = static_cast<float>(16 * ObjectType(object).tilesWide);
            if (hero.x > px + pw - 1.0f || px > hero.x + 15.0f || py - 1.0f > hero.y + 32.0f) {
                hero.platform = NoBody;
            }
        }
    }
    // 2. Standing counts as touching the floor.
    if (hero.state == HeroStanding) mapFlags |= Landed;
    // 3. Crushed between the map and an object, or between two objects: each object flag has
    // the bit of the map flag of the side across from it.
    static_assert(ObjectRight == BlockedLeft && ObjectLeft == BlockedRight &&
                  ObjectUnder == BlockedAbove && ObjectAbove == Landed);
    constexpr int BothSides = ObjectLeft | ObjectRight, AboveAndUnder = ObjectAbove | ObjectUnder;
    if (platformFlags != 0 &&
        ((mapFlags & platformFlags) != 0 || (platformFlags & BothSides) == BothSides ||
         (platformFlags & AboveAndUnder) == AboveAndUnder)) {
        hero.life = 0;
    }
    // 4. Inside the map horizontally.
    const float right = static_cast<float>(tileMap.width * TileSize - heroShape.width);
    if (hero.x > right) hero.x = right;
    if (hero.x < 0.0f) hero.x = 0.0f;
    // 5. Fallen out of the map.
    if (hero.y >= 240.0f) hero.life = 0;
}

ExitKind CheckAreaExit(const GameState& g, const Body& hero, const InputState& in) {
    const float rightEdge = static_cast<float>(tileMap.width * TileSize - 16);
    if (hero.state != HeroAirborne &&
        ((g.areaDirection == CrossedLeftwards && hero.x <= 0.0f) ||
         (g.areaDirection == CrossedRightwards && hero.x >= rightEdge))) {
        return ExitKind::AreaExit;
    }
    if (hero.state == HeroClimbing && (hero.y <= -16.0f || hero.y >= 208.0f)) {
        return ExitKind::AreaExit;
    }
    if (hero.y >= 208.0f && IsSideArea(g.area)) return ExitKind::AreaExit;
    int c = TileClassAt(static_cast<float>(Trunc(hero.y + 16.0f)),
                        static_cast<float>(Trunc(hero.x + 8.0f)));
    if (c == TileClass::Goal) return ExitKind::SideDoor;
    if (c == TileClass::Door && (in.held & ActionUp) != 0) return ExitKind::SideDoor;
    return ExitKind::None;
}
