#include "player/player.h"

void DrawPlayer(const Body&, float, bool) {}
void DrawPlayerAttacks(const Body&, float) {}
