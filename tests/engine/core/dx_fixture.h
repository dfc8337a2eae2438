// Shared set-up of the DirectX wrapper tests: a default display machine, a
// counted registry, and optionally the driver and the "Direct3D HAL" device
// selected.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/dx_registry.h"
#include "engine/core/exception.h"
#include "platform/display/display_config.h"
#include "platform/display/display_object.h"
#include "platform/display/system_environment.h"

class DirectXTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::ResetDisplayConfiguration();
        platform::ResetEnvironment();
        Zarngen::DirectXRegistry.Reset();
        Zarngen::DirectXRegistry.CountIn();
        liveAtStart = platform::Object::LiveObjects();
    }
    void TearDown() override {
        Zarngen::DirectXRegistry.Reset();
        platform::ResetDisplayConfiguration();
        platform::ResetEnvironment();
        EXPECT_EQ(platform::Object::LiveObjects(), liveAtStart) << "layer objects left behind";
    }
    // Selects the first driver and, when asked, the device named "Direct3D HAL".
    void SelectDriver(bool withDevice = true) {
        auto it = Zarngen::CDirectDraw::DriversBegin();
        ASSERT_NE(it, Zarngen::CDirectDraw::DriversEnd());
        Zarngen::CDirectDraw::Driver(*it);
        if (!withDevice) return;
        for (auto& d : Zarngen::DirectXRegistry.DeviceList)
            if (d.name == "Direct3D HAL") Zarngen::CDirect3D::SetDevice(d);
        ASSERT_NE(Zarngen::CDirect3D::GetDevice(), nullptr);
    }
    int liveAtStart = 0;
};

// Runs f and answers the DirectDraw exception it raised (fails when none).
template <class F> Zarngen::CDirectDrawException CatchDraw(F f) {
    try {
        f();
    } catch (const Zarngen::CDirectDrawException& e) {
        return e;
    }
    ADD_FAILURE() << "no CDirectDrawException";
    return Zarngen::CDirectDrawException("", 0);
}
