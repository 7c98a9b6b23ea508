// What a defeat does: slot, explosion, score, drop, and the end of a boss fight.
#pragma once

#include "game/body.h"

void DefeatEnemy(const TypeRow& row, Body& body);
