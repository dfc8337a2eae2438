// The whole game frame on the show's busiest stretches at 640 x 480 on the
// null backend: the whole-show scenario replayed from the menu, and each frame
// of the fight with the Scorcher and of the cast's entrance timed (the game
// task with the on-air view, the monitors, the HUD, the effects and the
// present). Median and 95th percentile of one frame, on the wall clock and in
// the calling thread's processor time; argument 1 draws on one core, 0 on all
// of them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "bench/frame_times.h"
#include "game/combat/bullets.h"
#include "game/combat/sfx_emitters.h"
#include "game/view/entity_passes.h"
#include "game/view/view_rows.h"
#include "tools/play/play_harness.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"

namespace {

// Frames of whole_show.play, first included, last not: the hero fires the
// pistol at the Scorcher (the most effects of the show), then the cast walks
// into room BB with three monitors on and the door's effects burning.
struct Stretch {
    int first, last;
};
constexpr Stretch STRETCHES[] = {{400, 800}, {1560, 1700}};
constexpr int LAST_FRAME = 1700;

bool Timed(int frame) {
    for (const Stretch& s : STRETCHES)
        if (frame >= s.first && frame < s.last) return true;
    return false;
}

std::optional<brask_play::PlayScript> WholeShow(std::string* error) {
    std::ifstream in(BRASK_SCENARIO_DIR "/whole_show.play");
    if (!in) {
        *error = "cannot read " BRASK_SCENARIO_DIR "/whole_show.play";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return brask_play::ParsePlayScript(text.str(), error);
}

// BRASK_RASTER_THREADS for the harness's display: a count, or unset for one
// thread a core; the variable's value before is put back at the end.
class RasterThreads {
  public:
    explicit RasterThreads(int count) {
        if (const char* before = std::getenv("BRASK_RASTER_THREADS")) m_before = before;
        if (count > 0)
            setenv("BRASK_RASTER_THREADS", std::to_string(count).c_str(), 1);
        else
            unsetenv("BRASK_RASTER_THREADS");
    }
    ~RasterThreads() {
        if (m_before)
            setenv("BRASK_RASTER_THREADS", m_before->c_str(), 1);
        else
            unsetenv("BRASK_RASTER_THREADS");
    }
    RasterThreads(const RasterThreads&) = delete;
    RasterThreads& operator=(const RasterThreads&) = delete;

  private:
    std::optional<std::string> m_before;
};

void GameFrame(benchmark::State& state) {
    std::string error;
    const auto script = WholeShow(&error);
    if (!script) {
        state.SkipWithError(error.c_str());
        return;
    }
    const RasterThreads threads(static_cast<int>(state.range(0)));
    brask_bench::FrameTimes times;
    double monitors = 0.0, bodies = 0.0, emitters = 0.0, bullets = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        brask_play::HarnessOptions options;
        options.seed = script->seed;
        options.step = script->step;
        options.width = 640;
        options.height = 480;
        brask_play::PlayHarness harness(options);
        if (!harness.StartNewGame()) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
        times.Clear();
        monitors = bodies = emitters = bullets = 0.0;
        std::string log;
        std::size_t next = 0;
        bool running = true;
        state.ResumeTiming();
        for (int frame = 1; running && frame < LAST_FRAME; ++frame) {
            while (running && next < script->events.size() && script->events[next].frame <= frame)
                running = brask_play::DeliverEvent(harness, script->events[next++], log);
            if (!running) break;
            if (!Timed(frame)) {
                running = harness.RunFrame();
                continue;
            }
            Brask::EntityCounts = {};
            times.Time([&] { running = harness.RunFrame(); });
            for (int row = 1; row < Brask::MAX_VIEW_ROWS; ++row)
                monitors += Brask::TabMonitor[row].state == 1 ? 1.0 : 0.0;
            bodies += Brask::EntityCounts.bodies;
            emitters += Brask::EntityCounts.emitterDraws;
            bullets += Brask::EntityCounts.bulletsDrawn;
        }
        state.PauseTiming();
        if (!running) {
            state.SkipWithError(("the run stopped: " + harness.Result()).c_str());
            return;
        }
        harness.Finish();
        state.ResumeTiming();
    }
    times.Report(state);
    // What the timed frames held, a frame on average.
    const double frames = static_cast<double>(times.wall.size());
    if (frames == 0.0) return;
    state.counters["monitors"] = monitors / frames;
    state.counters["bodies"] = bodies / frames;
    state.counters["emitter_draws"] = emitters / frames;
    state.counters["bullets"] = bullets / frames;
}
BENCHMARK(GameFrame)->ArgName("threads")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
