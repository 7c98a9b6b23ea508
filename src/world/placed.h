// Drawing of enemies, map objects and fixed objects.
#pragma once

// frozen: a scene that stops the stage (pause, lost life, area change). It shows every enemy,
// blinking or not, and changes nothing: no hit protection runs down, no fixed object that
// has left the view is taken off.
void DrawFixedObjects(float shake, bool frozen);
void DrawMapObjects(float shake);
void DrawEnemies(float shake, bool frozen);
