// A game window on the null backends at a chosen display size, with the show's
// fonts registered, the text layout set up as the text manager sets it, a
// scene begun on the vertex batch and the device calls recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/dx_registry.h"
#include "engine/core/engine_startup.h"
#include "engine/core/task.h"
#include "engine/image/pixel_format.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/text/text_layout.h"
#include "game/session/game_session.h"
#include "platform/display/display_config.h"
#include "platform/display/draw3d.h"
#include "platform/system/file_system.h"
#include "platform/text/font.h"
#include "platform/window/window.h"
#include "tests/support/display_devices.h"
#include "tests/support/show_fonts.h"
#include "tests/support/temp_folder.h"

namespace Brask::test {

// One recorded quad (two triangles of a fan of four corners).
struct Quad {
    // The edges are the least and greatest corner coordinates, so they hold whichever corner the
    // fan starts from.
    float left, top, right, bottom;
    std::uint32_t diffuse[4];
    // Texture coordinates of the first and third corner, which lie opposite each other; they are
    // not sorted, so a mirrored quad shows u0 above u1.
    float u0, v0, u1, v1;
};

class TextFixture : public ::testing::Test {
  protected:
    void SetUp() override { Open(800, 600); }
    void TearDown() override { Close(); }

    // Callable again with another size after Close. The ASSERT macros return from Open alone, so a
    // failed step leaves the later ones undone.
    void Open(int width, int height) {
        ResetLayers();
        ASSERT_TRUE(brask_test::CopyShowFonts(folder_.Path()));
        // The font paths below are relative to this root, so it must be set before they are
        // registered.
        platform::SetRootFolder(platform::PathRoot::Data, folder_.Path());
        platform::ResetFontRegistry();
        for (const char* f : {"datas/fonts/Corb____.ttf", "datas/fonts/Times.ttf", "datas/fonts/Impact.ttf"})
            ASSERT_EQ(platform::AddFontFile(f), 1);
        // Comes after ResetLayers, which resets the display configuration and would undo this.
        platform::DisplayConfiguration().recordDeviceCalls = true;
        window_ = std::make_unique<Zarngen::CDirectDrawWindow>();
        ASSERT_TRUE(Zarngen::test::SelectDevices("display", "Direct3D HAL"));
        window_->Open(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      Zarngen::PixelFormatFromId(136), Zarngen::DDW_3D, Zarngen::test::BestDepthFormat(),
                      "Brask");
        ASSERT_NE(Zarngen::DirectXRegistry.device, nullptr);
        DisplayWidth = width;
        DisplayHeight = height;
        // A newly built manager replaces the global one, so no state kept from an earlier window
        // outlives it.
        Zarngen::RenderStateManager = Zarngen::CRenderStateManager{};
        Zarngen::RenderStateManager.Setup();
        Zarngen::RenderStateManager.ResetStates();
        Zarngen::VertexBatch.BeginScene();
        // At 800 pixels wide the font is 800 / 25 = 32 high.
        SetUpLayoutFont(width / 25);
        font_ = Zarngen::TextLayout.font.CreateFont();
        // Drops the calls made by the set-up, so Quads starts with what the test draws.
        Device().ClearCalls();
    }

    void Close() {
        // The guard lets Close run after an Open that stopped before the font was made.
        if (font_) platform::DeleteFont(font_);
        font_ = nullptr;
        // The window goes before ResetLayers releases the DirectX objects and resets the layers
        // under it.
        window_.reset();
        ResetLayers();
        platform::ResetFontRegistry();
        platform::SetRootFolder(platform::PathRoot::Data, {});
        ResetGameSession();
    }

    // Runs at the start of Open and again in Close, so a test neither inherits a device, task or
    // window nor leaves one behind.
    static void ResetLayers() {
        Zarngen::EngineStartup();
        {
            // The braces end this registry use straight after the release, before the tasks and
            // the platform layers are reset.
            Zarngen::DirectXRegistryUse use;
            Zarngen::ReleaseAllDirectX();
        }
        Zarngen::ResetTasks(0.0);
        platform::ResetWindowLayer();
        platform::ResetDisplayConfiguration();
        platform::SetNullDesktop(1024, 768, platform::WindowRect{0, 0, 1024, 768});
    }

    // The message font of the text manager: Impact, extra-light italic.
    static void SetUpLayoutFont(int height) {
        Zarngen::CFontDesc& f = Zarngen::TextLayout.font;
        f.height = height;
        f.width = 0;
        f.escapement = f.orientation = 0;
        f.weight = 200;
        f.italic = 1;
        f.underline = f.strikeOut = 0;
        f.charSet = 0;
        f.outPrecision = f.clipPrecision = 0;
        f.quality = 4;
        f.pitchAndFamily = 2;
        f.faceName = "Impact";
    }

    // Valid only between Open and Close, since it dereferences the registered device.
    static platform::Device3D& Device() { return *Zarngen::DirectXRegistry.device; }

    // The quads drawn since the last ClearCalls, in order.
    static std::vector<Quad> Quads() {
        // Vertices are taken in sixes from each DrawPrimitive; a remainder is ignored, so 13
        // vertices give two quads.
        std::vector<Quad> quads;
        for (const platform::DeviceCall& call : Device().Calls()) {
            if (call.kind != platform::DeviceCallKind::DrawPrimitive) continue;
            const std::size_t n = call.data.size() / sizeof(Zarngen::BatchVertex);
            for (std::size_t q = 0; q + 6 <= n; q += 6) {
                Zarngen::BatchVertex v[6];
                std::memcpy(v, call.data.data() + q * sizeof(Zarngen::BatchVertex), sizeof v);
                // Fan triangles (0 1 2) (0 2 3): corners 0, 1, 2 and 5.
                const Zarngen::BatchVertex c[4] = {v[0], v[1], v[2], v[5]};
                Quad quad{c[0].x, c[0].y, c[0].x, c[0].y, {}, c[0].u1, c[0].v1, c[2].u1, c[2].v1};
                for (int i = 0; i < 4; ++i) {
                    quad.left = std::min(quad.left, c[i].x);
                    quad.right = std::max(quad.right, c[i].x);
                    quad.top = std::min(quad.top, c[i].y);
                    quad.bottom = std::max(quad.bottom, c[i].y);
                    quad.diffuse[i] = c[i].diffuse.argb;
                }
                quads.push_back(quad);
            }
        }
        return quads;
    }

    brask_test::TempFolder folder_;
    std::unique_ptr<Zarngen::CDirectDrawWindow> window_;
    // Owned here and deleted in Close.
    platform::Font* font_ = nullptr;
    Zarngen::DirectXRegistryUse registryUse_;
};

} // namespace Brask::test
