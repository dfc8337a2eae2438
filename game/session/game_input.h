// Game input actions over the settings' bindings, and the game's joystick.
#pragma once

#include <cstdint>

namespace platform {
class InputSystem;
class InputDevice;
} // namespace platform

namespace Brask {

// Action numbers; 10 to 15 and anything above 19 are never pressed.
enum GameAction {
    ACTION_FORWARD = 0,
    ACTION_BACKWARD = 1,
    ACTION_LEFT_TURN = 2,
    ACTION_RIGHT_TURN = 3,
    ACTION_STRAFE = 4,
    ACTION_LEFT_STRAFE = 5,
    ACTION_RIGHT_STRAFE = 6,
    ACTION_RUN = 7,
    ACTION_ACTION = 8,
    ACTION_DEGUEN = 9,
    ACTION_LEVER = 16,
    ACTION_CAMERA_EX = 17,
    ACTION_HEAD_UP = 18,
    ACTION_HEAD_DOWN = 19,
};

// Binding words.
constexpr std::int32_t BIND_KEY = 0x1000000;
constexpr std::int32_t BIND_JOYSTICK = 0x2000000;
constexpr std::int32_t BIND_SHIFT = 0x10000;
constexpr std::int32_t BIND_CONTROL = 0x20000;
constexpr std::int32_t BIND_ALT = 0x40000;
constexpr std::int32_t BIND_JOY_LEFT = 256;
constexpr std::int32_t BIND_JOY_RIGHT = 512;
constexpr std::int32_t BIND_JOY_UP = 768;
constexpr std::int32_t BIND_JOY_DOWN = 1024;

// The joystick as the game reads it: x and y in -72..72, buttons 0x80 while
// down.
struct GameJoystickState {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint32_t rzSlider = 0;
    std::uint32_t slider2 = 0;
    std::uint8_t buttons[32] = {};
};
extern GameJoystickState JoystickState;
extern int JoystickOpen;

// Acquisitions a poll tries while the device answers lost.
constexpr int JOYSTICK_REACQUIRE_TRIES = 3;

bool IsActionPressed(int action);
// Key code 1 to 123 down in the keyboard state.
bool IsKeyCodeDown(int code);
bool IsJoystickLeft();
bool IsJoystickRight();
bool IsJoystickUp();
bool IsJoystickDown();
bool IsJoystickButtonDown(int button);

void InitGameInput();
void CloseGameInput();
void UpdateJoystick();
void ReacquireJoystick();

int OpenJoystick(void* window, void* instance);
int InitJoystick(void* window, void* instance);
void AcquireJoystick();
void PollJoystick(GameJoystickState* state);
void CloseJoystick();

} // namespace Brask
