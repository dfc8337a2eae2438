/*
 * Runs the engine clock on a chosen platform clock and the cycle-rate measurement on scripted
 * counters, so that expected times and rates follow from arithmetic. ClockInit takes its rate from
 * the platform clock in use at that moment, so a test selects the clock first and initialises
 * afterwards, and the fixture goes back to the monotonic clock in the same order. ScriptedCounters
 * gives MeasureTscRate three callbacks over one shared state, in which each counter read moves
 * time forward.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/clock.h"
#include "engine/core/cpu.h"
#include "engine/core/exception.h"
#include "platform/system/clock.h"
#include "platform/system/cpu_probe.h"

using namespace Zarngen;

namespace {

class ClockTest : public ::testing::Test {
  protected:
    void TearDown() override {
        platform::UseMonotonicClock();
        ClockInit();
    }
};

} // namespace

TEST_F(ClockTest, CounterValuesPastThirtyTwoBitsKeepFullPrecision) {
    // 2^32 + 5 = 4294967301 ticks at a million a second are 4294.967301 seconds; a count cut to 32
    // bits would give 0.000005.
    platform::UseTestClock(1'000'000, (std::uint64_t{1} << 32) + 5);
    ClockInit();
    EXPECT_FALSE(ClockUsesTimeStampCounter());
    EXPECT_DOUBLE_EQ(ClockTickRate(), 1'000'000.0);
    EXPECT_DOUBLE_EQ(ClockNow(), 4294.967301);
    // Differences across the 32-bit boundary stay exact.
    platform::SetTestClockTicks((std::uint64_t{1} << 32) - 250'000);
    const double before = ClockNow();
    // The two readings are 500,000 ticks apart, which makes 0.5 seconds although the low 32 bits
    // wrap between them.
    platform::SetTestClockTicks((std::uint64_t{1} << 32) + 250'000);
    EXPECT_DOUBLE_EQ(ClockNow() - before, 0.5);
}

TEST_F(ClockTest, MissingCounterFailsClockInit) {
    platform::UseTestClock(0);
    try {
        ClockInit();
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "Win32 clock initialization failed.");
    }
}

TEST_F(ClockTest, MonotonicClockNeverGoesBack) {
    platform::UseMonotonicClock();
    ClockInit();
    double last = ClockNow();
    for (int i = 0; i < 1000; ++i) {
        const double now = ClockNow();
        EXPECT_GE(now, last);
        last = now;
    }
}

namespace {

// Counter and time-stamp counter that advance by fixed steps on each read;
// the time-stamp step can change from try to try.
struct ScriptedCounters {
    std::uint64_t frequency = 1'000'000; // 1 tick = 1 microsecond
    std::uint64_t counter = 0xFFFFFE00u; // low 32 bits wrap in the first try
    std::uint64_t stamp = 0xFFFF0000u;
    std::uint64_t counterStep = 10;
    // The last entry is reused for later tries. The list must not be empty, as the lookup falls
    // back on its last index.
    std::vector<std::uint64_t> stampSteps; // per counter read, cycled by try
    int reads = 0;
    int readsPerTry = 0;

    // The callbacks capture this object by pointer, so it has to outlive the probe.
    TscRateProbe Probe() {
        TscRateProbe p;
        p.queryFrequency = [this](std::uint64_t* f) {
            *f = frequency;
            return frequency != 0;
        };
        p.readCounter = [this] {
            counter += counterStep;
            ++reads;
            return counter;
        };
        p.readTimeStamp = [this] {
            // Picks the try from the number of counter reads so far: with 106 reads a try, reads 1
            // to 106 use entry 0 and read 107 moves to entry 1. A readsPerTry of zero keeps entry
            // 0 for the whole run.
            const std::size_t t = readsPerTry ? static_cast<std::size_t>((reads - 1) / readsPerTry) : 0;
            stamp += stampSteps[t < stampSteps.size() ? t : stampSteps.size() - 1];
            return stamp;
        };
        return p;
    }
};

} // namespace

TEST(MeasureTscRate, AgreeingTriesStopAfterThree) {
    ScriptedCounters s;
    s.stampSteps = {2330}; // 233 cycles per microsecond, 10 us per read
    const CpuSpeedInfo info = MeasureTscRate(s.Probe());
    // 100 counter reads of 10 ticks per 1000-tick window: 1000 us a try.
    EXPECT_EQ(info.totalMicroseconds, 3u * 1000u);
    // 100 reads of 2330 cycles are 233,000 cycles in 1000 microseconds, hence 233 MHz.
    EXPECT_EQ(info.totalCycles, 3u * 233'000u);
    EXPECT_EQ(info.rawMhz, 233u);
    EXPECT_EQ(info.normalisedMhz, 233u);
}

TEST(MeasureTscRate, RoundsTheNormalisedRate) {
    struct Case {
        std::uint64_t stampStep; // per 10 us
        std::uint32_t raw, normalised;
    };
    // The raw rate drops the fraction. The normalised one rounds, but an exact half stays down:
    // 233.5 gives 233 while 233.6 gives 234.
    const Case cases[] = {
        {2338, 233, 234}, // 233.8 MHz
        {2335, 233, 233}, // 233.5: tenths 5, hundredths 50
        {2336, 233, 234}, // 233.6
        {2003, 200, 200}, // 200.3
    };
    for (const Case& c : cases) {
        ScriptedCounters s;
        s.stampSteps = {c.stampStep};
        const CpuSpeedInfo info = MeasureTscRate(s.Probe());
        EXPECT_EQ(info.rawMhz, c.raw) << c.stampStep;
        EXPECT_EQ(info.normalisedMhz, c.normalised) << c.stampStep;
    }
}

TEST(MeasureTscRate, DisagreeingTriesRetryUpToTwenty) {
    ScriptedCounters s;
    // Each try reads the counter once, 5 times while waiting 50 ticks, then 100 times.
    s.readsPerTry = 106;
    s.stampSteps = {1000, 3000, 1000, 3000}; // rates 100, 300, 100, 300, then 300...
    const CpuSpeedInfo settled = MeasureTscRate(s.Probe());
    // Tries 5 and 6 agree with try 4 at 300: six tries in all.
    EXPECT_EQ(settled.totalMicroseconds, 6u * 1000u);

    ScriptedCounters never;
    never.readsPerTry = 106;
    // Rates of 300 and 100 alternate, so no two neighbouring tries agree. Thirty entries outlast
    // the twenty tries, so the reused last entry does not come in and produce agreement.
    for (int i = 0; i < 30; ++i)
        never.stampSteps.push_back(i % 2 ? 1000 : 3000);
    EXPECT_EQ(MeasureTscRate(never.Probe()).totalMicroseconds, 20u * 1000u);
}

TEST(MeasureTscRate, MissingCounterGivesZero) {
    ScriptedCounters s;
    s.frequency = 0;
    s.stampSteps = {1};
    const CpuSpeedInfo info = MeasureTscRate(s.Probe());
    EXPECT_EQ(info.totalCycles, 0u);
    EXPECT_EQ(info.totalMicroseconds, 0u);
    EXPECT_EQ(info.rawMhz, 0u);
    EXPECT_EQ(info.normalisedMhz, 0u);
}

TEST(MovieProbes, AnswerAsTheEngineProbesWithThePlainFeatureWord) {
    EXPECT_EQ(VideoHasCpuid(), HasCpuid());
    EXPECT_EQ(VideoCpuVendor(), GetCpuVendor());
    // Leaf 1 returns family, model and stepping in the low half of EAX, the part compared here.
    EXPECT_EQ(VideoCpuSignature(), platform::Cpuid(1).eax & 0xFFFF);
    EXPECT_EQ(VideoCpuFeatures(), platform::Cpuid(1).edx) << "no extended leaf, no bit-22 adjustment";
    ScriptedCounters s;
    s.stampSteps = {2338};
    const CpuSpeedInfo info = VideoMeasureTscRate(s.Probe());
    EXPECT_EQ(info.rawMhz, 233u);
    EXPECT_EQ(info.normalisedMhz, 234u);
}
