// The test scene drawn into the back buffer of a 640 x 480 game window on the null backend.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cpu.h"
#include "engine/render/kernel_families.h"
#include "engine/render/pipeline_kernels.h"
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

    // Runs the body with the reference kernel family that the renderer's tests pin, then with the
    // family this machine's feature word selects (when that is another one); the reference family
    // stays chosen afterwards.
    template <class Body> void ForReferenceAndShippedFamilies(Body body) {
        SetKernelFamilyOverride(nullptr);
        const KernelFamily shipped = KernelFamilyFor(CpuFeatureWord);
        for (const KernelFamily family : {KernelFamily::Reference, shipped}) {
            SetKernelFamilyOverride(&family);
            SCOPED_TRACE(::testing::Message() << "kernel family " << KernelsOf(family).name);
            body();
            if (shipped == KernelFamily::Reference) break;
        }
        const KernelFamily reference = KernelFamily::Reference;
        SetKernelFamilyOverride(&reference);
    }

    std::unique_ptr<CDirectDrawWindow> window;
};

} // namespace Zarngen::test
