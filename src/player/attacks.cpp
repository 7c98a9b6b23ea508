// The hero's sword and five-shot cast, and every contact of a play frame.
#include <cstddef>

#include "effects/defeat.h"
#include "game/actions.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "player/player.h"
#include "world/camera.h"
#include "world/float_math.h"

// Turns attack input into blade and shot bodies and settles the contacts between the hero, his
// attacks, enemies, bolts and fixed objects. Slot 0 of attackSlots is the blade and the later
// slots are the shots. Both attacks share hero.attackTimer, which UpdateSword counts down, so
// UpdateShots depends on it running every frame. ResolveHits pairs the bodies, and TouchTest
// applies an overlap first to the other body, then to obj. These rows are indexed by an attack's
// shape: the sword level for the blade, 2 for a shot.
std::array<TypeRow, 3> attackShapes;

namespace {

constexpr int32_t SwingFrames = 28;
// Attack times are values of a timer that counts down: a swing starts at 28, the blade appears at
// 20 and is withdrawn once the timer is below 8, so it is live for 13 updates.
constexpr int32_t BladeLiveFrom = 20;
constexpr int32_t BladeLiveTo = 8;
constexpr int32_t CastFrames = 48;
constexpr int32_t VolleyAt = 40;
constexpr float ShotSpeed = 5.0f;
constexpr int32_t SwordWidth = 56;
constexpr int32_t HeroWidth = 16;
constexpr int32_t HurtFrames = 20;
constexpr int32_t SafeFrames = 60;
constexpr int32_t HitProtection = 30;
constexpr int32_t FullLife = 16;
constexpr int32_t ShotShape = 2;

struct HitBox {
    int left, right, top, bottom;
};

// Centres the hit area in the body's picture: width 56 with hitWidth 40 spans x + 8 to x + 48. The
// casts to int drop the fraction.
HitBox BoxOf(const Body& b, const TypeRow& t) {
    HitBox box;
    box.left = static_cast<int>(b.x + static_cast<float>((t.width - t.hitWidth) / 2));
    box.right = static_cast<int>(b.x + static_cast<float>((t.width + t.hitWidth) / 2));
    box.top = static_cast<int>(b.y + static_cast<float>((t.height - t.hitHeight) / 2));
    box.bottom = static_cast<int>(b.y + static_cast<float>((t.height + t.hitHeight) / 2));
    return box;
}

// A shape outside 0 to 2 falls back to the shot's row, so the index always stays within the table.
const TypeRow& ShapeOf(const Body& attack) {
    const int32_t s = attack.shape;
    return attackShapes[static_cast<size_t>(s >= 0 && s < 3 ? s : ShotShape)];
}

void CountStageDamage(GameState& g) {
    if (g.stageDamage < 9999) g.stageDamage += 1;
}

// Compares before adding so that the sum cannot overflow: with 1000 points, a score above
// 2147482647 goes straight to INT32_MAX. This holds for points of zero or more.
void AddPoints(int32_t points) {
    score = score > INT32_MAX - points ? INT32_MAX : score + points;
}

} // namespace

void UpdateSword(Body& hero, const InputState& in) {
    Body& blade = attackSlots[0];
    // The long sword reaches 8 pixels further forward while the hero last moved right.
    const int32_t o = hero.swordLevel == 1 && hero.moveDir != DirLeft ? 0 : 8;
    if ((in.pressed & ActionAttack) != 0 && hero.attackTimer <= 0 && hero.hurtTimer == 0 &&
        hero.state != HeroClimbing) {
        hero.attackTimer = SwingFrames;
    }
    // A cast's countdown also passes through 20; the casting test keeps it from drawing the blade.
    if (hero.attackTimer == BladeLiveFrom && hero.casting == 0) {
        blade.active = 1;
        blade.facing = hero.facing;
        blade.shape = hero.swordLevel;
        PlaySound(SndSwing06h);
    }
    if (hero.attackTimer < BladeLiveTo && blade.active != 0) blade.active = 0;
    // Crouching lowers the blade by 8, the same amount TouchTest takes off the top of his box.
    blade.y = hero.y + (hero.state == HeroCrouching ? 11.0f : 3.0f);
    if (hero.attackTimer > 0) {
        blade.x = hero.facing == DirRight ? hero.x - static_cast<float>(o)
                                          : hero.x - SwordWidth + HeroWidth + static_cast<float>(o);
        hero.attackTimer -= 1;
        if (hero.attackTimer > 0) return;
    }
    // Reached when the timer has run out, when no attack is under way, and after HurtHero has
    // zeroed the timer, which is how a hit cancels a swing or cast.
    blade.active = 0;
    hero.casting = 0;
}

