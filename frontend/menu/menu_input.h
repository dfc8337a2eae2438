// The menu's input of one frame: keys, mouse and joystick handed to the
// current dialog, page or save/load screen, with repeat timers and latches.
#pragma once

namespace Brask {

// The repeat timers of Menu.inputTimers.
enum MenuInputTimer : int {
    TIMER_ESCAPE = 0,
    TIMER_MOUSE,
    TIMER_JOYSTICK,
    TIMER_UP,
    TIMER_DOWN,
    TIMER_ENTER,
    TIMER_SPACE,
    TIMER_LEFT,
    TIMER_RIGHT,
    TIMER_BACKSPACE,
    TIMER_INSERT,
    TIMER_LETTERS,
    TIMER_ANY_KEY,
};
// The press latches of Menu.inputLatches.
enum MenuInputLatch : int { LATCH_ESCAPE = 0, LATCH_ENTER, LATCH_SPACE, LATCH_MOUSE };

constexpr float REPEAT_KEY = 0.15f;
constexpr float REPEAT_MOUSE = 0.2f;
constexpr float REPEAT_JOYSTICK = 0.2f;
constexpr float REPEAT_SIDEWAYS = 0.3f;
constexpr int JOYSTICK_BUTTONS = 32;

// Reads FrameTime as this frame's step.
void MenuInputDispatch();

} // namespace Brask
