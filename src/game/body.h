// The one body record (hero, attack slots, enemies, bolts, map and fixed objects) and the
// type row that describes a kind of body. Plain and trivially copyable, so the whole game
// state can be hashed, reset and snapshotted; bodies refer to each other by BodyRef.
#pragma once

#include <cstdint>
#include <type_traits>

// The pool a body reference points into; the numbers are the ones the state hash records.
enum class PoolId : uint8_t {
    None = 0,
    Hero = 1,
    Attacks = 2,
    Enemies = 3,
    Bolts = 4,
    MapObjects = 5,
    FixedObjects = 6,
    Outside = 255, // a body in no pool (a test's own): never found again
};

// One body named by pool and slot instead of by address: plain data, so a copy of the tables
// refers into itself wherever and however often it is restored (game/pools.h resolves it).
struct BodyRef {
    PoolId pool;
    uint8_t slot;
    friend bool operator==(BodyRef, BodyRef) = default;
};
constexpr BodyRef NoBody{};

struct Body {
    float x;
    float y;
    union {
        int32_t kind;
        int32_t shape; // hero's attack slots
    };
    union {
        int32_t life;
        int32_t active; // hero's attack slots
    };
    uint8_t inUse;
    union {
        int32_t dir;
        int32_t facing; // hero and attack slots
    };
    union {
        int32_t phase;
        int32_t state; // hero
    };
    union {
        int32_t guard;
        int32_t attackTimer; // hero
    };
    float vy;
    union {
        float param;
        float angle; // shots
    };
    int32_t animCounter;
    union {
        int32_t noHarm;
        int32_t hurtTimer; // hero
    };
    union {
        int32_t blink;
        int32_t safeTimer; // hero
    };
    int32_t frame;
    union {
        int32_t mapCol;
        int32_t moveDir; // hero
    };
    union {
        int32_t mapRow;
        int32_t swordLevel; // hero
    };
    union {
        int32_t age;
        int32_t casting; // hero
    };
    int32_t delay;
    int32_t aux;
    union {
        BodyRef owner;
        BodyRef platform; // hero: the map object he stands on
    };
    float dx;
    float dy;
    uint8_t fromMap;
};
static_assert(std::is_trivially_copyable_v<Body>);

// The `state` (an enemy's `phase`) that the map collision reads and writes for every body: on
// the ground, airborne, on a ladder, and free (it lands but never tests its footing).
constexpr int32_t BodyGrounded = 0, BodyAirborne = 2, BodyClimbing = 4, BodyFree = 5;

// A boss's move counter (`delay`) set to this means the move has ended (it hit something or an
// edge); the weapon it holds is put away then.
constexpr int32_t MoveEnded = 300;

using Enemy = Body;
using Bolt = Body;
using Player = Body;

// One row of data\tekidata.csv or data\boltdata.csv (and the hero's own rows).
struct TypeRow {
    const int* pictures; // the picture set's cell handles, or nullptr
    int32_t life;
    int32_t damage;
    int32_t width;
    int32_t height;
    int32_t hitWidth;
    int32_t hitHeight;
    int32_t drawOffsetX;
    int32_t drawOffsetY;
    int32_t tilesWide;
    int32_t tilesHigh;
    int32_t hitClass;
    int32_t pictureRow;
    int32_t behaviour;
    int32_t score;
    int32_t dropKind;
    int32_t explosionKind;
};
static_assert(std::is_trivially_copyable_v<TypeRow>);

// Ranges of the table columns that measure something (the loader holds a value outside at
// the nearest end): sizes, hit boxes and draw offsets within a few screens, tile spans
// within one screen, picture rows within the largest picture set (42 cells: a row beyond it
// addresses no cell of any set), life, damage and score within what the panel shows.
constexpr int32_t MaxTypeSize = 1024;
constexpr int32_t MaxTilesWide = 20;
constexpr int32_t MaxTilesHigh = 15;
constexpr int32_t MaxPictureRow = 41;
constexpr int32_t MaxTypeLife = 9999;
constexpr int32_t MaxTypeScore = 999999;

// The hitClass column: how a body meets the others (and the map).
namespace HitClass {
enum : int32_t {
    None = 0,     // touches nothing
    Fragile = 1,  // a shot: spent on what it hits
    Guarding = 2, // turns the sword aside while it faces it
    Living = 3,   // hurt by the hero's attacks
    Sword = 4,    // the hero's blade
    Item = 5,     // picked up
    Solid = 6,    // a block: stands on tile 143, walls the hero in
    Lift = 7,     // stood on from above, jumped through from below
};
} // namespace HitClass

using EnemyType = TypeRow;
using BoltType = TypeRow;

// Directions.
constexpr int32_t DirLeft = 1, DirRight = 2, DirUp = 3, DirDown = 4;
