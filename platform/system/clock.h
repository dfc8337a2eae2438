// The system's high-resolution counter: the monotonic clock, or a test clock
// that tests set by hand.
#pragma once

#include <cstdint>

namespace platform {

// Ticks per second of the monotonic counter.
constexpr std::uint64_t MONOTONIC_COUNTER_FREQUENCY = 10'000'000;

// Counter frequency in ticks per second; false when no counter exists.
bool QueryCounterFrequency(std::uint64_t* frequency);

// Current counter value in ticks (monotonic, arbitrary origin); the test
// clock's value while it is active.
std::uint64_t ReadCounter();

// The monotonic counter itself, whatever clock is active.
std::uint64_t ReadMonotonicCounter();

// Switches to the test clock: ReadCounter answers `ticks` until changed and
// QueryCounterFrequency answers `frequency` (0 = no counter).
void UseTestClock(std::uint64_t frequency, std::uint64_t ticks = 0);
void SetTestClockTicks(std::uint64_t ticks);
// Ticks the test clock moves forward after each read (0 = stands still).
void SetTestClockStep(std::uint64_t ticksPerRead);
void AdvanceTestClock(std::uint64_t ticks);
// Seconds are converted at the test clock's frequency.
void AdvanceTestClockSeconds(double seconds);
// Back to the monotonic clock.
void UseMonotonicClock();
bool TestClockActive();

} // namespace platform