void UpdateShots(Body& hero, const InputState& in, GameState& g) {
    int32_t flying = 0;
    for (size_t k = 1; k < attackSlots.size(); ++k) flying += attackSlots[k].active;
    Body& lead = attackSlots[1]; // its facing steers the whole volley
    // A new cast waits until no shot is flying. The volley refills every shot slot and all of them
    // steer by lead.facing, so an earlier start would overwrite or turn shots still in the air.
    if ((in.pressed & ActionShoot) != 0 && hero.attackTimer <= 0 && hero.hurtTimer == 0 &&
        flying <= 0 && g.specialShots >= 1) {
        hero.attackTimer = CastFrames;
        hero.casting = 1;
        lead.facing = hero.facing;
    }
    // Comes eight frames after the button, since the timer falls from 48 to 40. The magic shot is
    // paid for here, so a cast broken off earlier costs nothing.
    if (hero.attackTimer == VolleyAt && hero.casting == 1) {
        PlaySound(SndGun23);
        g.specialShots -= 1;
        for (size_t k = 1; k < attackSlots.size(); ++k) {
            Body& shot = attackSlots[k];
            shot.active = 1;
            shot.shape = ShotShape;
            shot.x = lead.facing == DirLeft ? hero.x - 16.0f : hero.x + 16.0f;
            shot.y = hero.y + 3.0f;
            // Fans the volley out in steps of 0.5: slot 1 gets -1, slot 3 gets 0 and flies level,
            // slot 5 gets 1.
            shot.angle = -1.0f + 0.5f * static_cast<float>(k - 1);
        }
    }
    if (hero.attackTimer == 1 && hero.casting == 1) PlaySound(SndWeapon00);
    const float s = lead.facing == DirLeft ? -1.0f : 1.0f;
    for (size_t k = 1; k < attackSlots.size(); ++k) {
        Body& shot = attackSlots[k];
        if (shot.active <= 0) continue;
        shot.x += Cos(shot.angle) * ShotSpeed * s;
        shot.y += Sin(shot.angle) * ShotSpeed * s;
        // Only x is taken relative to the camera; y is compared with the screen's height directly.
        const float sx = shot.x - static_cast<float>(camera.camX);
        if (sx > 320.0f || sx < -48.0f || shot.y > 240.0f || shot.y < -48.0f) shot.active = 0;
    }
}

void ResolveHits(Body& hero, GameState& g) {
    if (hero.life <= 0) return;
    for (Body& e : enemies) {
        if (e.life <= 0 || e.kind < 0 || e.kind >= EnemyTypeCapacity) continue;
        const EnemyType& type = enemyTypes[static_cast<size_t>(e.kind)];
        if (type.hitClass == HitClass::None || e.noHarm != 0) continue;
        // TouchTest returns 1 only when the hero was really hurt, so picking up an item or
        // touching something while protected adds no stage damage.
        if (TouchTest(hero, e, type, heroShape, TouchHero) == 1) CountStageDamage(g);
        for (Body& attack : attackSlots) {
            if (attack.active > 0) TouchTest(e, attack, ShapeOf(attack), type, TouchAttack);
        }
    }
    for (Bolt& b : bolts) {
        if (b.life <= 0 || b.kind < 0 || b.kind >= BoltTypeCapacity) continue;
        if (TouchTest(hero, b, boltTypes[static_cast<size_t>(b.kind)], heroShape, TouchHero) == 1) {
            CountStageDamage(g);
        }
    }
    // Fixed objects share the enemies' type table but meet only the attacks; the hero's own touch
    // is not tested here.
    for (Body& f : fixedObjects) {
        if (f.life <= 0 || f.kind < 0 || f.kind >= EnemyTypeCapacity) continue;
        const EnemyType& type = enemyTypes[static_cast<size_t>(f.kind)];
        for (Body& attack : attackSlots) {
            if (attack.active <= 0 || ShapeOf(attack).hitClass == HitClass::None) continue;
            TouchTest(f, attack, ShapeOf(attack), type, TouchAttack);
        }
    }
}

