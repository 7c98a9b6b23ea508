// The view onto the stage and the drawing of background and tiles.
#pragma once

#include <cstdint>

#include "world/body.h"

struct Camera {
    int32_t camX;
    int32_t camY;
};

extern Camera camera;

void DrawWorld(const Body& hero, uint32_t clock, float shake);
