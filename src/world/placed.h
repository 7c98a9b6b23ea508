// Drawing of enemies, map objects and fixed objects.
#pragma once

void DrawFixedObjects(float shake);
void DrawMapObjects(float shake);
void DrawEnemies(float shake, bool noBlink);

// Cells in the enemy picture set whose handles start at `pictures`; 0 for none or unknown.
int PictureSetCells(const int* pictures);
