// Map objects taken from their markers, and the drawing of enemies, map objects and fixed
// objects.
#pragma once

#include <cstdint>

// A map object of `type` at the marker's cell (the marker is cleared): slot 1..49, or NoSlot
// when the pool is full.
int32_t SpawnMapObject(int32_t row, int32_t col, int32_t type);

// frozen: a scene that stops the stage (pause, lost life, area change). It shows every enemy,
// blinking or not, and changes nothing: no hit protection runs down, no fixed object that
// has left the view is taken off.
void DrawFixedObjects(float shake, bool frozen);
void DrawMapObjects(float shake);
void DrawEnemies(float shake, bool frozen);
