#include "shell/input.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/kit.h"
#include "shell/files.h"
#include "shell/replay.h"

namespace {

constexpr const char* KeyConfigPath = "save\\keycon.dat";
constexpr int LineSize = 100;
constexpr int KeyCount = 8;

// The file's order: Up, Down, Left, Right, Attack, Jump, Shoot, Pause.
constexpr std::array<int32_t InputState::*, KeyCount> keyFields = {
    &InputState::keyUp,     &InputState::keyDown, &InputState::keyLeft,  &InputState::keyRight,
    &InputState::keyAttack, &InputState::keyJump, &InputState::keyShoot, &InputState::keyPause,
};
constexpr std::array<int32_t, KeyCount> defaultKeys = {8, 1, 2, 4, 16, 32, 64, 128};

constexpr std::array<const char*, KeyCount> prompts = {
    "Press the Key to use for UP",     "Press the Key to use for DOWN",
    "Press the Key to use for LEFT",   "Press the Key to use for RIGHT",
    "Press the Key to use for ATTACK", "Press the Key to use for JUMP",
    "Press the Key to use for SHOOT",  "Press the Key to use for PAUSE",
};

// The configured Pause keys, and a joypad's Start button whatever the configuration.
int32_t PausePadBits() {
    return input.keyPause | PadStart;
}

int32_t HeldFromPad(int32_t raw) {
    int32_t held = 0;
    if (raw & input.keyUp) held |= ActionUp;
    if (raw & input.keyDown) held |= ActionDown;
    if (raw & input.keyLeft) held |= ActionLeft;
    if (raw & input.keyRight) held |= ActionRight;
    if (raw & input.keyAttack) held |= ActionAttack;
    if (raw & input.keyJump) held |= ActionJump;
    if (raw & input.keyShoot) held |= ActionShoot;
    if (raw & PausePadBits()) held |= ActionPause;
    return held;
}

void UpdatePressed(int32_t held) {
    input.held = held;
    input.pressed = held & ~input.previous;
    input.previous = held;
}

// Eight lines, one mask each. Lines end in CR LF, as a text-mode write on Windows
// leaves them: the line reader takes only CR LF as a line end. A missing save folder
// means nothing is written and the masks stay in memory only.
void WriteKeyConfig() {
    char text[KeyCount * 14]; // "-2147483648\r\n" at most, and the final NUL
    int length = 0;
    for (int32_t InputState::*field : keyFields) {
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%d\r\n",
                                input.*field);
    }
    WriteFileSafely(KeyConfigPath, text, static_cast<size_t>(length));
}

// Every bit a key or joypad button can set: the keyboard's 14, joypad buttons 1..24 (sharing
// the keyboard's button bits) and the Start button.
constexpr int32_t ProducibleBits = 0x0fffffff | PadStart;

constexpr std::array<const char*, KeyCount> actionNames = {
    "UP", "DOWN", "LEFT", "RIGHT", "ATTACK", "JUMP", "SHOOT", "PAUSE",
};

// An action no key can reach would leave the game unplayable (eight zeros sit on the title for
// ever): such actions go back to their default keys, and the player is told which.
bool ResetKeyless(std::array<int32_t, KeyCount>& values) {
    char names[80] = "";
    for (int i = 0; i < KeyCount; ++i) {
        const auto k = static_cast<size_t>(i);
        if ((values[k] & ProducibleBits) != 0) continue;
        values[k] = defaultKeys[k];
        std::snprintf(names + std::strlen(names), sizeof names - std::strlen(names), "%s%s",
                      names[0] != '\0' ? ", " : "", actionNames[k]);
    }
    if (names[0] == '\0') return false;
    char native[1024];
    NativePath(KeyConfigPath, native, sizeof native);
    char text[1200];
    std::snprintf(text, sizeof text,
                  "grandulo: %s gave no key to %s; the keys were reset to the defaults for them",
                  native, names);
    ShowNotice(text);
    return true;
}

} // namespace

void MapInput() {
    UpdatePressed(HeldFromPad(ReadPad()));
}

void CaptureInput(uint8_t playback, uint32_t frameIndex) {
    int32_t raw = ReadPad();
    int32_t held;
    if (playback == 0) {
        held = HeldFromPad(raw);
    } else {
        // Past the end of the buffer the recording has nothing more to say.
        held = frameIndex < ReplayCapacity ? ReplayBuffer[frameIndex] : 0;
        if (raw & PausePadBits()) held |= ActionPause;
    }
    // Newly pressed in play depends only on what a replay records: the actions of the last
    // Play frame. The menus read between Play frames are not recorded, and a playback does
    // not see them. The live Pause key alone compares with the last reading of any scene (it
    // answers the pause menu, on the first frame of a play too); that first frame takes no
    // action as newly pressed.
    const int32_t actions = held & ~ActionPause;
    const int32_t newActions = frameIndex == 0 ? 0 : actions & ~input.lastRecorded;
    const int32_t pressed = newActions | (held & ~input.previous & ActionPause);
    input.held = held;
    input.pressed = pressed;
    input.previous = held;
    input.lastRecorded = actions;
}

void ReadKeyConfig() {
    std::array<int32_t, KeyCount> values{};
    int file = OpenPlayerFile(KeyConfigPath, "the default keys are used");
    bool complete = file != 0;
    char line[LineSize];
    for (int i = 0; complete && i < KeyCount; ++i) {
        if (ReadTextLine(line, LineSize, file) == -1) {
            complete = false;
        } else {
            values[static_cast<size_t>(i)] = LeadingInt(line);
        }
    }
    if (file != 0) CloseDataFile(file);
    if (!complete) values = defaultKeys;
    const bool reset = complete && ResetKeyless(values);
    for (int i = 0; i < KeyCount; ++i)
        input.*keyFields[static_cast<size_t>(i)] = values[static_cast<size_t>(i)];
    if (!complete || reset) WriteKeyConfig();
}

int KeyConfigStep(int step) {
    uint32_t colour = MakeColor(255, 0, 255);
    SetTextSize(12);
    SetTextWeight(6);
    // In this scene the three fields hold raw pad bits.
    int32_t raw = ReadPad();
    input.pressed = raw & ~input.previous;
    input.held = raw;
    input.previous = raw;

    if (step >= 0 && step < KeyCount) {
        const char* prompt = prompts[static_cast<size_t>(step)];
        int width = TextWidth(prompt, static_cast<int>(std::strlen(prompt)));
        DrawText(160 - width / 2, 120, prompt, colour);
        if (input.pressed == 0) return 0;
        input.*keyFields[static_cast<size_t>(step)] = input.pressed;
        return 1;
    }
    if (step == KeyCount) {
        WriteKeyConfig();
        return 2;
    }
    return 0;
}
