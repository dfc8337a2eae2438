/*
 * Draws the loading screen from inside a load, by rendering and flipping frames until the screen
 * reports its fade as done. BeginLoading makes the screen, SetLoadingProgress draws it at a new
 * percentage, and EndLoading plays the fade-out and destroys it. Without a current screen a
 * progress call just stores the number.
 */
#include "game/data/loading_progress.h"

#include "engine/core/direct3d.h"
#include "engine/core/dx_registry.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/render/vertex_batch.h"
#include "game/session/game_session.h"
#include "platform/display/draw3d.h"

namespace Brask {

std::unique_ptr<LoadingScreen> CurrentLoadingScreen;
int LoadingPercent = 0;

void BeginLoading(bool startUp) {
    CurrentLoadingScreen = std::make_unique<LoadingScreen>(!startUp, false);
    CurrentLoadingScreen->FadeIn(1.0f);
    LoadingPercent = 0;
    // The first frame's time is measured from here, so whatever ran before the load does not eat
    // into the fade-in.
    FrameStartStamp = GameClockNow();
}

void SetLoadingProgress(int percent) {
    LoadingPercent = percent;
    LoadingProgressLoop();
}

void EndLoading() {
    if (!CurrentLoadingScreen) return;
    CurrentLoadingScreen->FadeOut(1.0f);
    // This call blocks until the fade-out has been drawn, so the screen may be destroyed only
    // after it.
    LoadingProgressLoop();
    CurrentLoadingScreen.reset();
    // The views clear colour only: the screen's pictures leave no depth behind.
    ClearGameWindowBlackAndDepth();
}

void LoadingProgressLoop() {
    if (CurrentLoadingScreen) RunLoadingFrames(*CurrentLoadingScreen, LoadingPercent);
}

void RunLoadingFrames(LoadingScreen& screen, int percent) {
    // A clock that stands still (a stalled counter, a scripted test clock)
    // would never end the fade: the loop gives up after that many frames.
    int stalled = 0;
    for (;;) {
        const double now = GameClockNow();
        FrameTime = now - FrameStartStamp;
        FrameStartStamp = now;
        // A clock running backwards counts as stalled too, and a single frame that advances starts
        // the count again.
        stalled = FrameTime > 0.0 ? 0 : stalled + 1;
        ClearGameWindowBlack();
        Zarngen::RenderStateManager.ResetStates();
        Zarngen::VertexBatch.BeginScene();
        Zarngen::MeshRenderer.ClearFaceLists();
        platform::Device3D* device = Zarngen::DirectXRegistry.device;
        if (device && DisplayWidth > 0 && DisplayHeight > 0) {
            Zarngen::ClipRect whole{};
            whole.top = 0;
            whole.left = 0;
            // The rectangle includes its last row and column: a 640 x 480 display gives right 639
            // and bottom 479.
            whole.bottom = DisplayHeight - 1;
            whole.right = DisplayWidth - 1;
            Zarngen::CDirect3DViewport::Viewport(whole);
        }
        const bool faded = screen.Draw(percent);
        // Deferred faces and batched vertices must go out before EndScene closes the scene.
        Zarngen::MeshRenderer.DrawDeferred();
        Zarngen::VertexBatch.Flush();
        if (device) device->EndScene();
        Zarngen::RenderStateManager.BeginFrame();
        FlipGameWindow();
        if (faded || stalled >= LOADING_STALLED_FRAMES) return;
    }
}

} // namespace Brask
