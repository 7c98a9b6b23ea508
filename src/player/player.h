// The hero: movement, attacks and contacts, drawing.
#pragma once

#include <array>
#include <cstdint>

#include "game/body.h"
#include "game/pools.h"

struct GameState;
enum class ExitKind : int32_t;
struct InputState;

extern std::array<int, 18> heroPictures;
extern std::array<int, 3> swordPictures;
extern std::array<int, 1> shotPicture;

extern std::array<TypeRow, 3> attackShapes;

// Movement (and the hero's own drawing).
int LoadHeroPictures();
void PlayerReset(Body& hero);
// The hero standing still, facing right, with no attack, hurt or safe time running and on no
// lift (his life and place are kept).
void ResetHeroMotion(Body& hero);
void PlacePlayerAtStart(const GameState& g);
void UpdatePlayer(Body& hero, const InputState& in);
// Whether the tiles under the hero react to his footing in this move (drop blocks fall,
// crumbling floors count): once a frame, in the move by his own input, not in the carry of
// what he stands on before it.
enum class Footing { Reacts, Still };
// His move (dx, dy) against the map, then his footing: the tiles under him react (with
// Footing::Reacts), spikes hurt him, a belt sets conveyorDrift, and nothing under him starts
// his fall. Returns the map flags (world/collision.h).
int HeroMeetsMap(float& dx, float& dy, const TypeRow& row, Body& hero, Footing footing);
int CollideWithPlatforms(Body& hero, float& dx, float& dy, bool carry);
void SettlePlayer(int mapFlags, Body& hero, int platformFlags);
ExitKind CheckAreaExit(const GameState& g, const Body& hero, const InputState& in);
void DrawPlayer(const Body& hero, float shake, bool noBlink);
void DrawPlayerAttacks(const Body& hero, float shake);

// Attacks and contacts.
void UpdateSword(Body& hero, const InputState& in);
void UpdateShots(Body& hero, const InputState& in, GameState& g);
void ResolveHits(Body& hero, GameState& g);
constexpr int TouchHero = 1, TouchAttack = 0;
int TouchTest(Body& obj, Body& other, const TypeRow& otherType, const TypeRow& objType, int mode);
void CollectItem(int32_t kind, Body& hero);
