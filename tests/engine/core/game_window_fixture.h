// A game window opened on the null backends, with the layers reset around
// each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/engine_startup.h"
#include "engine/core/key_tables.h"
#include "engine/core/task.h"
#include "engine/image/pixel_format.h"
#include "platform/display/display_config.h"
#include "platform/display/surface.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "tests/support/display_devices.h"

namespace Zarngen {

using test::BestDepthFormat;
using test::SelectDevices;

class GameWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLayers();
        window = std::make_unique<CDirectDrawWindow>();
    }
    void TearDown() override {
        window.reset();
        ResetLayers();
    }

    static void ResetLayers() {
        EngineStartup();
        KeyboardDevice.Release();
        MouseDevice.Release();
        {
            DirectXRegistryUse use;
            ReleaseAllDirectX();
        }
        ResetInputTask();
        ResetTasks(0.0);
        platform::ResetWindowLayer();
        platform::ResetInputLayer();
        platform::ResetDisplayConfiguration();
        platform::SetNullDesktop(1024, 768, platform::WindowRect{0, 0, 1024, 768});
        InitKeyTables();
        ResetInputState();
    }

    void OpenGame(std::uint32_t flags, std::uint32_t width = 640, std::uint32_t height = 480,
                  bool select = true) {
        if (select) {
            ASSERT_TRUE(SelectDevices("display", "Direct3D HAL"));
        }
        window->Open(width, height, PixelFormatFromId(136), flags, BestDepthFormat(), "Brask");
    }

    // One pass of the input task.
    static void Pass() { DXDispatch(nullptr); }

    // Opens windowed or full screen and makes the application active.
    void OpenActive(std::uint32_t flags) {
        OpenGame(flags);
        Pass();
        ASSERT_TRUE(window->active);
    }

    // Pixel of the back buffer as a 16-bit value.
    static std::uint16_t BackPixel(int x, int y) {
        platform::Surface* back = DirectXRegistry.backBuffer;
        platform::SurfaceDesc d;
        d.size = platform::SurfaceDescSize;
        EXPECT_EQ(back->Lock(nullptr, &d, platform::lockf::Wait, nullptr), platform::ResultOk);
        std::uint16_t v;
        std::memcpy(&v, static_cast<const std::uint8_t*>(d.surface) + y * d.pitch + x * 2, 2);
        back->Unlock(nullptr);
        return v;
    }

    // Other suites reset the registry's count; the test holds its own so the
    // driver and device lists live until it ends.
    DirectXRegistryUse registryUse;
    std::unique_ptr<CDirectDrawWindow> window;
};

} // namespace Zarngen
