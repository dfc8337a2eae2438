// The inventory's browsing frame at 800 x 600 on the show's first level,
// with items on all three rings: the median and 95th percentile of one
// frame's work over 240 frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "frontend/inventory/inventory_screen.h"
#include "game/session/carried_items.h"
#include "game/session/game_session.h"
#include "tools/play/play_harness.h"

namespace {

// Plays a new game up to the open inventory and then times 240 frames one by one. The setup runs
// with the benchmark's timer paused and moves in steps: wait for hero control, add the items,
// press the key, wait for the browsing state. Each wait is given a limit of 600, and a failure
// ends the benchmark with an error.
constexpr int FRAMES = 240;

void InventoryBrowsingFrame(benchmark::State& state) {
    std::vector<double> work;
    for (auto _ : state) {
        state.PauseTiming();
        brask_play::HarnessOptions options;
        options.width = 800;
        options.height = 600;
        brask_play::PlayHarness harness(options);
        // The wait runs only if the game has started, because || stops at the first failure.
        if (!harness.StartNewGame() ||
            !harness.RunUntil([] { return Brask::HeroControlEnabled == 1; }, 600)) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
        for (int item : {1, 2, 21, 63, 70, 91})
            Brask::AddInventoryItem(item, 1);
        harness.Tap("f4");
        if (!harness.RunUntil([] { return Brask::Inv.state == Brask::Browsing; }, 600)) {
            state.SkipWithError("the inventory did not open");
            return;
        }
        // Frames of an earlier iteration are dropped, so the figures describe the last one.
        work.clear();
        state.ResumeTiming();
        for (int frame = 0; frame < FRAMES; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            harness.RunFrame();
            work.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.PauseTiming();
        harness.Finish();
        state.ResumeTiming();
    }
    std::sort(work.begin(), work.end());
    if (work.empty()) return;
    // Of 240 sorted times these are the entries 120 and 228; 11 frames took at least as long as
    // the latter.
    state.counters["median_ms"] = work[work.size() / 2];
    state.counters["p95_ms"] = work[work.size() * 95 / 100];
}
// One iteration covers all 240 frames, so the benchmark's own time is their sum and the counters
// give the time per frame.
BENCHMARK(InventoryBrowsingFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
