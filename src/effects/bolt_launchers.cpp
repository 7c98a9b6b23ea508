// Bolts that obey their owner (a boss): held weapons, volley launchers, the grid follower.
// Every one of them is spawned with an owner; one without is simply removed.
#include <climits>

#include "effects/bolt_behaviours.h"
#include "effects/bolts.h"
#include "game/assets.h"
#include "game/pools.h"
#include "world/float_math.h"

using namespace boltrules;

namespace {

struct VolleyRule {
    int32_t trigger;   // the owner's age that arms the launcher
    int32_t wait;      // frames of delay before the first shot
    int32_t every;     // fires when age mod every is 0
    int32_t lastAge;   // ... and age is at most this
    int32_t kindFired; // bolt kind of the volley
    float speed;       // param of the bolt fired
    bool aimed;        // param is the angle to the hero instead
    int32_t endAge;    // removed from this age on
};

constexpr VolleyRule VolleyA = {2, 20, 20, 70, 22, 4.0f, false, 90};
constexpr VolleyRule VolleyB = {1, 40, 40, INT32_MAX, 22, 4.0f, false, 160};
constexpr VolleyRule VolleyC = {1, 60, 40, INT32_MAX, 22, 4.0f, false, 140};
constexpr VolleyRule AimedVolley = {1, 40, 10, INT32_MAX, 23, 0.0f, true, 170};

void RunLauncher(const VolleyRule& rule, Bolt& b) {
    const Body* owner = BodyAt(b.owner);
    if (owner == nullptr) {
        Remove(b);
        return;
    }
    if (owner->age == rule.trigger && b.delay < 1) b.delay = 1;
    if (b.delay >= rule.wait) {
        if (b.age % rule.every == 0 && b.age <= rule.lastAge) {
            PlaySound(SndPi79);
            const float param = rule.aimed ? Atan2(player.y - b.y, player.x - b.x) : rule.speed;
            SpawnBolt(rule.kindFired, static_cast<int32_t>(b.x), static_cast<int32_t>(b.y), b.dir,
                      param, nullptr);
        }
        b.age += 1;
    } else if (b.delay >= 1) {
        b.delay += 1;
    }
    if (b.age >= rule.endAge) Remove(b);
}

} // namespace

void HeldWeapon(const BoltType&, Bolt& b) {
    const Body* owner = BodyAt(b.owner);
    if (owner == nullptr) {
        Remove(b);
        return;
    }
    // The boss puts its weapon away once its move has ended.
    if (owner->delay >= MoveEnded) Remove(b);
    switch (owner->frame) {
    case 0:
        b.frame = Toggle(0, b.age, 5);
        if (owner->dir == DirLeft) {
            b.dir = DirLeft;
            b.x = owner->x - 32.0f;
        } else {
            b.dir = DirRight;
            b.x = owner->x + 16.0f;
        }
        b.y = owner->y - 6.0f;
        break;
    case 1:
        b.frame = Toggle(2, b.age, 5);
        b.y = owner->y - 32.0f;
        b.x = owner->dir == DirLeft ? owner->x - 10.0f : owner->x - 2.0f;
        break;
    case 2:
        b.frame = Toggle(4, b.age, 5);
        b.y = owner->y + 32.0f;
        b.x = owner->dir == DirLeft ? owner->x - 10.0f : owner->x - 2.0f;
        break;
    default: break;
    }
    b.age += 1;
}

void VolleyLauncherA(const BoltType&, Bolt& b) {
    RunLauncher(VolleyA, b);
}
void VolleyLauncherB(const BoltType&, Bolt& b) {
    RunLauncher(VolleyB, b);
}
void VolleyLauncherC(const BoltType&, Bolt& b) {
    RunLauncher(VolleyC, b);
}
void AimedVolleyLauncher(const BoltType&, Bolt& b) {
    RunLauncher(AimedVolley, b);
}

void GridFollower(const BoltType&, Bolt& b) {
    const Body* owner = BodyAt(b.owner);
    if (owner == nullptr) {
        Remove(b);
        return;
    }
    if (owner->delay >= MoveEnded) Remove(b);
    const int32_t t = static_cast<int32_t>(owner->x - 16.0f);
    b.x = static_cast<float>((t / 16) * 16 - 16);
}
