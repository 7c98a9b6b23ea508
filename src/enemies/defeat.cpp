/*
 * DefeatEnemy has an empty body, so calling it changes nothing.
 */
#include "enemies/defeat.h"

void DefeatEnemy(const TypeRow&, Body&) {}
