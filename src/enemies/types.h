// Loading of the type tables (tekidata.csv, boltdata.csv) with their picture sets.
#pragma once

#include "game/pools.h"

// Loads both picture sets, then both tables into enemyTypes and boltTypes; false (after the
// table's message, when it has one) when a table is missing or broken.
bool LoadTypeTables();
