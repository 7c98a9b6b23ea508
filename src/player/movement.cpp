#include "player/player.h"

#include <cstddef>

#include "game/actions.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "world/collision.h"
#include "world/map.h"

std::array<int, 18> heroPictures;
std::array<int, 3> swordPictures;
std::array<int, 1> shotPicture;

namespace {

constexpr float WalkSpeed = 2.0f;
constexpr float ClimbSpeed = 2.0f;
constexpr float JumpSpeed = -5.0f;
constexpr float Gravity = 0.25f;
constexpr float MaxFall = 10.0f;
constexpr float KnockBack = 2.0f;
constexpr float KnockHop = -2.0f;
constexpr int32_t HurtTime = 20;

// A map object's type row; a kind outside the table reads as an empty row.
const TypeRow& ObjectType(const Body& object) {
    static const TypeRow none{};
    if (object.kind < 0 || object.kind >= EnemyTypeCapacity) return none;
    return enemyTypes[static_cast<std::size_t>(object.kind)];
}

int Trunc(float v) {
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
    if (player.facing == 0 && g.stage != 3) player.facing = DirRight;
    player.vy = 0.0f;
    player.state =
        TileClassAt(player.y, player.x) == TileClass::Ladder ? HeroClimbing : HeroStanding;
    // Nothing of the last area carries him: its lift's last step and its belt's drift would
    // move him on his first frame here.
    player.platform = NoBody;
    conveyorDrift = 0;
}

void UpdatePlayer(Body& hero, const InputState& in) {
    float dx = 0.0f, dy = 0.0f;

    // 1. Carry: what he stands on moves him first (the floor reacts to his feet later, once).
    if (const Body* carrier = BodyAt(hero.platform)) {
        dx = carrier->dx;
        dy = carrier->dy;
    }
    if (conveyorDrift == 1) dx -= 1.0f;
    if (conveyorDrift == 2) dx += 1.0f;
    int mapFlags = HeroMeetsMap(dx, dy, heroShape, hero, Footing::Still);
    int platFlags = CollideWithPlatforms(hero, dx, dy, true);
    hero.x += dx;
    hero.y += dy;
    SettlePlayer(mapFlags, hero, platFlags);
    dx = 0.0f;
    dy = 0.0f;

    auto isHeld = [&](int32_t bit) { return (in.held & bit) != 0; };

    // 2. Jump (or let go of the ladder).
    if ((in.pressed & ActionJump) != 0) {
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

    // 3. Down: climb down, climb down from a ladder top, or crouch.
    if (isHeld(ActionDown)) {
        if (hero.state == HeroClimbing) {
            hero.animCounter += 1;
            dy = ClimbSpeed;
        } else if (hero.state != HeroAirborne && hero.hurtTimer == 0) {
            float feetY = static_cast<float>(Trunc(hero.y + 32.0f));
            float middleX = static_cast<float>(Trunc(hero.x + 8.0f));
            if (TileClassAt(feetY, middleX) == TileClass::LadderTop) {
                hero.state = HeroClimbing;
                hero.x = TileFloor(hero.x + 8.0f);
                hero.y = TileFloor(hero.y + 32.0f);
                dx = 0.0f;
            } else {
                hero.state = HeroCrouching;
            }
        }
    } else if (hero.state == HeroCrouching) {
        hero.state = HeroStanding;
    }

    // 4. Walk.
    bool left = isHeld(ActionLeft), right = isHeld(ActionRight);
    if (hero.hurtTimer == 0 && hero.state != HeroCrouching && hero.state != HeroClimbing &&
        (left || right)) {
        if (left) {
            dx = -WalkSpeed;
            if (hero.attackTimer <= 0) hero.facing = DirLeft;
        }
        if (right) {
            dx += WalkSpeed;
            if (hero.attackTimer <= 0) hero.facing = DirRight;
        }
        hero.animCounter += 1;
        if (hero.state == HeroStanding) hero.state = HeroWalking;
    } else {
        if (hero.state != HeroClimbing) hero.animCounter = 0;
        if (hero.state == HeroWalking) hero.state = HeroStanding;
    }

    // 5. Up: grab a ladder at the top middle of the box, then climb.
    if (isHeld(ActionUp) && hero.state != HeroClimbing && hero.state != HeroCrouching &&
        hero.attackTimer <= 0 && hero.hurtTimer == 0) {
        int c = TileClassAt(hero.y, static_cast<float>(Trunc(hero.x + 8.0f)));
        if (c == TileClass::Ladder || c == TileClass::LadderTop) {
            hero.x = TileFloor(hero.x + 8.0f);
            hero.state = HeroClimbing;
            conveyorDrift = 0;
            dx = 0.0f;
        }
    }
    if (isHeld(ActionUp) && hero.state == HeroClimbing) {
        hero.animCounter += 1;
        dy -= ClimbSpeed;
    }

    // 6. Hurt: hop on the first frame, pushed away from the facing while it lasts.
    if (hero.hurtTimer == HurtTime) {
        hero.state = HeroAirborne;
        hero.vy = KnockHop;
        hero.platform = NoBody;
    }
    if (hero.hurtTimer > 0) {
        if (hero.facing == DirLeft) dx += KnockBack;
        if (hero.facing == DirRight) dx -= KnockBack;
    }

    // 7. Gravity.
    if (hero.state == HeroAirborne) {
        hero.vy += Gravity;
        if (hero.vy >= MaxFall) hero.vy = MaxFall;
        dy += hero.vy;
    }

    // 8. His own move.
    mapFlags = HeroMeetsMap(dx, dy, heroShape, hero, Footing::Reacts);
    platFlags = CollideWithPlatforms(hero, dx, dy, false);
    hero.x += dx;
    hero.y += dy;
    hero.moveDir = dx > 0.0f ? DirRight : DirLeft;
    SettlePlayer(mapFlags, hero, platFlags);

    // 9. Timers.
    if (hero.hurtTimer != 0) hero.hurtTimer -= 1;
    if (hero.safeTimer != 0) hero.safeTimer -= 1;
}

int CollideWithPlatforms(Body& hero, float& dx, float& dy, bool carry) {
    const float hw = static_cast<float>(16 * heroShape.tilesWide);
    const float hh = static_cast<float>(16 * heroShape.tilesHigh);
    const float nL = hero.x + dx;
    const float nR = nL + hw;
    const float nT = hero.y + dy + 8.0f;
    const float nB = hero.y + dy + hh;
    float oL = hero.x, oR = hero.x + hw, oT = hero.y + 8.0f, oB = hero.y + hh;
    int flags = 0;

    for (std::size_t i = 1; i < mapObjects.size(); ++i) {
        Body& object = mapObjects[i];
        if (object.life <= 0) continue;
        if (hero.platform == RefTo(&object)) {
            flags |= 4;
            continue;
        }
        const TypeRow& type = ObjectType(object);
        const float ex = object.x, ey = object.y;
        const float ex2 = ex + static_cast<float>(16 * type.tilesWide);
        const float ey2 = ey + static_cast<float>(16 * type.tilesHigh);
        const float bx = carry ? object.dx : 0.0f;
        const float by = carry ? object.dy : 0.0f;

        if (type.hitClass == 6) {
            bool side = false;
            if (ey2 - by <= oT + 1.0f && oL < ex2 && oR > ex && ey < nT && nT < ey2) {
                // Head against its bottom.
                dy = ey2 - oT;
                if (hero.vy < 0.0f) hero.vy = 0.0f;
                flags |= 8;
                oT = hero.y + dy + 8.0f;
                oB = hero.y + dy + hh;
            } else if (ey - by >= oB - 1.0f && oL < ex2 && oR > ex && ey <= nB && nB < ey2 &&
                       hero.state == HeroAirborne) {
                // Landing on top of it.
                hero.state = HeroStanding;
                dy = ey - oB;
                if (hero.vy > 0.0f) hero.vy = 0.0f;
                hero.platform = RefTo(&object);
                flags |= 4;
                oT = hero.y + dy + 8.0f;
                oB = hero.y + dy + hh;
            } else if (oL - 1.0f <= ex2 - bx && ex < nL && nL < ex2 && oT < ey2 && oB > ey + 1.0f) {
                // Block at his left.
                dx = ex2 - oL;
                flags |= 2;
                side = true;
            } else if (oR + 1.0f >= ex - bx && ex < nR && nR < ex2 && oT < ey2 && oB > ey + 1.0f) {
                // Block at his right.
                dx = ex - oR;
                flags |= 1;
                side = true;
            }
            if (side) {
                oL = hero.x + dx;
                oR = hero.x + dx + hw;
                if (hero.state == HeroClimbing) {
                    hero.vy = 0.0f;
                    hero.state = HeroAirborne;
                }
            }
        } else if (type.hitClass == 7) {
            // A lift: stood on from above, jumped through from below.
            if (oL < ex2 && oR > ex && ey < nB && nB < ey2 && hero.vy >= 0.0f && oB <= ey - by) {
                hero.state = HeroStanding;
                hero.platform = RefTo(&object);
                flags |= 4;
                dy = ey - hero.y - hh;
            }
        }
    }
    return flags;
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
    if (hero.state == HeroStanding) mapFlags |= 8;
    // 3. Crushed between the map and an object, or between two objects.
    if (platformFlags != 0 && ((mapFlags & platformFlags) != 0 || (platformFlags & 3) == 3 ||
                               (platformFlags & 12) == 12)) {
        hero.life = 0;
    }
    // 4. Inside the map horizontally.
    const float right = static_cast<float>(tileMap.width * TileSize - heroShape.width);
    if (hero.x > right) hero.x = right;
    if (hero.x < 0.0f) hero.x = 0.0f;
    // 5. Fallen out of the map.
    if (hero.y >= 240.0f) hero.life = 0;
}

int CheckAreaExit(const GameState& g, const Body& hero, const InputState& in) {
    const float rightEdge = static_cast<float>(tileMap.width * TileSize - 16);
    if (hero.state != HeroAirborne && ((g.areaDirection == 1 && hero.x <= 0.0f) ||
                                       (g.areaDirection == 2 && hero.x >= rightEdge))) {
        return 1;
    }
    if (hero.state == HeroClimbing && (hero.y <= -16.0f || hero.y >= 208.0f)) return 1;
    if (hero.y >= 208.0f && (g.area == 9 || g.area == 10)) return 1;
    int c = TileClassAt(static_cast<float>(Trunc(hero.y + 16.0f)),
                        static_cast<float>(Trunc(hero.x + 8.0f)));
    if (c == TileClass::Goal) return 2;
    if (c == TileClass::Door && (in.held & ActionUp) != 0) return 2;
    return 0;
}
