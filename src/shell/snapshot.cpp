/*
 * Copies the game's global tables into a snapshot owned by the caller, and back again. The two
 * functions mirror each other: a table missing from either would carry changes from one try into
 * the next. The random generator is included, so the same inputs after a restore give the same
 * play.
 */
#include "shell/snapshot.h"

#include <cstring>

#include "enemies/spawn.h"
#include "game/pools.h"
#include "shell/menus.h"
#include "shell/scenes.h"
#include "world/collision.h"

void SaveGameSnapshot(GameSnapshot& s) {
    s.game = game;
    s.scene = Scene;
    s.score = score;
    s.hiScore = hiScore;
    s.shakeTimer = shakeTimer;
    s.fadeLevel = fadeLevel;
    s.input = input;
    s.player = player;
    s.attackSlots = attackSlots;
    s.enemies = enemies;
    s.bolts = bolts;
    s.mapObjects = mapObjects;
    s.fixedObjects = fixedObjects;
    s.explosions = explosions;
    std::memcpy(&s.tileMap, &tileMap, sizeof tileMap);
    s.camera = camera;
    s.lastSpawnColumn = lastSpawnColumn;
    s.conveyorDrift = conveyorDrift;
    s.portraitNo = portraitNo;
    s.portraitTimer = portraitTimer;
    s.lifeGaugeDelay = lifeGaugeDelay;
    s.shownBossGauge = shownBossGauge;
    s.bossGaugeDelay = bossGaugeDelay;
    s.shakeOffset = shakeOffset;
    SaveRandom(s.random);
}

void RestoreGameSnapshot(const GameSnapshot& s) {
    // This brings replayFrame back too, so Play records its next inputs over those of the
    // abandoned try.
    game = s.game;
    Scene = s.scene;
    score = s.score;
    hiScore = s.hiScore;
    shakeTimer = s.shakeTimer;
    fadeLevel = s.fadeLevel;
    input = s.input;
    // Pointers inside a copied body still aim at the live pools, so a snapshot is of use only in
    // the process that took it.
    player = s.player;
    attackSlots = s.attackSlots;
    enemies = s.enemies;
    bolts = s.bolts;
    mapObjects = s.mapObjects;
    fixedObjects = s.fixedObjects;
    explosions = s.explosions;
    std::memcpy(&tileMap, &s.tileMap, sizeof tileMap);
    camera = s.camera;
    lastSpawnColumn = s.lastSpawnColumn;
    conveyorDrift = s.conveyorDrift;
    portraitNo = s.portraitNo;
    portraitTimer = s.portraitTimer;
    lifeGaugeDelay = s.lifeGaugeDelay;
    shownBossGauge = s.shownBossGauge;
    bossGaugeDelay = s.bossGaugeDelay;
    shakeOffset = s.shakeOffset;
    RestoreRandom(s.random);
}
