// Cost of the credits background's grid each frame: 33 x 46 points, each a
// ray against the tunnel wall, its texture coordinates, the push away from
// three light points and the brightness.
#include <benchmark/benchmark.h>

#include "frontend/screens/credits_background.h"
#include "game/session/game_session.h"

namespace {

void BM_CreditsBackgroundAnimate(benchmark::State& state) {
    Brask::DisplayWidth = 800;
    Brask::DisplayHeight = 600;
    Brask::FrameTime = 1.0 / 60.0;
    Brask::CreditsBackground background(nullptr, nullptr);
    for (auto _ : state) {
        background.Animate();
        benchmark::DoNotOptimize(background.Vertex(16, 22));
    }
    state.SetItemsProcessed(state.iterations() * Brask::CREDITS_GRID_ROWS * Brask::CREDITS_GRID_COLUMNS);
}

BENCHMARK(BM_CreditsBackgroundAnimate)->Unit(benchmark::kMicrosecond);

} // namespace
