// The rasterizer's worker pool: every item of every job runs exactly once,
// whatever the number of workers and items, round after round.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/display/raster_workers.h"

namespace {

using platform::raster::Workers;

struct Tally {
    std::vector<std::atomic<int>> runs;
    std::atomic<int> badWorker{0};
    int workers = 0;
    explicit Tally(int items) : runs(static_cast<size_t>(items)) {}
};

TEST(RasterWorkers, EveryItemRunsOnceInEveryRound) {
    for (int count : {1, 2, 3, 7}) {
        Workers pool(count);
        EXPECT_EQ(pool.Count(), count);
        for (int round = 0; round < 300; ++round) {
            const int items = round % 11; // none, fewer than the workers, more
            Tally tally(items);
            tally.workers = count;
            pool.ForEach(
                items,
                [](void* context, int worker, int item) {
                    auto& t = *static_cast<Tally*>(context);
                    if (worker < 0 || worker >= t.workers) t.badWorker.fetch_add(1);
                    t.runs[static_cast<size_t>(item)].fetch_add(1);
                },
                &tally);
            // Once ForEach returns, no worker touches the job any more.
            for (int i = 0; i < items; ++i)
                ASSERT_EQ(tally.runs[static_cast<size_t>(i)].load(), 1) << count << " workers, item " << i;
            ASSERT_EQ(tally.badWorker.load(), 0);
        }
    }
}

TEST(RasterWorkers, CountIsKeptInRange) {
    EXPECT_EQ(Workers(0).Count(), 1);
    EXPECT_EQ(Workers(1000).Count(), 64);
}

} // namespace
