// Game input actions and the joystick opened with the game's own input object.
#include "game/session/game_input.h"

#include "engine/core/app_main.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/key_tables.h"
#include "game/data/game_settings.h"
#include "game/session/game_session.h"
#include "platform/input/input.h"

namespace Brask {

// Answers whether a game action is pressed by combining mouse buttons, the keyboard state and a
// polled joystick under the bindings in GameSettings. InitGameInput opens the first joystick that
// can be used, UpdateJoystick copies its state into JoystickState, and the direction and button
// tests read that copy, so they are only as fresh as the last poll. JoystickOpen gates these tests
// and the polling. IsActionPressed tries the mouse first, then decodes the action's binding word
// as either a key or a joystick input.
GameJoystickState JoystickState;
// 1 after InitGameInput has set up a device, 0 when none was usable or after CloseGameInput.
int JoystickOpen = 0;

namespace {

constexpr std::int32_t JOYSTICK_RANGE = 72;
// An axis must pass 32 of its 72 units, a little under half its travel, to count as a direction.
constexpr float JOYSTICK_DEAD_ZONE = 32.0f;
constexpr int KEY_CODE_MAX = 123;
constexpr int BUTTON_MAX = 31;

platform::InputSystem* g_input = nullptr;
// Both pointers hold a reference to the same device, so each must be released.
platform::InputDevice* g_device = nullptr;  // first interface
platform::InputDevice* g_device2 = nullptr; // the polled interface

// Maps the engine key code to its index in the keyboard state. A code outside 1 to 123, a missing
// table or an index out of range reads as not pressed.
bool KeyDown(int code) {
    if (code < 1 || code > KEY_CODE_MAX || !Zarngen::CurrentKeyToDevice) return false;
    const std::int32_t device = Zarngen::CurrentKeyToDevice[code];
    if (device < 0 || device >= Zarngen::DEVICE_KEY_COUNT) return false;
    return Zarngen::KeyState[device] != 0;
}

// The binding word of an action; BIND_KEY alone for actions without one.
std::int32_t BindingOf(int action) {
    const SettingsRecord& s = GameSettings;
    switch (action) {
    case ACTION_FORWARD:
        return s.ForwardMove;
    case ACTION_BACKWARD:
        return s.BackwardMove;
    case ACTION_LEFT_TURN:
        return s.LeftTurn;
    case ACTION_RIGHT_TURN:
        return s.RightTurn;
    case ACTION_STRAFE:
        return s.Starfe;
    case ACTION_LEFT_STRAFE:
        return s.LeftStarfe;
    case ACTION_RIGHT_STRAFE:
        return s.RightStarfe;
    case ACTION_RUN:
        return s.Run;
    case ACTION_ACTION:
        return s.Action;
    case ACTION_DEGUEN:
        return s.Deguen;
    case ACTION_LEVER:
        return s.Lever;
    case ACTION_CAMERA_EX:
        return s.CameraEx;
    case ACTION_HEAD_UP:
        return s.HeadUp;
    case ACTION_HEAD_DOWN:
        return s.HeadDown;
    default:
        return BIND_KEY;
    }
}

// The mouse code of the three mouse actions: 0 Action, 1 Deguen, 2 Lever.
int MouseCodeOf(int action) {
    switch (action) {
    case ACTION_ACTION:
        return 0;
    case ACTION_DEGUEN:
        return 1;
    case ACTION_LEVER:
        return 2;
    default:
        return -1;
    }
}

bool MouseFires(int code) {
    // Left, centre, right: the first button assigned the code is tested.
    const int settings[3] = {GameSettings.MouseLeft, GameSettings.MouseCenter, GameSettings.MouseRight};
    // Left, centre, right, to match the settings above: the centre button is bit 0x4 and the right
    // one 0x2, so the order is not ascending.
    const std::uint32_t bits[3] = {0x1, 0x4, 0x2};
    for (int i = 0; i < 3; ++i) {
        if (settings[i] < 0 || settings[i] > 2) continue;
        if (settings[i] == code) return (Zarngen::MouseButtons & bits[i]) != 0;
    }
    return false;
}

// Keeps the first device that offers the second interface and stops the enumeration. A device that
// fails either step is passed over, and its first interface is released so that no reference
// leaks.
int EnumFirstJoystick(const platform::InputDeviceInstance* device, void* context) {
    auto* input = static_cast<platform::InputSystem*>(context);
    platform::InputDevice* first = nullptr;
    if (input->CreateDevice(device->guidInstance, &first, nullptr) != platform::InputOk || !first)
        return platform::InputEnumContinue;
    void* second = nullptr;
    if (first->QueryInterface(platform::InputDevice2Iid, &second) != platform::InputOk || !second) {
        first->Release();
        return platform::InputEnumContinue;
    }
    g_device = first;
    g_device2 = static_cast<platform::InputDevice*>(second);
    return platform::InputEnumStop;
}

// Releases the device interfaces before the input system that created them and nulls each pointer,
// so it can be called repeatedly or after a partial set-up.
void ReleaseAll() {
    if (g_device) {
        g_device->Unacquire();
        g_device->Release();
        g_device = nullptr;
    }
    if (g_device2) {
        g_device2->Release();
        g_device2 = nullptr;
    }
    if (g_input) {
        g_input->Release();
        g_input = nullptr;
    }
}

void CentreState(GameJoystickState* state) {
    *state = GameJoystickState{};
}

} // namespace

bool IsKeyCodeDown(int code) {
    return KeyDown(code);
}

bool IsActionPressed(int action) {
    const int mouseCode = MouseCodeOf(action);
    if (mouseCode >= 0 && MouseFires(mouseCode)) return true;
    const std::int32_t word = BindingOf(action);
    // BIND_KEY with no code and no modifier means unbound.
    if (word == BIND_KEY) return false;
    const int low = word & 0xFFFF;
    // The low 16 bits are the key code and the higher bits the modifier. 0x1010019 is key 25 with
    // shift: key 25 must be down together with 123 or 54. Only the first modifier found is tested,
    // and a binding without one fires even while a modifier is held.
    if (word & BIND_KEY) {
        if (!KeyDown(low)) return false;
        if (word & BIND_SHIFT) return KeyDown(123) || KeyDown(54);
        if (word & BIND_CONTROL) return KeyDown(29) || KeyDown(103);
        if (word & BIND_ALT) return KeyDown(56) || KeyDown(107);
        return true;
    }
    // The low word is a direction code or a button number: 0x2000100 is left, 0x2000003 is button
    // 3.
    if ((word & BIND_JOYSTICK) && JoystickOpen) {
        switch (low) {
        case BIND_JOY_LEFT:
            return IsJoystickLeft();
        case BIND_JOY_RIGHT:
            return IsJoystickRight();
        case BIND_JOY_UP:
            return IsJoystickUp();
        case BIND_JOY_DOWN:
            return IsJoystickDown();
        default:
            return IsJoystickButtonDown(low);
        }
    }
    return false;
}

bool IsJoystickLeft() {
    // The comparison is strict: -32 is still centred, -33 counts as left.
    return JoystickOpen && JoystickState.x < -JOYSTICK_DEAD_ZONE;
}
bool IsJoystickRight() {
    return JoystickOpen && JoystickState.x > JOYSTICK_DEAD_ZONE;
}
bool IsJoystickUp() {
    return JoystickOpen && JoystickState.y < -JOYSTICK_DEAD_ZONE;
}
bool IsJoystickDown() {
    return JoystickOpen && JoystickState.y > JOYSTICK_DEAD_ZONE;
}
bool IsJoystickButtonDown(int button) {
    if (!JoystickOpen || button < 0 || button > BUTTON_MAX) return false;
    return JoystickState.buttons[button] != 0;
}

void InitGameInput() {
    // A failed open leaves JoystickOpen at 0, and play goes on with keyboard and mouse.
    JoystickOpen = OpenJoystick(GameWindow ? GameWindow->window : nullptr, Zarngen::AppInstance);
    JoystickState.x = JoystickState.y = 0.0f;
    for (std::uint8_t& b : JoystickState.buttons)
        b = 0;
}

void CloseGameInput() {
    CloseJoystick();
    JoystickOpen = 0;
}

void UpdateJoystick() {
    if (JoystickOpen) PollJoystick(&JoystickState);
}

void ReacquireJoystick() {
    if (JoystickOpen) AcquireJoystick();
}

// Succeeds once the device is configured, without looking at whether it could be acquired; until
// it is, a poll reads as centred.
int OpenJoystick(void* window, void* instance) {
    if (!InitJoystick(window, instance)) return 0;
    AcquireJoystick();
    return 1;
}

// Drops what an earlier call left, then creates the input system, picks a device and configures
// it. Any failure releases everything again, so the pointers are either all usable or all null.
int InitJoystick(void* window, void* instance) {
    ReleaseAll();
    if (platform::CreateInputSystem(instance, platform::InputVersion, &g_input, nullptr) !=
            platform::InputOk ||
        !g_input)
        return 0;
    // The callback runs inside this call and leaves its device in the globals, so a null g_device2
    // afterwards means that no joystick was usable.
    g_input->EnumDevices(platform::InputDevTypeJoystick, &EnumFirstJoystick, g_input,
                         platform::InputEnumAttachedOnly);
    bool ok = g_device2 != nullptr;
    ok = ok && g_device2->SetDataFormat(&platform::StandardJoystickFormat) == platform::InputOk;
    // Exclusive foreground access is lost when the window goes to the background, which is why
    // polling and ReacquireJoystick acquire again.
    ok = ok && g_device2->SetCooperativeLevel(static_cast<platform::WindowHandle>(window),
                                              platform::InputCoopExclusive | platform::InputCoopForeground) ==
                   platform::InputOk;
    // The range is set axis by axis; the first refusal ends the loop and fails the whole set-up.
    for (std::uint32_t offset : {platform::JoystickOffsetX, platform::JoystickOffsetY,
                                 platform::JoystickOffsetZ, platform::JoystickOffsetRz}) {
        if (!ok) break;
        platform::InputPropertyRange range;
        range.object = offset;
        range.min = -JOYSTICK_RANGE;
        range.max = JOYSTICK_RANGE;
        ok = g_device2->SetProperty(platform::InputPropRange, &range) == platform::InputOk;
    }
    if (!ok) {
        ReleaseAll();
        return 0;
    }
    return 1;
}

void AcquireJoystick() {
    if (g_device2) g_device2->Acquire();
}

// Fills the state from the device, or centres it when there is no device or the read fails, so a
// lost joystick cannot leave a direction or button stuck.
void PollJoystick(GameJoystickState* state) {
    if (!g_device2) {
        CentreState(state);
        return;
    }
    platform::InputJoystickState raw;
    g_device2->Poll();
    std::uint32_t r = g_device2->GetDeviceState(sizeof raw, &raw);
    // Retries only while the device reports its input lost. A failed acquire uses up a try, so the
    // loop ends after three at most.
    for (int tries = 0; r == platform::ErrInputLost && tries < JOYSTICK_REACQUIRE_TRIES; ++tries) {
        if (g_device2->Acquire() == platform::ErrInputLost) continue;
        r = g_device2->GetDeviceState(sizeof raw, &raw);
    }
    // The top bit marks a failure code, which also covers errors other than lost input.
    if (r & 0x80000000u) {
        CentreState(state);
        return;
    }
    state->x = static_cast<float>(raw.x);
    state->y = static_cast<float>(raw.y);
    state->z = static_cast<float>(raw.z - 1);
    // Packs two 12-bit values into one word: rz less 1 in bits 0 to 11, the first slider less 1 in
    // bits 12 to 23. An rz of 1 and a slider of 3 give 0x2000.
    state->rzSlider = (static_cast<std::uint32_t>(raw.rz - 1) & 0xFFF) |
                      ((static_cast<std::uint32_t>(raw.sliders[0] - 1) & 0xFFF) << 12);
    state->slider2 = static_cast<std::uint32_t>(1 - raw.sliders[1]) & 0xFFF;
    for (int b = 0; b < 32; ++b)
        state->buttons[b] = raw.buttons[b];
}

void CloseJoystick() {
    ReleaseAll();
}

} // namespace Brask
