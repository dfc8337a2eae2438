// The game window procedure and the gamma ramp.
#include "game/view/game_window.h"

#include <cmath>

#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/dx_registry.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "platform/display/surface.h"

namespace Brask {

namespace {

// Answers the window messages the game keeps from the default handling, and builds, sends, reads
// and restores the screen's gamma ramp. Ramp transfers go through PrimaryGammaControl, which
// yields nothing unless there is a primary surface and the driver reports gamma support, so
// without it they quietly do nothing. The two global ramps start as straight lines, where entry i
// is 257 * i and entry 255 is exactly 65535.
platform::GammaRamp Identity() {
    platform::GammaRamp ramp;
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>(257 * i);
    return ramp;
}

} // namespace

std::uint32_t AutoPlayMessage = 0;
platform::GammaRamp GameGammaRamp = Identity();
// Stays a straight line until a screen ramp is read into it, so a restore before that sends the
// identity.
platform::GammaRamp SavedGammaRamp = Identity();

namespace {

constexpr float ONE_255TH = 0.003921569f;

bool DriverHasGamma() {
    const Zarngen::DirectDrawDriverInfo* driver = Zarngen::CDirectDraw::GetDriver();
    return driver && (driver->halCaps.caps2 & platform::drivercaps::PrimaryGamma);
}

// The primary surface's gamma control, or none.
platform::GammaControl* PrimaryGammaControl() {
    platform::Surface* primary = Zarngen::DirectXRegistry.primarySurface;
    if (!primary || !DriverHasGamma()) return nullptr;
    void* control = nullptr;
    if (primary->QueryInterface(platform::iid::GammaControl, &control) != platform::ResultOk) return nullptr;
    return static_cast<platform::GammaControl*>(control);
}

// 1 / gamma for a usable gamma; anything not finite and positive counts as 1.
float Exponent(float gamma) {
    if (!std::isfinite(gamma) || !(gamma > 0.0f)) return 1.0f;
    return 1.0f / gamma;
}

// With gamma 2 the exponent is 0.5, so step 51 (x = 0.2) gives 29308 where the identity ramp has
// 13107. The top step's x can round to just above 1; the upper limit keeps the conversion to 16
// bits in range.
std::uint16_t RampEntry(float x, float exponent) {
    const double v = 65535.0 * std::pow(static_cast<double>(x), static_cast<double>(exponent));
    if (!(v > 0.0)) return 0;
    if (v >= 65535.0) return 65535;
    return static_cast<std::uint16_t>(v);
}

} // namespace

std::intptr_t GameWindowProc(platform::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
    switch (message) {
    case MESSAGE_ACTIVATE:
    case MESSAGE_KILL_FOCUS:
    case MESSAGE_GET_HOT_KEY:
    case MESSAGE_HOT_KEY:
        return 0;
    default:
        break;
    }
    // System keys lie in this range too, so the default handling does not see combinations such as
    // Alt+F4.
    if (message >= MESSAGE_FIRST_KEY && message <= MESSAGE_LAST_KEY) return 0;
    // Registered on the first message that gets this far. If registration fails the number stays 0
    // and is tried again next time; the test against 0 below keeps message 0 from being taken for
    // AutoPlay.
    if (AutoPlayMessage == 0) AutoPlayMessage = platform::RegisterWindowMessage(AUTO_PLAY_MESSAGE_NAME);
    if (message != 0 && message == AutoPlayMessage) return 1;
    return platform::DefWindowProc(window, message, wparam, lparam);
}

void SetGammaRamp(float gamma1, float gamma2, float gamma3) {
    const float e1 = Exponent(gamma1), e2 = Exponent(gamma2), e3 = Exponent(gamma3);
    for (int i = 0; i < 256; ++i) {
        const float x = static_cast<float>(i) * ONE_255TH;
        GameGammaRamp.red[i] = RampEntry(x, e1);
        GameGammaRamp.blue[i] = RampEntry(x, e2);
        GameGammaRamp.green[i] = RampEntry(x, e3);
    }
    // GameGammaRamp is filled even when there is no control to send it to.
    if (platform::GammaControl* control = PrimaryGammaControl()) {
        control->SetGammaRamp(0, &GameGammaRamp);
        control->Release();
    }
}

void RestoreGammaRamp() {
    if (!GameWindow || !GameWindow->IsReady()) return;
    if (platform::GammaControl* control = PrimaryGammaControl()) {
        control->SetGammaRamp(0, &SavedGammaRamp);
        control->Release();
    }
}

// The record keeps its contents when there is no gamma control.
void ReadScreenGammaRamp(platform::GammaRamp& ramp) {
    if (platform::GammaControl* control = PrimaryGammaControl()) {
        control->GetGammaRamp(0, &ramp);
        control->Release();
    }
}

// Changes only the stored values; the screen keeps the ramp it has.
void ResetGammaRamps() {
    GameGammaRamp = Identity();
    SavedGammaRamp = Identity();
    AutoPlayMessage = 0;
}

} // namespace Brask
