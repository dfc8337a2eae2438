// The game's hook into the engine window's messages, and the gamma ramp of the screen.
#pragma once

#include <cstdint>

#include "platform/display/display_types.h"
#include "platform/window/window.h"

namespace Brask {

// Window messages the game answers itself.
constexpr std::uint32_t MESSAGE_ACTIVATE = 0x0006;
constexpr std::uint32_t MESSAGE_KILL_FOCUS = 0x0008;
constexpr std::uint32_t MESSAGE_GET_HOT_KEY = 0x0033;
constexpr std::uint32_t MESSAGE_FIRST_KEY = 0x0100;
constexpr std::uint32_t MESSAGE_LAST_KEY = 0x0107;
constexpr std::uint32_t MESSAGE_HOT_KEY = 0x0312;
constexpr const char* AUTO_PLAY_MESSAGE_NAME = "QueryCancelAutoPlay";

// The number of the registered AutoPlay message; 0 until registered.
extern std::uint32_t AutoPlayMessage;

// Answers activation, focus, hot-key and keyboard messages with 0 and AutoPlay with 1 (refused);
// hands everything else to the default handling.
std::intptr_t GameWindowProc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam);

// The screen's ramp into the record when the driver offers gamma (the display set-up).
void ReadScreenGammaRamp(platform::GammaRamp& ramp);
// Identity ramps and no registered message (tests).
void ResetGammaRamps();

} // namespace Brask
