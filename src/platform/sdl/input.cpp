// Keyboard and joypad 1 as the pad bit set.
#include "platform/kit_internal.h"
#include "platform/sdl/sdl_internal.h"

#include <array>

namespace kit {
namespace {

// Stick travel (of 32767) before it counts as a direction.
constexpr int StickDeadZone = 16000;
// Trigger travel (of 32767) before it counts as a button press.
constexpr int TriggerThreshold = 16000;

struct KeyBit {
    SDL_Scancode key;
    int32_t bit;
};

constexpr std::array<KeyBit, 18> keyBits = {{
    {SDL_SCANCODE_DOWN, PadDown},
    {SDL_SCANCODE_KP_2, PadDown},
    {SDL_SCANCODE_LEFT, PadLeft},
    {SDL_SCANCODE_KP_4, PadLeft},
    {SDL_SCANCODE_RIGHT, PadRight},
    {SDL_SCANCODE_KP_6, PadRight},
    {SDL_SCANCODE_UP, PadUp},
    {SDL_SCANCODE_KP_8, PadUp},
    {SDL_SCANCODE_Z, PadButton1 << 0},
    {SDL_SCANCODE_X, PadButton1 << 1},
    {SDL_SCANCODE_C, PadButton1 << 2},
    {SDL_SCANCODE_A, PadButton1 << 3},
    {SDL_SCANCODE_S, PadButton1 << 4},
    {SDL_SCANCODE_D, PadButton1 << 5},
    {SDL_SCANCODE_Q, PadButton1 << 6},
    {SDL_SCANCODE_W, PadButton1 << 7},
    {SDL_SCANCODE_ESCAPE, PadButton1 << 8},
    {SDL_SCANCODE_SPACE, PadButton1 << 9},
}};

// Controller buttons in the order of pad buttons 1, 2, 3, ...; the two triggers follow them.
constexpr std::array<SDL_GameControllerButton, 17> controllerButtons = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};
constexpr int TriggerButton = 12; // LT is button 12, RT button 13
static_assert(TriggerButton == 12);

// The replay viewer's keys: none of them is a key the game reads.
struct ViewerKeyBit {
    SDL_Scancode key;
    uint32_t bit;
};
constexpr std::array<ViewerKeyBit, 13> viewerKeys = {{
    {SDL_SCANCODE_RETURN, ViewerKeyPause},
    {SDL_SCANCODE_PERIOD, ViewerKeyStep},
    {SDL_SCANCODE_MINUS, ViewerKeySlower},
    {SDL_SCANCODE_EQUALS, ViewerKeyFaster},
    {SDL_SCANCODE_0, ViewerKeyNormal},
    {SDL_SCANCODE_LEFTBRACKET, ViewerKeySeekBack},
    {SDL_SCANCODE_RIGHTBRACKET, ViewerKeySeekForward},
    {SDL_SCANCODE_PAGEUP, ViewerKeyPreviousArea},
    {SDL_SCANCODE_PAGEDOWN, ViewerKeyNextArea},
    {SDL_SCANCODE_HOME, ViewerKeyStart},
    {SDL_SCANCODE_END, ViewerKeyEnd},
    {SDL_SCANCODE_BACKSPACE, ViewerKeyRewind},
    {SDL_SCANCODE_I, ViewerKeyInputs},
}};
// A click since the last pass, and whether the pointer moved.
int clickX = -1;
int clickY = -1;
bool pointerMoved = false;

bool inputOpen = false;
// Joypad 1: a game controller when SDL knows its layout, else a plain joystick.
SDL_GameController* pad = nullptr;
SDL_Joystick* stick = nullptr;
SDL_JoystickID padId = -1;

void OpenFirstPad() {
    if (pad != nullptr) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) == SDL_FALSE) continue;
        pad = SDL_GameControllerOpen(i);
        if (pad != nullptr) {
            if (stick != nullptr) SDL_JoystickClose(stick); // a real controller takes over
            stick = nullptr;
            padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            return;
        }
    }
    if (stick != nullptr || SDL_NumJoysticks() == 0) return;
    stick = SDL_JoystickOpen(0);
    if (stick != nullptr) padId = SDL_JoystickInstanceID(stick);
}

void ClosePad() {
    if (pad != nullptr) SDL_GameControllerClose(pad);
    if (stick != nullptr) SDL_JoystickClose(stick);
    pad = nullptr;
    stick = nullptr;
    padId = -1;
}

int32_t ButtonBit(int button) {
    return button >= 1 && button <= 24 ? PadButton1 << (button - 1) : 0;
}

