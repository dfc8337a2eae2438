// The display set-up on the null layers, reset around each test, with the layer's catalogue open to
// change before the set-up runs.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/engine_startup.h"
#include "engine/core/key_tables.h"
#include "engine/core/ms_window_base.h"
#include "engine/core/task.h"
#include "game/data/game_settings.h"
#include "game/session/game_session.h"
#include "game/view/display_device.h"
#include "game/view/game_window.h"
#include "platform/display/display_config.h"
#include "platform/display/system_environment.h"
#include "platform/input/input.h"
#include "platform/window/window.h"

namespace Brask::test {

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetLayers(); }
    void TearDown() override { ResetLayers(); }

    static void ResetLayers() {
        ResetDisplayDevice();
        Zarngen::EngineStartup();
        Zarngen::KeyboardDevice.Release();
        Zarngen::MouseDevice.Release();
        Zarngen::DirectXRegistry.Reset();
        Zarngen::DirectXRegistry.directXVersion = 0; // probed again by the set-up
        Zarngen::ResetInputTask();
        Zarngen::ResetTasks(0.0);
        platform::ResetWindowLayer();
        platform::ResetInputLayer();
        platform::ResetDisplayConfiguration();
        platform::ResetEnvironment();
        platform::SetNullDesktop(1024, 768, platform::WindowRect{0, 0, 1024, 768});
        Zarngen::InitKeyTables();
        Zarngen::ResetInputState();
        SetDefaultSettings();
        DisplayWidth = 640;
        DisplayHeight = 480;
        FullScreenFlag = 0;
    }

    // The set-up, then one input pass so that the window is active.
    static void Select() {
        SelectDisplayDevice();
        Zarngen::DXDispatch(nullptr);
    }
};

} // namespace Brask::test
