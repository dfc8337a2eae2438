// The engine clock and the processor clock measurement.
#pragma once

#include <cstdint>
#include <functional>

namespace Zarngen {

// Result of MeasureTscRate.
struct CpuSpeedInfo {
    std::uint32_t totalCycles = 0;
    std::uint32_t totalMicroseconds = 0;
    std::uint32_t rawMhz = 0;        // truncated
    std::uint32_t normalisedMhz = 0; // rounded
};

// Chooses the time base: always the system's monotonic counter. Raises
// CException "Win32 clock initialization failed." when there is no counter.
void ClockInit();

// Seconds since the counter's origin.
double ClockNow();

// Ticks per second of the chosen base (0 before ClockInit).
double ClockTickRate();

// True when the clock runs on the time-stamp counter (never: the monotonic
// counter does not drift with the processor's speed).
bool ClockUsesTimeStampCounter();

// The counters MeasureTscRate reads; tests script them.
struct TscRateProbe {
    std::function<bool(std::uint64_t*)> queryFrequency;
    std::function<std::uint64_t()> readCounter;
    std::function<std::uint64_t()> readTimeStamp;
};

// The processor's clock measured against the counter (3 to 20 tries of about
// 1000 counter ticks, unsigned 32-bit arithmetic). Zero when the counter is
// missing.
CpuSpeedInfo MeasureTscRate(const TscRateProbe& probe);
CpuSpeedInfo MeasureTscRate();

} // namespace Zarngen
