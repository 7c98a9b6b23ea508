#include "world/camera.h"

Camera camera;

void DrawWorld(const Body&, uint32_t, float) {}
