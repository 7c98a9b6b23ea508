// A small world for the combat tests: an empty map, hand-made bolt and enemy rows, silent
// stand-in sound effects whose playback can be observed, and a clean slate per test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "effects/bolts.h"
#include "effects/explosions.h"
#include "enemies/spawn.h"
#include "enemies/types.h"
#include "game/assets.h"
#include "game/game_state.h"
#include "game/pools.h"
#include "platform/kit.h"
#include "player/player.h"
#include "shell/state_hash.h"
#include "support.h"
#include "world/camera.h"
#include "world/map.h"

namespace combat {

namespace fs = std::filesystem;

constexpr int32_t SolidTile = 100;

using testsupport::WriteSilentWav;

// Base fixture: fresh game state, a working folder under /tmp, a 64-column empty map, the
// type tables saved and emptied, and every sound effect a long silent WAV (the clock does not
// move in these tests, so a started effect keeps sounding and can be counted).
class World : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetKitForTests();
        ResetAllGameState();
        folder_.emplace("combat");
        ASSERT_FALSE(folder_->Path().empty());
        savedEnemyTypes_ = enemyTypes;
        savedBoltTypes_ = boltTypes;
        savedHero_ = heroShape;
        savedShapes_ = attackShapes;
        savedPatterns_ = explosionPatterns;
        enemyTypes.fill(TypeRow{});
        boltTypes.fill(TypeRow{});
        heroShape = TypeRow{};
        heroShape.width = 16;
        heroShape.height = 32;
        heroShape.hitWidth = 16;
        heroShape.hitHeight = 32;
        heroShape.tilesWide = 1;
        heroShape.tilesHigh = 2;
        heroShape.hitClass = 3;
        SetAttackShapes();
        testsupport::EmptyMap(64);
        WriteSilentWav("fx.wav", 10000);
        for (int& handle : soundEffect) handle = LoadSound("fx.wav", 3);
        player.x = 1000.0f; // out of everybody's way unless a test puts him somewhere
        player.y = 0.0f;
        player.life = 16;
        player.facing = DirRight;
        camera.camX = 0;
        camera.camY = 0;
    }
    void TearDown() override {
        enemyTypes = savedEnemyTypes_;
        boltTypes = savedBoltTypes_;
        heroShape = savedHero_;
        attackShapes = savedShapes_;
        explosionPatterns = savedPatterns_;
        ResetAllGameState();
        ResetKitForTests();
        folder_.reset();
    }

    // The three rows LoadHeroPictures gives the sword, the long sword and the shot.
    static void SetAttackShapes() {
        attackShapes.fill(TypeRow{});
        const int32_t hitWidths[3] = {40, 56, 8};
        for (int i = 0; i < 3; ++i) {
            TypeRow& r = attackShapes[static_cast<size_t>(i)];
            r.damage = i < 2 ? 3 : 2;
            r.width = i < 2 ? 56 : 16;
            r.height = i < 2 ? 16 : 32;
            r.hitWidth = hitWidths[i];
            r.hitHeight = 8;
            r.tilesWide = 1;
            r.tilesHigh = 1;
            r.hitClass = i < 2 ? 4 : 1;
        }
    }

    static void FillTiles(int row, int c0, int c1, int32_t id) {
        for (int c = c0; c <= c1; ++c) tileMap.tiles[row][c] = id;
    }

    // A bolt row of the given behaviour, 16x16, one tile.
    static TypeRow& BoltRow(int32_t kind, int32_t behaviour, int32_t width = 16,
                            int32_t height = 16) {
        TypeRow& r = boltTypes[static_cast<size_t>(kind)];
        r = TypeRow{};
        r.behaviour = behaviour;
        r.life = 1;
        r.width = width;
        r.height = height;
        r.hitWidth = width;
        r.hitHeight = height;
        r.tilesWide = width / 16 > 0 ? width / 16 : 1;
        r.tilesHigh = height / 16 > 0 ? height / 16 : 1;
        return r;
    }
    static TypeRow& EnemyRow(int32_t kind, int32_t hitClass, int32_t life = 3) {
        TypeRow& r = enemyTypes[static_cast<size_t>(kind)];
        r = TypeRow{};
        r.life = life;
        r.damage = 2;
        r.width = 16;
        r.height = 16;
        r.hitWidth = 16;
        r.hitHeight = 16;
        r.tilesWide = 1;
        r.tilesHigh = 1;
        r.hitClass = hitClass;
        return r;
    }
    // Puts an enemy of `kind` into `slot`.
    static Body& PlaceEnemy(int slot, int32_t kind, float x, float y, int32_t dir = DirLeft) {
        Body& e = enemies[static_cast<size_t>(slot)];
        e = Body{};
        e.kind = kind;
        e.life = enemyTypes[static_cast<size_t>(kind)].life;
        e.inUse = 1;
        e.x = x;
        e.y = y;
        e.dir = dir;
        return e;
    }

    // Runs `f` and tells how many times sound effect `slot` was started (up to its three
    // playback buffers).
    template <typename F> static int Starts(int slot, F f) {
        for (int handle : soundEffect) StopSound(handle);
        f();
        return SoundVoicesPlaying(soundEffect[static_cast<size_t>(slot)]);
    }

    const fs::path& Folder() const { return folder_->Path(); }

  private:
    std::optional<testsupport::TempFolder> folder_;
    std::array<TypeRow, EnemyTypeCapacity> savedEnemyTypes_{};
    std::array<TypeRow, BoltTypeCapacity> savedBoltTypes_{};
    TypeRow savedHero_{};
    std::array<TypeRow, 3> savedShapes_{};
    std::array<ExplosionPattern, 4> savedPatterns_{};
};

} // namespace combat
