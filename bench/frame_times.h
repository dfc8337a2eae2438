// Per-frame times of the frame benchmarks: the wall clock and the calling
// thread's processor time, reported as median and 95th percentile counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace brask_bench {

// The calling thread's processor time in milliseconds: with BRASK_RASTER_THREADS=1 the whole frame
// runs on this thread, so the figure holds on a machine other programs keep busy.
inline double ThreadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct FrameTimes {
    std::vector<double> wall, cpu;

    void Clear() {
        wall.clear();
        cpu.clear();
    }

    // Times one call of work.
    template <typename Work> void Time(Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = ThreadMilliseconds();
        work();
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(ThreadMilliseconds() - startCpu);
    }

    // Median and 95th percentile of the wall and thread times.
    void Report(benchmark::State& state) {
        if (wall.empty()) return;
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        state.counters["median_ms"] = wall[wall.size() / 2];
        state.counters["p95_ms"] = wall[wall.size() * 95 / 100];
        state.counters["thread_median_ms"] = cpu[cpu.size() / 2];
        state.counters["thread_p95_ms"] = cpu[cpu.size() * 95 / 100];
    }
};

} // namespace brask_bench
