/*
 * Turns a monotonic counter into seconds and estimates the processor clock by counting time-stamp
 * cycles over short counter intervals. The seconds rest on one shared tick rate, which ClockNow
 * fills through ClockInit while it is still zero. The measurement keeps no shared state: it reads
 * its counters through a probe, and the overload without arguments builds one from the platform
 * counters.
 */
#include "engine/core/clock.h"

#include <cstdlib>

#include "engine/core/exception.h"
#include "platform/system/clock.h"
#include "platform/system/cpu_probe.h"

namespace Zarngen {

namespace {
bool g_useTimeStamp = false;
double g_tickRate = 0.0;
} // namespace

void ClockInit() {
    g_useTimeStamp = false;
    std::uint64_t frequency = 0;
    if (!platform::QueryCounterFrequency(&frequency)) {
        throw CException("Win32 clock initialization failed.");
    }
    g_tickRate = static_cast<double>(frequency);
}

double ClockNow() {
    if (g_tickRate == 0.0) ClockInit();
    return static_cast<double>(platform::ReadCounter()) / g_tickRate;
}

double ClockTickRate() {
    return g_tickRate;
}

bool ClockUsesTimeStampCounter() {
    return g_useTimeStamp;
}

CpuSpeedInfo MeasureTscRate(const TscRateProbe& probe) {
    CpuSpeedInfo result;
    std::uint64_t frequency64 = 0;
    if (!probe.queryFrequency(&frequency64)) return result;
    const std::uint32_t frequency = static_cast<std::uint32_t>(frequency64);
    // The conversion to microseconds divides by frequency / 10, so a frequency below 10 ends here
    // with a zero result.
    if (frequency / 10 == 0) return result;

    auto counter = [&] { return static_cast<std::uint32_t>(probe.readCounter()); };
    auto stamp = [&] { return static_cast<std::uint32_t>(probe.readTimeStamp()); };
    auto spread = [](std::uint32_t f, std::uint32_t total) {
        // Comparing 3 * f with the sum avoids a division: it is true when f lies more than 1 from
        // the mean of the three. For 2400, 2400 and 2406 the sum is 7206, and 7218 - 7206 = 12
        // asks for another try.
        return std::llabs(3 * static_cast<long long>(f) - static_cast<long long>(total)) > 3;
    };

    std::uint32_t f1 = 0, f2 = 0, f3 = 0;
    int tries = 0;
    for (;;) {
        ++tries;
        f3 = f2;
        f2 = f1;
        std::uint32_t t0 = counter();
        std::uint32_t t1 = t0;
        std::uint32_t stamp0 = 0, stamp1 = 0;
        // Waiting 50 ticks pairs stamp0 with a fresh counter reading, which becomes the start.
        // Unsigned differences stay right when the 32-bit counter wraps.
        while (t1 - t0 < 50) {
            t1 = counter();
            stamp0 = stamp();
        }
        t0 = t1;
        do {
            t1 = counter();
            stamp1 = stamp();
        } while (t1 - t0 < 1000);

        const std::uint32_t cycles = stamp1 - stamp0;
        // At 10,000,000 ticks per second, 1000 ticks give 100,000,000 / 1,000,000 = 100
        // microseconds.
        const std::uint32_t microseconds = (t1 - t0) * 100000u / (frequency / 10);
        result.totalCycles += cycles;
        result.totalMicroseconds += microseconds;
        if (microseconds != 0) {
            f1 = cycles / microseconds;
            if (cycles % microseconds > microseconds / 2) ++f1;
        } else {
            f1 = 0;
        }
        const std::uint32_t total = f1 + f2 + f3;
        if (tries < 3) continue;
        if (tries < 20 && (spread(f1, total) || spread(f2, total) || spread(f3, total))) continue;
        break;
    }

    if (result.totalMicroseconds == 0) return result;
    const std::uint32_t raw = result.totalCycles / result.totalMicroseconds;
    std::uint32_t tenths = result.totalCycles * 10u / result.totalMicroseconds;
    const std::uint32_t hundredths = result.totalCycles * 100u / result.totalMicroseconds;
    // Rounding goes up from a remainder of 6, not 5, here and again for the whole value: tenths of
    // 23997 against a raw 2399 leave 7, giving 2400.
    if (static_cast<long long>(hundredths) - 10LL * tenths >= 6) ++tenths;
    result.rawMhz = raw;
    result.normalisedMhz = raw;
    if (static_cast<long long>(tenths) - 10LL * raw >= 6) ++result.normalisedMhz;
    return result;
}

CpuSpeedInfo MeasureTscRate() {
    TscRateProbe probe;
    // Always the real counter: a test clock standing still would never end a try.
    probe.queryFrequency = [](std::uint64_t* f) {
        *f = platform::MONOTONIC_COUNTER_FREQUENCY;
        return true;
    };
    probe.readCounter = [] { return platform::ReadMonotonicCounter(); };
    probe.readTimeStamp = [] { return platform::ReadTimeStampCounter(); };
    return MeasureTscRate(probe);
}

} // namespace Zarngen
