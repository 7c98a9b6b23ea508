#include "effects/explosions.h"

std::array<Explosion, 50> explosions;
std::array<ExplosionPattern, 4> explosionPatterns;
std::array<int, 3> explosionPictures;
std::array<int, 26> portraitPictures;
int32_t portraitNo;
int32_t portraitTimer;

bool LoadEffects() {
    return true;
}
void SpawnExplosion(int32_t, float, float, Body*) {}
bool UpdateExplosions(GameState&, bool, float) {
    return false;
}
void RunCrumblingRow(GameState&) {}
void BreachFloor() {}
