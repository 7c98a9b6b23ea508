// Drawing of enemies, map objects and fixed objects.
#pragma once

void DrawFixedObjects(float shake);
void DrawMapObjects(float shake);
void DrawEnemies(float shake, bool noBlink);
