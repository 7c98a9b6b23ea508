// The game's actions as bits, and the input record: the key masks and this frame's actions.
#pragma once

#include <cstdint>

// PadBits: the game's actions.
constexpr int32_t ActionLeft = 0x01;
constexpr int32_t ActionRight = 0x02;
constexpr int32_t ActionUp = 0x04;
constexpr int32_t ActionDown = 0x08;
constexpr int32_t ActionAttack = 0x10;
constexpr int32_t ActionJump = 0x20;
constexpr int32_t ActionShoot = 0x40;
constexpr int32_t ActionPause = 0x80;

struct InputState {
    int32_t keyUp;
    int32_t keyDown;
    int32_t keyLeft;
    int32_t keyRight;
    int32_t keyJump;
    int32_t keyAttack;
    int32_t keyShoot;
    int32_t keyPause;
    int32_t held;
    int32_t previous;
    int32_t pressed;
    // The actions the last Play frame recorded (held, without Pause): what newly pressed means
    // in play.
    int32_t lastRecorded;
};

extern InputState input;
