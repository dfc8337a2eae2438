// Level loads and saved games on the built show, in the harness's temporary
// working folder at 640 x 480 on the null backend: a level change to level 11
// or 12 built from the archives, the same change back to a level kept in its
// temporary file, a save of slot 1 and a load of slot 1.
//
// The loading screen draws frames until its one-second fades have run; on
// the harness's standing clock it would draw its frame limit at every step.
// While a load is timed the clock jumps a second at each read, so each fade
// ends on its first frame: the figures are the load's own work with one
// loading frame a step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <string>

#include "game/data/level_change.h"
#include "game/data/level_state.h"
#include "game/session/game_session.h"
#include "platform/system/clock.h"
#include "tools/play/play_harness.h"

namespace {

constexpr int FIRST_LEVEL = 11;
constexpr int SECOND_LEVEL = 12;

// The test clock a second further at each read while it lives; then back
// where the harness left it (the frame after a load rebases the game clock).
class QuickFades {
  public:
    QuickFades() : m_ticks(platform::ReadCounter()) {
        platform::SetTestClockStep(platform::MONOTONIC_COUNTER_FREQUENCY);
    }
    ~QuickFades() {
        platform::SetTestClockStep(0);
        platform::SetTestClockTicks(m_ticks);
    }
    QuickFades(const QuickFades&) = delete;
    QuickFades& operator=(const QuickFades&) = delete;

  private:
    std::uint64_t m_ticks;
};

brask_play::HarnessOptions ShowOptions() {
    brask_play::HarnessOptions options;
    options.width = 640;
    options.height = 480;
    return options;
}

// The level change the game frame runs, to the level; false with the error
// reported when it failed. fromArchives forgets the level was visited, so
// that it is built again from its data.
bool ChangeTo(benchmark::State& state, int level, bool fromArchives) {
    Brask::PendingLevel = static_cast<std::uint8_t>(level);
    if (fromArchives) Brask::LevelEntries[level].present = 0;
    Brask::LevelChangePending = 1;
    const QuickFades fades;
    try {
        Brask::ChangeLevel();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return false;
    }
    return true;
}

// The level is visited once first; then each iteration leaves for the other
// level untimed, runs a frame there and times the change back to the level
// of the argument.
void LevelChange(benchmark::State& state, bool fromArchives) {
    const int level = static_cast<int>(state.range(0));
    const int other = level == FIRST_LEVEL ? SECOND_LEVEL : FIRST_LEVEL;
    brask_play::PlayHarness harness(ShowOptions());
    if (!harness.StartNewGame() || !harness.RunFrames(2)) {
        state.SkipWithError(harness.Result().c_str());
        return;
    }
    if (!ChangeTo(state, level, false)) return;
    if (!harness.RunFrame()) {
        state.SkipWithError(harness.Result().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!ChangeTo(state, other, fromArchives)) return;
        if (!harness.RunFrame()) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
        state.ResumeTiming();
        if (!ChangeTo(state, level, fromArchives)) return;
        state.PauseTiming();
        if (!harness.RunFrame() || Brask::CurrentLevel != level) {
            state.SkipWithError(harness.Result().empty() ? "the level did not change"
                                                         : harness.Result().c_str());
            return;
        }
        state.ResumeTiming();
    }
}

void LevelLoad(benchmark::State& state) {
    LevelChange(state, true);
}
BENCHMARK(LevelLoad)->ArgName("level")->Arg(FIRST_LEVEL)->Arg(SECOND_LEVEL)->Unit(benchmark::kMillisecond);

void LevelReturn(benchmark::State& state) {
    LevelChange(state, false);
}
BENCHMARK(LevelReturn)->ArgName("level")->Arg(FIRST_LEVEL)->Arg(SECOND_LEVEL)->Unit(benchmark::kMillisecond);

// The game as the save page saves it, into slot 1.
void SaveSlot(benchmark::State& state) {
    brask_play::PlayHarness harness(ShowOptions());
    if (!harness.StartNewGame() || !harness.RunFrames(2)) {
        state.SkipWithError(harness.Result().c_str());
        return;
    }
    for (auto _ : state) {
        if (!harness.SaveGame(1)) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
    }
}
BENCHMARK(SaveSlot)->Unit(benchmark::kMillisecond);

// Slot 1 loaded as the load screen loads it, a frame run after each load.
void LoadSlot(benchmark::State& state) {
    brask_play::PlayHarness harness(ShowOptions());
    if (!harness.StartNewGame() || !harness.RunFrames(2) || !harness.SaveGame(1)) {
        state.SkipWithError(harness.Result().c_str());
        return;
    }
    for (auto _ : state) {
        bool loaded = false;
        {
            const QuickFades fades;
            loaded = harness.LoadGame(1);
        }
        if (!loaded) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
        state.PauseTiming();
        if (!harness.RunFrame()) {
            state.SkipWithError(harness.Result().c_str());
            return;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(LoadSlot)->Unit(benchmark::kMillisecond);

} // namespace
