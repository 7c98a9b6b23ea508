#include "player/player.h"

Body player;
TypeRow heroShape;
std::array<int, 18> heroPictures;
std::array<int, 3> swordPictures;
std::array<int, 1> shotPicture;

int LoadHeroPictures() {
    return 1;
}
void PlayerReset(Body&) {}
void PlacePlayerAtStart(const GameState&) {}
void UpdatePlayer(Body&, const InputState&) {}
int CollideWithPlatforms(Body&, float&, float&, bool) {
    return 0;
}
void SettlePlayer(int, Body&, int) {}
int CheckAreaExit(const GameState&, const Body&, const InputState&) {
    return 0;
}
