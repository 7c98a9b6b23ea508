/*
 * Copies the stored tables of the world record out and back, each through its Save or Restore
 * overload.
 */
#include "shell/snapshot.h"

void SaveGameSnapshot(GameSnapshot& s) {
    world_record::ForEachStored(s.tables, [](auto table, auto& stored) { Save(table, stored); });
}

void RestoreGameSnapshot(const GameSnapshot& s) {
    world_record::ForEachStored(s.tables,
                                [](auto table, const auto& stored) { Restore(table, stored); });
}
