// The view onto the stage and the drawing of background and tiles.
#pragma once

#include <cstdint>

#include "game/body.h"

struct Camera {
    int32_t camX;
    int32_t camY;
};

extern Camera camera;

void DrawWorld(const Body& hero, uint32_t clock, float shake);
// Redraws the solid ground that a body's feet are sunk into over the body, so that it rises out
// of the floor (the golem's opening) or burrows into it (the wyrm) instead of standing in front
// of it. Drawing only: the body stays where it is.
void DrawGroundInFront(float x, float y, int width, int height, float shake);
