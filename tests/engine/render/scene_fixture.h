// The test scene drawn into the back buffer of a 640 x 480 game window on the null backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/render/test_scene.h"

namespace Zarngen::test {

class SceneTest : public ::testing::Test, public TestSceneRenderer {
  protected:
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 480;

    void SetUp() override {
        ResetSceneLayers();
        platform::DisplayConfiguration().recordDeviceCalls = true;
        window = std::make_unique<CDirectDrawWindow>();
        ASSERT_TRUE(OpenSceneWindow(*window, WIDTH, HEIGHT));
        LoadScene(MakeTestScene());
    }

    void TearDown() override {
        Unload();
        RenderStateManager = CRenderStateManager{};
        VertexBatch.writePtr = nullptr;
        VertexBatch.polygonStart = nullptr;
        VertexBatch.useConstantColour = 0;
        VertexBatch.useConstantAlpha = 0;
        window.reset();
        ResetSceneLayers();
    }

    // One pass; the device's recorded calls are those of this frame.
    void RenderFrame(const std::vector<std::string>& only = {}) {
        DirectXRegistry.device->ClearCalls();
        TestSceneRenderer::RenderFrame(*window, only);
    }

    // The back buffer as 16-bit r5g5b5 pixels.
    std::vector<uint16_t> BackBuffer() {
        std::vector<uint16_t> pixels(static_cast<std::size_t>(WIDTH) * HEIGHT);
        platform::Surface* back = DirectXRegistry.backBuffer;
        platform::SurfaceDesc d;
        d.size = platform::SurfaceDescSize;
        EXPECT_EQ(back->Lock(nullptr, &d, platform::lockf::Wait, nullptr), platform::ResultOk);
        for (int y = 0; y < HEIGHT; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * WIDTH],
                        static_cast<const uint8_t*>(d.surface) + static_cast<std::ptrdiff_t>(y) * d.pitch,
                        WIDTH * 2);
        back->Unlock(nullptr);
        return pixels;
    }

    std::unique_ptr<CDirectDrawWindow> window;
};

} // namespace Zarngen::test