int32_t ControllerBits() {
    if (pad == nullptr) return 0;
    int32_t bits = 0;
    auto held = [](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > StickDeadZone) bits |= PadDown;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -StickDeadZone) bits |= PadLeft;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > StickDeadZone) bits |= PadRight;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -StickDeadZone) bits |= PadUp;
    for (size_t i = 0; i < controllerButtons.size(); ++i) {
        // Buttons 1..11 come first; the rest follow the triggers.
        int button = i < 11 ? static_cast<int>(i) + 1 : static_cast<int>(i) + 3;
        if (held(controllerButtons[i])) bits |= ButtonBit(button);
    }
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > TriggerThreshold) {
        bits |= ButtonBit(TriggerButton);
    }
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > TriggerThreshold) {
        bits |= ButtonBit(TriggerButton + 1);
    }
    if (held(SDL_CONTROLLER_BUTTON_START)) bits |= PadStart;
    return bits;
}

// A joystick without a controller layout: first two axes and hat 0 for directions, its
// buttons in their own order.
int32_t JoystickBits() {
    if (stick == nullptr) return 0;
    int32_t bits = 0;
    int x = SDL_JoystickNumAxes(stick) >= 2 ? SDL_JoystickGetAxis(stick, 0) : 0;
    int y = SDL_JoystickNumAxes(stick) >= 2 ? SDL_JoystickGetAxis(stick, 1) : 0;
    Uint8 hat = SDL_JoystickNumHats(stick) >= 1 ? SDL_JoystickGetHat(stick, 0) : 0;
    if ((hat & SDL_HAT_DOWN) != 0 || y > StickDeadZone) bits |= PadDown;
    if ((hat & SDL_HAT_LEFT) != 0 || x < -StickDeadZone) bits |= PadLeft;
    if ((hat & SDL_HAT_RIGHT) != 0 || x > StickDeadZone) bits |= PadRight;
    if ((hat & SDL_HAT_UP) != 0 || y < -StickDeadZone) bits |= PadUp;
    int buttons = SDL_JoystickNumButtons(stick);
    for (int i = 0; i < buttons && i < 24; ++i) {
        if (SDL_JoystickGetButton(stick, i) != 0) bits |= ButtonBit(i + 1);
    }
    // Without a layout the button after the four action buttons stands for Start.
    if (buttons > 4 && SDL_JoystickGetButton(stick, 4) != 0) bits |= PadStart;
    return bits;
}

} // namespace

void OpenInput() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return; // keyboard only
    inputOpen = true;
    OpenFirstPad();
}

void CloseInput() {
    ClosePad();
    if (inputOpen) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    inputOpen = false;
}

bool InputEvent(const SDL_Event& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        int x = 0, y = 0;
        if (PictureFromWindow(event.button.x, event.button.y, &x, &y)) {
            clickX = x;
            clickY = y;
        }
        return true;
    }
    if (event.type == SDL_MOUSEMOTION) {
        pointerMoved = true;
        return true;
    }
    if (!inputOpen) return false;
    // Every joypad also arrives as a joystick, so the joystick events cover both kinds.
    if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_CONTROLLERDEVICEADDED) {
        OpenFirstPad();
        return true;
    }
    if (event.type == SDL_JOYDEVICEREMOVED || event.type == SDL_CONTROLLERDEVICEREMOVED) {
        SDL_JoystickID which =
            event.type == SDL_JOYDEVICEREMOVED ? event.jdevice.which : event.cdevice.which;
        if (which == padId) {
            ClosePad();
            OpenFirstPad(); // another joypad may take its place
        }
        return true;
    }
    return false;
}

bool EscapeHeld() {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return keys != nullptr && keys[SDL_SCANCODE_ESCAPE] != 0;
}

int32_t SdlPad() {
    int32_t bits = 0;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (keys != nullptr) {
        for (const KeyBit& k : keyBits) {
            if (keys[k.key] != 0) bits |= k.bit;
        }
    }
    return bits | ControllerBits() | JoystickBits();
}

void SdlViewer(ViewerInput& out) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // Alt+Enter is the window's full-screen switch, not the viewer's pause.
    const bool alt = (SDL_GetModState() & KMOD_ALT) != 0;
    if (keys != nullptr) {
        for (const ViewerKeyBit& k : viewerKeys) {
            if (keys[k.key] != 0 && !(alt && k.key == SDL_SCANCODE_RETURN)) out.keys |= k.bit;
        }
    }
    out.padButtons = ControllerBits() | JoystickBits();
    out.clickX = clickX;
    out.clickY = clickY;
    out.pointerMoved = pointerMoved;
    clickX = clickY = -1;
    pointerMoved = false;
}

} // namespace kit
