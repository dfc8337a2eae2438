// Cost of presenting one frame of the game window (back buffer through the
// gamma table into the window), windowed at the mode's size, on the null and
// the sdl backends. The sdl runs need an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/engine_startup.h"
#include "engine/core/task.h"
#include "platform/display/display_config.h"
#include "platform/system/backend.h"
#include "platform/window/window.h"
#include "tests/support/display_devices.h"

namespace {

using namespace Zarngen;

// Opens a w x h window on the named backend, starting from torn-down state so that one run
// inherits nothing from the run before. It returns false when the device selection fails, which
// leaves the window pointer null, or when Open throws, which leaves it holding a window that did
// not open.
bool OpenOn(const char* backend, std::uint32_t w, std::uint32_t h,
            std::unique_ptr<CDirectDrawWindow>& window) {
    EngineStartup();
    // The variable is set before the backend choice is reset, so a choice made after this point
    // finds the new name.
    setenv("BRASK_PLATFORM", backend, 1);
    platform::ResetBackendChoice();
    window.reset();
    KeyboardDevice.Release();
    MouseDevice.Release();
    {
        // The inner scope ends the registry use before the input task and the platform layers are
        // reset.
        DirectXRegistryUse use;
        ReleaseAllDirectX();
    }
    ResetInputTask();
    platform::ResetWindowLayer();
    platform::ResetInputLayer();
    platform::SetNullDesktop(1280, 1024, platform::WindowRect{0, 0, 1280, 1024});
    if (!test::SelectDevices("display", "Direct3D HAL")) return false;
    window = std::make_unique<CDirectDrawWindow>();
    try {
        window->Open(w, h, PixelFormatFromId(136), DDW_3D, CPixelFormat{}, "Brask");
    } catch (...) {
        return false;
    }
    DXDispatch(nullptr);
    window->Clear(0xFF336699, false);
    return true;
}

void BM_Present(benchmark::State& state, const char* backend) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
    std::unique_ptr<CDirectDrawWindow> window;
    if (!OpenOn(backend, w, h, window)) {
        state.SkipWithError("no window on this backend (the sdl runs need an X display)");
        return;
    }
    // Only the flips are timed; opening the window and clearing it happen before the loop.
    for (auto _ : state)
        window->Flip();
    // An item is a pixel: 640 x 480 counts 307,200 per flip.
    state.SetItemsProcessed(state.iterations() * w * h);
    // The window goes before the layer it was opened on, the same order as in OpenOn.
    window.reset();
    platform::ResetWindowLayer();
}

BENCHMARK_CAPTURE(BM_Present, null, "null")
    ->Args({640, 480})
    ->Args({1024, 768})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Present, sdl, "sdl")->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

} // namespace
