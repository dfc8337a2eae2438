// The rasterizer's threads: a fixed set of workers that each run one job a
// round. The caller is worker 0 and returns when every worker has finished.
// Rounds cost two atomic operations each and no allocation; idle workers
// spin briefly, then sleep on the round counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace platform::raster {

class Workers {
  public:
    using Job = void (*)(void* context, int worker);

    // `count` workers in all, the caller included (at least 1).
    explicit Workers(int count);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int Count() const { return count_; }
    // Runs job(context, k) for every k in [0, Count()), k = 0 on the caller.
    void Run(Job job, void* context);

  private:
    void Loop(int worker);

    int count_;
    std::vector<std::thread> threads_;
    Job job_ = nullptr;
    void* context_ = nullptr;
    std::atomic<uint32_t> round_{0};
    std::atomic<int> pending_{0};
    std::atomic<bool> stop_{false};
};

// Threads a rasterizer uses when none were asked for: BRASK_RASTER_THREADS
// when it holds a count from 1 to 64, else one per core.
int DefaultThreadCount();

} // namespace platform::raster
