/*
 * Runs a job's items on a fixed set of threads plus the caller. ForEach publishes the job in plain
 * fields, opens a numbered round and wakes the threads, and then everyone draws item numbers from
 * one shared counter. The caller waits first for all items to finish and then for every joined
 * thread to leave, since only then may the plain fields be rewritten. ForEach must therefore not
 * be nested or called from two threads at once on the same object.
 */
#include "platform/display/raster_workers.h"

#include <cstdlib>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform::raster {

namespace {

constexpr int SPIN_ROUNDS = 4000; // about 20 to 100 microseconds of pause before sleeping
constexpr int MAX_THREADS = 64;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until `value` differs from `seen`; returns the new value.
template <typename T> T WaitChange(const std::atomic<T>& value, T seen) {
    for (int i = 0; i < SPIN_ROUNDS; ++i) {
        const T now = value.load(std::memory_order_acquire);
        if (now != seen) return now;
        Pause();
    }
    for (;;) {
        value.wait(seen, std::memory_order_acquire);
        const T now = value.load(std::memory_order_acquire);
        if (now != seen) return now;
    }
}

} // namespace

Workers::Workers(int count)
    : asked_(count < 1             ? 1
             : count > MAX_THREADS ? MAX_THREADS
                                   : count),
      count_(asked_) {
    threads_.reserve(static_cast<size_t>(count_ - 1));
    for (int k = 1; k < count_; ++k) {
        try {
            threads_.emplace_back([this, k] { Loop(k); });
        } catch (const std::system_error&) {
            // Stopping at the first refusal keeps worker numbers dense, from 0 to count_ - 1.
            break; // the system refused a thread: draw with those there are
        }
    }
    count_ = static_cast<int>(threads_.size()) + 1;
}

Workers::~Workers() {
    // The flag is set before the round changes, so the release below makes it visible to each
    // thread that wakes.
    stop_.store(true, std::memory_order_relaxed);
    round_.fetch_add(1, std::memory_order_release);
    round_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void Workers::ForEach(int items, Job job, void* context) {
    if (items <= 0) return;
    if (count_ == 1) {
        for (int i = 0; i < items; ++i)
            job(context, 0, i);
        return;
    }
    job_ = job;
    context_ = context;
    items_ = items;
    next_.store(0, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    uint32_t round = round_.load(std::memory_order_relaxed) + 1;
    // After 0xFFFFFFFF the counter wraps to 0, which in open_ would read as closed.
    if (round == 0) round = 1; // 0 means closed
    open_.store(round, std::memory_order_seq_cst);
    round_.store(round, std::memory_order_release);
    round_.notify_all();
    Work(0);
    int done = done_.load(std::memory_order_acquire);
    while (done != items)
        done = WaitChange(done_, done);
    // Close the round, then let out the workers still inside it.
    open_.store(0, std::memory_order_seq_cst);
    // A thread raises inside_ before it reads open_, so it either sees the round closed or is
    // counted here. Sequential consistency on both sides rules out missing both.
    int inside = inside_.load(std::memory_order_seq_cst);
    while (inside != 0)
        inside = WaitChange(inside_, inside);
}

void Workers::Work(int worker) {
    for (;;) {
        // The counter runs past the end: with 3 items, two workers draw 0 to 2 and then 3 and 4,
        // which send them home.
        const int item = next_.fetch_add(1, std::memory_order_relaxed);
        if (item >= items_) return;
        job_(context_, worker, item);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == items_) done_.notify_all();
    }
}

void Workers::Loop(int worker) {
    uint32_t seen = 0; // the round at construction: a worker may start after the first job
    for (;;) {
        seen = WaitChange(round_, seen);
        if (stop_.load(std::memory_order_relaxed)) return;
        inside_.fetch_add(1, std::memory_order_seq_cst);
        // A late thread holding an old round number fails this test, then picks up the newer round
        // on its next turn.
        if (open_.load(std::memory_order_seq_cst) == seen) Work(worker);
        if (inside_.fetch_sub(1, std::memory_order_seq_cst) == 1) inside_.notify_all();
    }
}

int DefaultThreadCount() {
    if (const char* text = std::getenv("BRASK_RASTER_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        // The whole text must be a number, so "8x" or an empty value falls back to the core count.
        if (end != text && *end == '\0' && n >= 1 && n <= MAX_THREADS) return static_cast<int>(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return cores == 0 ? 1 : cores > MAX_THREADS ? MAX_THREADS : static_cast<int>(cores);
}

} // namespace platform::raster
