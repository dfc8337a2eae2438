#include "platform/display/raster_workers.h"

#include <cstdlib>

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

Workers::Workers(int count) : count_(count < 1 ? 1 : count > MAX_THREADS ? MAX_THREADS : count) {
    threads_.reserve(static_cast<size_t>(count_ - 1));
    for (int k = 1; k < count_; ++k)
        threads_.emplace_back([this, k] { Loop(k); });
}

Workers::~Workers() {
    stop_.store(true, std::memory_order_relaxed);
    round_.fetch_add(1, std::memory_order_release);
    round_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void Workers::Run(Job job, void* context) {
    if (count_ == 1) {
        job(context, 0);
        return;
    }
    job_ = job;
    context_ = context;
    pending_.store(count_ - 1, std::memory_order_relaxed);
    round_.fetch_add(1, std::memory_order_release);
    round_.notify_all();
    job(context, 0);
    int left = pending_.load(std::memory_order_acquire);
    while (left != 0)
        left = WaitChange(pending_, left);
}

void Workers::Loop(int worker) {
    uint32_t seen = 0; // the round at construction: a worker may start after the first Run
    for (;;) {
        seen = WaitChange(round_, seen);
        if (stop_.load(std::memory_order_relaxed)) return;
        job_(context_, worker);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
    }
}

int DefaultThreadCount() {
    if (const char* text = std::getenv("BRASK_RASTER_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= MAX_THREADS) return static_cast<int>(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores > MAX_THREADS ? MAX_THREADS : static_cast<int>(cores);
}

} // namespace platform::raster
