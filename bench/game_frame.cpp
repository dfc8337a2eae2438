// The whole game frame on the show's first level: 600 frames of the hero
// walking forward at 640 x 480, with the median and 95th percentile of one
// frame's work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/key_tables.h"
#include "game/data/game_settings.h"
#include "tools/play/play_harness.h"

namespace {

constexpr int FRAMES = 600;

void GameFrame(benchmark::State& state) {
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
        harness.KeyDown(Zarngen::KeyNameOf(Brask::GameSettings.ForwardMove & 0xFFFF));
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
    state.counters["median_ms"] = work[work.size() / 2];
    state.counters["p95_ms"] = work[work.size() * 95 / 100];
}
BENCHMARK(GameFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
