// A stage map (data/map1-1.csv) through the map loader, then the hero walked across it the
// way the play scene looks at a map: the camera placed from him, the spawner reading the
// object layer, the world and everything spawned drawn, the area exit tested.
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "fuzz_support.h"
#include "game/actions.h"
#include "player/player.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/map.h"
#include "world/placed.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string enemies = fuzz::SourceFile("data/tekidata.csv");
    const std::string bolts = fuzz::SourceFile("data/boltdata.csv");
    fuzz::EnterScratchFolder("map");
    fuzz::WriteFile("data/tekidata.csv", enemies);
    fuzz::WriteFile("data/boltdata.csv", bolts);
    fuzz::Require(LoadTypeTables(), "shipped tables do not load");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetAllGameState();
    fuzz::WriteFile("data/map1-1.csv", data, size);
    game.stage = 1;
    game.area = 1;
    const int width = LoadStageMap(game);
    // Before its first line the width is what it was (0 here); after it, 1..1024.
    fuzz::Require(tileMap.width >= 0 && tileMap.width <= MapColumns, "map width out of range");
    fuzz::Require(width == 0 || width == tileMap.width, "loader reports another width");
    ClearAllPools();
    PlayerReset(player);
    PlacePlayerAtStart(game);
    // Across the whole map and back, a tile a step, with the hero's probes at every place.
    const int steps = tileMap.width + 20;
    for (int i = 0; i < 2 * steps; ++i) {
        const int column = i < steps ? i : 2 * steps - 1 - i;
        player.x = static_cast<float>(column * TileSize);
        player.moveDir = i < steps ? DirRight : DirLeft;
        DrawWorld(player, static_cast<uint32_t>(i), 0.0f); // places the camera
        SpawnFromMap(game, player);
        if (i % 8 == 0) { // a screen shows 20 columns: every eighth step draws them all
            DrawFixedObjects(0.0f, false);
            DrawMapObjects(0.0f);
            DrawEnemies(0.0f, false);
        }
        float dx = 2.0f, dy = 3.0f;
        HeroMeetsMap(dx, dy, heroShape, player, Footing::Reacts);
        CheckAreaExit(game, player, input);
    }
    return 0;
}
