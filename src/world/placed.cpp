#include "world/placed.h"

void DrawFixedObjects(float) {}
void DrawMapObjects(float) {}
void DrawEnemies(float, bool) {}
