// Fliers and edge crawlers: no gravity; only the crawlers meet the map.
#include <cstdint>

#include "enemies/ordinary.h"
#include "enemies/steps.h"
#include "game/assets.h"
#include "world/collision.h"

namespace {

constexpr int32_t VolleyShot = 26;
constexpr float WaveAccel = 0.2f;

void Volley(float cx, float cy, const int32_t (&dirs)[4], const float (&angles)[4]) {
    PlaySound(SndGun14a);
    for (int i = 0; i < 4; ++i) FireStep(VolleyShot, cx, cy, dirs[i], angles[i]);
}

// Around the surface being followed: left -> down -> right -> up -> left.
int32_t TurnCorner(int32_t dir) {
    switch (dir) {
    case DirLeft: return DirDown;
    case DirRight: return DirUp;
    case DirUp: return DirLeft;
    case DirDown: return DirRight;
    default: return dir;
    }
}

// Creeps 2 pixels along the surface; turns at walls and, every 16 pixels of travel, when
// the tile just beyond its trailing corner has ended.
void Crawl(const EnemyType& row, Enemy& e) {
    if (e.age <= 0) {
        e.dir = DirLeft;
        e.phase = BodyFree;
        e.age = 1;
    }
    float dx = 0.0f;
    float dy = 0.0f;
    switch (e.dir) {
    case DirLeft: dx = -2.0f; break;
    case DirRight: dx = 2.0f; break;
    case DirUp: dy = -2.0f; break;
    case DirDown: dy = 2.0f; break;
    default: break;
    }
    const int flags = CollideWithMap(dx, dy, row, e);
    e.x += dx;
    e.y += dy;
    if (flags != 0) {
        e.dir = TurnCorner(e.dir);
        return;
    }
    e.param += 2.0f;
    const float w = static_cast<float>(row.width);
    const float h = static_cast<float>(row.height);
    float px = e.x;
    float py = e.y;
    switch (e.dir) {
    case DirLeft:
        px = e.x + w - 1.0f;
        py = e.y + h;
        break;
    case DirRight:
        px = e.x;
        py = e.y - 1.0f;
        break;
    case DirUp:
        px = e.x - 1.0f;
        py = e.y + h - 1.0f;
        break;
    case DirDown:
        px = e.x + w;
        py = e.y;
        break;
    default: break;
    }
    if (e.param >= 16.0f) {
        e.param = 0.0f;
        const float tx = static_cast<float>(static_cast<int32_t>(px));
        const float ty = static_cast<float>(static_cast<int32_t>(py));
        if (TileClassAt(ty, tx) == TileClass::Empty) e.dir = TurnCorner(e.dir);
    }
}

} // namespace

void WaveFlyer(const EnemyType&, Enemy& e) {
    // Its phase: rising, then sinking (it never meets the map).
    constexpr int32_t Rising = 0, Sinking = 2;
    if (e.phase == Rising) {
        e.vy -= WaveAccel;
        if (e.vy <= -4.0f) e.phase = Sinking;
    } else {
        e.vy += WaveAccel;
        if (e.vy >= 4.0f) e.phase = Rising;
    }
    e.x += StepAny(e, 1.0f);
    e.y += e.vy;
}

void VolleyFlyer(const EnemyType&, Enemy& e) {
    e.x += StepX(e, 2.0f);
    const float cx = static_cast<float>(static_cast<int32_t>(e.x + 16.0f));
    const float cy = static_cast<float>(static_cast<int32_t>(e.y + 16.0f));
    if (e.age == 30)
        Volley(cx, cy, {DirRight, DirRight, DirLeft, DirLeft}, {0.78f, 5.49f, 0.78f, 5.49f});
    if (e.age >= 80) {
        Volley(cx, cy, {DirRight, DirRight, DirRight, DirLeft}, {0.0f, 1.57f, 4.71f, 0.0f});
        e.age = 0;
    } else {
        e.age += 1;
    }
}

void EdgeCrawler(const EnemyType& row, Enemy& e) {
    Crawl(row, e);
}

// The coarse crawler tests the same corner point as EdgeCrawler. Scaling the probe down by
// 16 before the tile lookup would test a tile near the map's top-left corner instead of the
// one beside the crawler, so it would turn (or not) at random places and leave its block.
void EdgeCrawlerCoarse(const EnemyType& row, Enemy& e) {
    Crawl(row, e);
}
