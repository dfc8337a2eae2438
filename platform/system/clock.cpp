/*
 * Answers counter reads either from CLOCK_MONOTONIC or from file-level test values, with one flag
 * choosing between them. The test setters change those values whether or not the flag is set, but
 * UseTestClock overwrites them all. The variables have no lock.
 */
#include "platform/system/clock.h"

#include <time.h>

namespace platform {

namespace {
bool g_testClock = false;
std::uint64_t g_testFrequency = 0;
std::uint64_t g_testTicks = 0;
std::uint64_t g_testStep = 0;
} // namespace

bool QueryCounterFrequency(std::uint64_t* frequency) {
    std::uint64_t f = g_testClock ? g_testFrequency : MONOTONIC_COUNTER_FREQUENCY;
    if (f == 0) return false;
    if (frequency) *frequency = f;
    return true;
}

std::uint64_t ReadCounter() {
    if (g_testClock) {
        // Answers the value before stepping: from 100 with a step of 5, reads give 100, then 105.
        const std::uint64_t now = g_testTicks;
        g_testTicks += g_testStep;
        return now;
    }
    return ReadMonotonicCounter();
}

std::uint64_t ReadMonotonicCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // One tick is 100 ns, so 2 s and 350 ns give 20,000,003 ticks.
    return static_cast<std::uint64_t>(ts.tv_sec) * MONOTONIC_COUNTER_FREQUENCY +
           static_cast<std::uint64_t>(ts.tv_nsec) / (1'000'000'000 / MONOTONIC_COUNTER_FREQUENCY);
}

void UseTestClock(std::uint64_t frequency, std::uint64_t ticks) {
    g_testClock = true;
    g_testFrequency = frequency;
    g_testTicks = ticks;
    // Clears the step, so SetTestClockStep must come after this call.
    g_testStep = 0;
}

void SetTestClockTicks(std::uint64_t ticks) {
    g_testTicks = ticks;
}

void SetTestClockStep(std::uint64_t ticksPerRead) {
    g_testStep = ticksPerRead;
}

void AdvanceTestClock(std::uint64_t ticks) {
    g_testTicks += ticks;
}

void AdvanceTestClockSeconds(double seconds) {
    // Adding 0.5 rounds to the nearest tick: 0.0016 s at 1000 ticks per second is 1.6, which
    // becomes 2.
    g_testTicks += static_cast<std::uint64_t>(seconds * static_cast<double>(g_testFrequency) + 0.5);
}

void UseMonotonicClock() {
    g_testClock = false;
}

bool TestClockActive() {
    return g_testClock;
}

} // namespace platform
