// One whole on-air frame of the show's first level at 640 x 480 on the null backend: the on-air
// row, monitors 2 to 4, the inset row 7, the 2D layer and the present; the median of 300 frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "game/session/game_session.h"
#include "game/view/cameras.h"
#include "game/view/room_portals.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"
#include "game/view/views.h"
#include "tools/play/play_harness.h"

namespace {

constexpr int FRAMES = 300;

void ViewFrame(benchmark::State& state) {
    std::vector<double> work;
    for (auto _ : state) {
        state.PauseTiming();
        brask_play::HarnessOptions options;
        options.width = 640;
        options.height = 480;
        brask_play::PlayHarness harness(options);
        if (!harness.StartNewGame() || !harness.RunFrames(2)) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
        // Fixed cameras in room AA looking through the door to BB, and in BB and CC.
        Brask::SetupStaticCamera(20, {-2100.0f, -300.0f, -2750.0f}, {-1000.0f, -200.0f, -2300.0f});
        Brask::SetupStaticCamera(21, {-900.0f, -300.0f, -2800.0f}, {300.0f, -100.0f, -1800.0f});
        Brask::SetupStaticCamera(22, {-900.0f, -300.0f, -400.0f}, {300.0f, -100.0f, -1600.0f});
        Brask::SetViewRowCamera(0, 20);
        const int cameras[] = {21, 22, 20, 21};
        int n = 0;
        for (int row : {2, 3, 4, 7}) {
            Brask::SetViewRowCamera(row, cameras[n++]);
            Brask::SetViewRowState(row, 1);
        }
        work.clear();
        state.ResumeTiming();
        for (int frame = 0; frame < FRAMES; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            Brask::RenderViews();
            Brask::FlipGameWindow();
            work.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        // What the last view drew: its rooms and nodes.
        state.counters["rooms"] = static_cast<double>(Brask::VisitedRooms.size());
        state.counters["nodes"] = static_cast<double>(Brask::VisibleObjects.size());
        harness.Finish();
        state.ResumeTiming();
    }
    std::sort(work.begin(), work.end());
    if (work.empty()) return;
    state.counters["median_ms"] = work[work.size() / 2];
}
BENCHMARK(ViewFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
