// A copy of every mutable game table, for tools that search by trying inputs and going back.
#pragma once

#include "shell/world_record.h"

// The tables of the world record, except the replay buffer (a search writes its bytes). Plain
// data: bodies refer to each other by pool and slot, so a copy can be restored anywhere and
// any number of times.
struct GameSnapshot {
    world_record::Store tables;
};

void SaveGameSnapshot(GameSnapshot& s);
void RestoreGameSnapshot(const GameSnapshot& s);
