// The rasterizer's threads: a fixed set of workers that share out the items
// of one job at a time. The caller works too, and returns when every item
// is done and no worker is still inside the job; a worker that wakes late
// finds the items taken and leaves, so a busy machine delays a job by at
// most the item a slow worker holds. No allocation and no lock per job;
// idle workers spin briefly, then sleep on the job counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace platform::raster {

class Workers {
  public:
    // job(context, worker, item): worker 0 is the caller.
    using Job = void (*)(void* context, int worker, int item);

    // `count` workers in all, the caller included (at least 1).
    explicit Workers(int count);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int Count() const { return count_; } // fewer than asked when the system refused threads
    int Asked() const { return asked_; }
    // Runs job for every item in [0, items), each once, on whichever
    // workers come.
    void ForEach(int items, Job job, void* context);

  private:
    void Loop(int worker);
    void Work(int worker);

    int asked_;
    int count_;
    std::vector<std::thread> threads_;
    Job job_ = nullptr;
    void* context_ = nullptr;
    int items_ = 0;
    std::atomic<uint32_t> round_{0}; // bumped to wake the workers
    std::atomic<uint32_t> open_{0};  // the round workers may still join; 0 when closed
    std::atomic<int> next_{0};       // the next item to take
    std::atomic<int> done_{0};       // items finished
    std::atomic<int> inside_{0};     // workers between joining and leaving
    std::atomic<bool> stop_{false};
};

// The triangles of a draw binned by bands of rows, for the workers: one run
// of the triangles per binning item. Kept from draw to draw.
struct Bins {
    struct Run {
        std::vector<uint32_t> start;     // per band: the first of its triangles; then the end
        std::vector<uint32_t> cursor;    // per band while filling
        std::vector<uint32_t> triangles; // triangle indices, band after band
        std::vector<std::pair<int, int>> spans;
    };
    std::vector<Run> runs;
    int runCount = 0;
};

// Threads a rasterizer uses when none were asked for: BRASK_RASTER_THREADS
// when it holds a count from 1 to 64, else one per core.
int DefaultThreadCount();

} // namespace platform::raster
