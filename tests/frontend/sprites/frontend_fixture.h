// An 800 x 600 game window on the null backend for the 2D screens' tests: the
// display size the screens read, the device's calls recorded, pictures
// written as TGA files into a temporary data folder, and the frame read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "game/data/archive_set.h"
#include "game/data/picture.h"
#include "game/session/game_session.h"
#include "platform/display/draw3d.h"
#include "platform/system/file_system.h"
#include "platform/system/game_random.h"
#include "tests/engine/core/game_window_fixture.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/game/data/data_fixture.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"
#include "tools/show/menu_skin_content.h"
#include "tools/show/menus_content.h"

namespace brask_test {

// A TGA file of w x h pixels, each 0x00RRGGBB from (x, y).
template <class Texel> std::string TgaPicture(std::uint32_t w, std::uint32_t h, Texel texel) {
    const std::vector<std::uint8_t> bytes = BraskShow::PaintPicture(w, h, texel);
    return std::string(bytes.begin(), bytes.end());
}

inline std::string PlainPicture(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    return TgaPicture(w, h, [colour](std::uint32_t, std::uint32_t) { return colour; });
}

class FrontendTest : public Zarngen::GameWindowTest {
  protected:
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    void SetUp() override {
        GameWindowTest::SetUp();
        platform::DisplayConfiguration().recordDeviceCalls = true;
        OpenAt(WIDTH, HEIGHT);
        platform::SetRootFolder(platform::PathRoot::Data, folder.Path());
        Brask::CloseAllArchives();
        Brask::DataDirectory = "datas/Menus/";
        Brask::FrameTime = 0.0;
        platform::GameSeed(1);
    }
    void TearDown() override {
        Brask::CloseAllArchives();
        Brask::DataDirectory.clear();
        platform::SetRootFolder(platform::PathRoot::Data, {});
        Brask::FrameTime = 0.0;
        Brask::DisplayWidth = 640;
        Brask::DisplayHeight = 480;
        Zarngen::RenderStateManager = Zarngen::CRenderStateManager{};
        Zarngen::CVertexBatch& b = Zarngen::VertexBatch;
        b.writePtr = nullptr;
        b.polygonStart = nullptr;
        b.useConstantColour = 0;
        b.useConstantAlpha = 0;
        GameWindowTest::TearDown();
    }

    // (Re)opens the window at that size and begins a scene.
    void OpenAt(int w, int h) {
        OpenGame(Zarngen::DDW_3D, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        ASSERT_NE(Zarngen::DirectXRegistry.device, nullptr);
        Brask::DisplayWidth = w;
        Brask::DisplayHeight = h;
        Zarngen::RenderStateManager.Setup();
        Zarngen::RenderStateManager.ResetStates();
        Zarngen::VertexBatch.BeginScene();
        Device().ClearCalls();
    }

    // The show's menu pictures as the menus archive, opened.
    void OpenShowMenus() {
        std::vector<ArchiveFile> files;
        for (const BraskShow::ShowFile& f : BraskShow::ShowMenuPictures())
            files.push_back({f.path, std::string(f.bytes.begin(), f.bytes.end())});
        for (const BraskShow::ShowFile& f : BraskShow::ShowMenuSkinPictures())
            files.push_back({f.path, std::string(f.bytes.begin(), f.bytes.end())});
        WriteArchive(folder, "Datas/Menus.gtz", files);
        Brask::OpenArchive(Brask::ArchiveId::Menus, "Datas/Menus.gtz");
    }

    // A picture file under "datas/Menus/".
    void WritePicture(const std::string& file, const std::string& bytes) {
        folder.Write("datas/Menus/" + file, bytes);
    }

    static platform::Device3D& Device() { return *Zarngen::DirectXRegistry.device; }

    // The vertices of each draw since the last call.
    static std::vector<std::vector<Zarngen::BatchVertex>> Draws() {
        std::vector<std::vector<Zarngen::BatchVertex>> draws;
        for (const platform::DeviceCall& c : Device().Calls())
            if (c.kind == platform::DeviceCallKind::DrawPrimitive) {
                std::vector<Zarngen::BatchVertex> v(c.data.size() / sizeof(Zarngen::BatchVertex));
                if (!v.empty()) std::memcpy(v.data(), c.data.data(), v.size() * sizeof(Zarngen::BatchVertex));
                draws.push_back(std::move(v));
            }
        Device().ClearCalls();
        return draws;
    }

    // The render and stage states set since the last call, one "NAME=VALUE" line each, and draws as "draw N".
    static std::vector<std::string> StateLines() {
        using namespace Zarngen::test;
        std::vector<std::string> lines;
        for (const platform::DeviceCall& c : Device().Calls()) {
            if (c.kind == platform::DeviceCallKind::SetRenderState)
                lines.push_back(RenderStateName(c.a) + "=" + RenderStateValue(c.a, c.b));
            else if (c.kind == platform::DeviceCallKind::SetTextureStageState)
                lines.push_back("stage" + std::to_string(c.a) + "." + StageStateName(c.b) + "=" +
                                StageStateValue(c.b, c.c));
            else if (c.kind == platform::DeviceCallKind::SetTexture)
                lines.push_back("texture" + std::to_string(c.a) + (c.texture ? "=set" : "=none"));
            else if (c.kind == platform::DeviceCallKind::DrawPrimitive)
                lines.push_back("draw " + std::to_string(c.c));
        }
        Device().ClearCalls();
        return lines;
    }

    // The last value a recorded line gave to the state name ("SRCBLEND"), or "" when none did.
    static std::string LastValue(const std::vector<std::string>& lines, const std::string& name) {
        std::string value;
        for (const std::string& l : lines)
            if (l.rfind(name + "=", 0) == 0) value = l.substr(name.size() + 1);
        return value;
    }

    // Begins a frame: colour black and depth 1 over the whole display, the
    // states reset and a scene begun.
    static void BeginFrame() {
        const platform::ClearRect all{0, 0, Brask::DisplayWidth, Brask::DisplayHeight};
        Zarngen::DirectXRegistry.viewport->Clear2(
            1, &all, platform::clearf::Target | platform::clearf::ZBuffer, 0, 1.0f, 0);
        Zarngen::RenderStateManager.ResetStates();
        Zarngen::VertexBatch.BeginScene();
        Device().ClearCalls();
    }

    // Ends the scene and answers the back buffer as r5g5b5 pixels.
    static std::vector<std::uint16_t> Frame(int w = WIDTH, int h = HEIGHT) {
        Device().EndScene();
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(w) * h);
        platform::Surface* back = Zarngen::DirectXRegistry.backBuffer;
        platform::SurfaceDesc d;
        d.size = platform::SurfaceDescSize;
        EXPECT_EQ(back->Lock(nullptr, &d, platform::lockf::Wait, nullptr), platform::ResultOk);
        for (int y = 0; y < h; ++y)
            std::memcpy(&pixels[static_cast<std::size_t>(y) * w],
                        static_cast<const std::uint8_t*>(d.surface) +
                            static_cast<std::ptrdiff_t>(y) * d.pitch,
                        static_cast<std::size_t>(w) * 2);
        back->Unlock(nullptr);
        return pixels;
    }

    TempFolder folder;
};

} // namespace brask_test
