// The input task: buffered keyboard events and the mouse state reach the
// installed handlers once per pass of the main loop; then the window messages
// are pumped. Also the engine's window procedure.
#pragma once

#include <cstdint>

#include "engine/core/functor.h"
#include "platform/window/window.h"

namespace Zarngen {

class CTask;

// Input state; all zero or empty at start.
extern std::int32_t LastKey; // device key of the last keyboard event
extern KeyEventHolder KeyDownHandler;
extern KeyEventHolder KeyUpHandler;
extern std::int32_t MouseDeltaX;
extern std::int32_t MouseDeltaY;
extern std::int32_t MouseDeltaZ;
extern std::uint32_t MouseButtons;     // bit i: button i down
extern std::uint32_t MouseButtonsPrev; // the previous read
extern std::int32_t CursorX;
extern std::int32_t CursorY;
extern std::int32_t CursorMinX;
extern std::int32_t CursorMaxX;
extern std::int32_t CursorMinY;
extern std::int32_t CursorMaxY;
extern KeyEventHolder MouseMoveHandler;
extern KeyEventHolder MouseButtonDownHandler;
extern KeyEventHolder MouseButtonUpHandler;

// The game's window procedure, called for the messages the engine does not
// handle; null at start.
using AppWindowProcHook = intptr_t (*)(platform::WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
extern AppWindowProcHook AppWindowHook;

// Called with the window after it regained or lost the display.
extern WindowHolder WindowActivationHandler;
// Called with the window when a windowed display mode was lost.
extern WindowHolder DisplayChangeHandler;

// Bounded waits: how many cooperative-level tests one activation or one
// input pass makes before trying again on a later pass.
constexpr int MAX_ACTIVATION_TESTS = 16;
// Set when the application became active while the display was still held
// by another; each input pass tests again until the display answers.
extern bool ReactivationPending;

// The update callback of the input task.
void DXDispatch(CTask* task);

// The window procedure of the program's window.
intptr_t AppWindowProc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                       std::intptr_t lparam);

// Back to the start values (tests and start-up): clears the input state and
// the handlers, the hook and the cursor limits.
void ResetInputState();

} // namespace Zarngen