namespace {

// What the contact does to the other body: a shot is spent on a living body, an item is taken.
void TouchOther(Body& obj, Body& other, const TypeRow& otherType, const TypeRow& objType) {
    if (otherType.hitClass == HitClass::Fragile) {
        if (objType.hitClass == HitClass::Living) {
            other.life = 0;
            DefeatEnemy(otherType, other);
        }
    } else if (otherType.hitClass == HitClass::Item) {
        other.life = 0;
        other.inUse = 0;
        CollectItem(otherType.dropKind, obj);
    }
}

// A guarding body: a raised guard stops a sword from the front; anything else defeats it.
void TouchGuarding(Body& obj, const Body& other, const TypeRow& otherType, const TypeRow& objType) {
    // Shots ignore the blink protection. A sword is held off while it lasts, so a blade that stays
    // live for several frames does not strike anew in each of them.
    if (obj.blink > 0 && otherType.hitClass != HitClass::Fragile) return;
    if (obj.guard == 1 && obj.dir != other.facing && otherType.hitClass == HitClass::Sword) {
        PlaySound(SndMetal27a);
        obj.blink = HitProtection;
        return;
    }
    // The attack's damage is not consulted: one unblocked hit takes all the life, however much was
    // left.
    obj.life = 0;
    DefeatEnemy(objType, obj);
}

// A living body hit by the hero's attack. Protection after a hit stops swords, never shots.
void AttackLiving(Body& obj, const TypeRow& otherType, const TypeRow& objType) {
    if (obj.blink > 0 && otherType.hitClass != HitClass::Fragile) return;
    if (otherType.hitClass != HitClass::Fragile) PlaySound(SndHitS06);
    obj.blink = HitProtection;
    obj.life -= otherType.damage;
    // Called after every hit, with the life already lowered; whether any life remains is not
    // tested here.
    DefeatEnemy(objType, obj);
}

// The hero touched by something that harms: 1 when he was hurt.
int HurtHero(Body& obj, const Body& other, const TypeRow& otherType) {
    // The first harmful touch sets safeTimer, so further bodies touching him in the same frame
    // return 0 and he loses life once.
    if (otherType.damage < 1 || obj.safeTimer > 0 || other.noHarm > 0) return 0;
    obj.facing = obj.x < other.x ? DirRight : DirLeft; // turns toward what hit him
    PlaySound(SndHitP00a);
    obj.life -= otherType.damage;
    obj.hurtTimer = HurtFrames;
    obj.safeTimer = SafeFrames;
    obj.attackTimer = 0;
    return 1;
}

} // namespace

int TouchTest(Body& obj, Body& other, const TypeRow& otherType, const TypeRow& objType, int mode) {
    const HitBox o = BoxOf(other, otherType);
    HitBox b = BoxOf(obj, objType);
    if (obj.state == HeroCrouching) b.top += 8; // his box is lower
    // The comparisons are strict, so boxes that merely share an edge do not touch: 10 to 20 and 20
    // to 30 are apart.
    if (!(o.left < b.right && b.left < o.right && o.top < b.bottom && b.top < o.bottom)) return 0;

    TouchOther(obj, other, otherType, objType);

    // What an earlier contact of the frame has brought down is hurt no more: one defeat, one
    // score, one drop and one explosion, however many attacks arrive together (a shot that
    // reaches it is still spent above).
    if (mode == TouchAttack && obj.life <= 0) return 0;

    // What it does to obj.
    switch (objType.hitClass) {
    case HitClass::Fragile:
        obj.life = 0;
        DefeatEnemy(objType, obj);
        return 0;
    case HitClass::Guarding: TouchGuarding(obj, other, otherType, objType); return 0;
    case HitClass::Living:
        if (mode == TouchAttack) {
            AttackLiving(obj, otherType, objType);
            return 0;
        }
        return HurtHero(obj, other, otherType);
    default: return 0;
    }
}

// An item's dropKind: what picking it up does.
enum : int32_t {
    ItemPotion = 1,    // 6 life
    ItemRoast = 2,     // full life
    ItemDoll = 3,      // an extra life
    ItemScroll = 4,    // a magic shot
    ItemLongSword = 5, // the longer blade
    ItemCharm = 6,     // three seconds of protection
};

void CollectItem(int32_t kind, Body& hero) {
    switch (kind) {
    case ItemPotion:
    case ItemRoast:
        if (hero.life >= FullLife) {
            PlaySound(SndCoin03);
            AddPoints(1000);
        } else {
            PlaySound(SndPower09);
            hero.life = kind == ItemPotion ? hero.life + 6 : FullLife;
            // Caps the potion: 12 life plus 6 would be 18 and becomes 16. At full life either food
            // gives points instead.
            if (hero.life > FullLife) hero.life = FullLife;
        }
        break;
    case ItemDoll:
        PlaySound(SndVoice012Low);
        // Lives stop at 9 here, and magic shots below stop at 5; a further item still plays its
        // sound but adds nothing.
        if (game.lives <= 8) game.lives += 1;
        break;
    case ItemScroll:
        PlaySound(SndWeapon00);
        if (game.specialShots <= 4) game.specialShots += 1;
        break;
    case ItemLongSword:
        PlaySound(SndVoice012Low);
        if (hero.swordLevel == 1) {
            AddPoints(1000);
        } else {
            hero.swordLevel = 1;
        }
        break;
    case ItemCharm:
        PlaySound(SndMetal27a);
        // Replaces whatever protection was left instead of adding to it.
        hero.safeTimer = 180;
        break;
    default: break;
    }
}
