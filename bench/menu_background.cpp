// Cost of one frame of the animated menu background at 800 x 600 on the null
// backend: two tunnel layers of 6,000 vertices and 45 sprites, each its own
// draw, over the show's menu pictures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/direct_draw_window.h"
#include "engine/core/dx_registry.h"
#include "engine/core/engine_startup.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "frontend/menu/menu_background.h"
#include "game/data/archive_set.h"
#include "game/session/game_session.h"
#include "platform/display/draw3d.h"
#include "platform/system/file_system.h"
#include "platform/window/window.h"
#include "tests/support/display_devices.h"
#include "tools/show/menus_content.h"

namespace {

using namespace Zarngen;

// Writes the pictures to a temporary folder, points the data root at it, brings up the engine on a
// null desktop and opens a 3D window, all before the timed loop. The end of the function takes
// these down again.
void BM_MenuBackgroundFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "brask_bench_menu";
    for (const BraskShow::ShowFile& file : BraskShow::ShowMenuPictures()) {
        fs::create_directories((root / file.path).parent_path());
        // The temporary stream closes at the end of the statement, so each picture is complete on
        // disk before the background can ask for it.
        std::ofstream(root / file.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()),
                   static_cast<std::streamsize>(file.bytes.size()));
    }
    platform::SetRootFolder(platform::PathRoot::Data, root);

    EngineStartup();
    {
        // This use of the registry lasts only for the release of what was there before; the one
        // declared further down holds for the rest of the function.
        DirectXRegistryUse use;
        ReleaseAllDirectX();
    }
    platform::ResetWindowLayer();
    platform::SetNullDesktop(1280, 1024, platform::WindowRect{0, 0, 1280, 1024});
    DirectXRegistryUse registryUse;
    if (!test::SelectDevices("display", "Direct3D HAL")) {
        state.SkipWithError("no display device");
        return;
    }
    auto window = std::make_unique<CDirectDrawWindow>();
    window->Open(800, 600, PixelFormatFromId(136), DDW_3D, test::BestDepthFormat(), "Brask");
    Brask::DisplayWidth = 800;
    Brask::DisplayHeight = 600;
    // A fixed frame time makes the animation's step independent of how fast the benchmark runs.
    Brask::FrameTime = 1.0 / 60.0;
    RenderStateManager.Setup();

    {
        // The inner scope destroys the background before the window is closed and the window layer
        // is reset.
        Brask::MenuBackground background;
        background.Open(2.0f);
        // Read only after the window has been opened, and borrowed: nothing here releases it.
        platform::Device3D* device = DirectXRegistry.device;
        for (auto _ : state) {
            // The scene is opened through the vertex batch but ended on the device, and the
            // background has to draw between the two calls.
            RenderStateManager.ResetStates();
            VertexBatch.BeginScene();
            background.Draw();
            device->EndScene();
            // Once the timer has run out the background is opened again, so a long run does not go
            // on timing a finished animation.
            if (background.timer <= 0.0f) background.Open(2.0f);
        }
    }
    state.SetItemsProcessed(state.iterations());
    window.reset();
    platform::ResetWindowLayer();
    // The data root is cleared before the folder it points to is deleted.
    platform::SetRootFolder(platform::PathRoot::Data, {});
    fs::remove_all(root);
}

BENCHMARK(BM_MenuBackgroundFrame)->Unit(benchmark::kMicrosecond);

// The grid arithmetic alone: both layers' texture coordinates and brightness and the pulled positions.
void BM_TunnelGrid(benchmark::State& state) {
    // No window or device is made here; the display size is set because this benchmark cannot
    // count on another one having set it.
    Brask::DisplayWidth = 800;
    Brask::DisplayHeight = 600;
    Brask::MenuBackground background;
    for (auto _ : state) {
        // Each layer has its own phase, and the grid is computed once between the two, so one pass
        // is two layer computations and one grid.
        background.ComputeTunnelLayer(background.phaseA, 0.0f, 600.0f);
        background.ComputeTunnelGrid(0.5f);
        background.ComputeTunnelLayer(background.phaseB, 1.57f, 400.0f);
        benchmark::DoNotOptimize(background.Point(12, 20));
    }
}

BENCHMARK(BM_TunnelGrid)->Unit(benchmark::kMicrosecond);

} // namespace
