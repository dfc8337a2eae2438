/*
 * Exercises the random generator, the backend choice, the string resources, the counter, the
 * processor probe and the message box. Seed, backend choice, clock and message box sink are shared
 * by the whole process, and there is no fixture, so the tests set and restore them in their own
 * bodies. The backend is read from the environment once and then kept, so a changed variable
 * counts after a reset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/backend.h"
#include "platform/system/clock.h"
#include "platform/system/cpu_probe.h"
#include "platform/system/game_random.h"
#include "platform/system/message_box.h"
#include "platform/system/string_resources.h"

using namespace platform;

TEST(GameRandom, FirstValuesFromSeedOne) {
    GameSeed(1);
    // These are the well-known first values of the Windows C runtime's rand() from seed 1, so the
    // sequence must match exactly and not merely look random.
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169};
    std::vector<int> got;
    for (std::size_t i = 0; i < expected.size(); ++i)
        got.push_back(GameRandom());
    EXPECT_EQ(got, expected);

    // A local generator is independent of the game's.
    RandomGenerator local(1);
    // The game's generator is seeded again before the local one draws. If the two shared state,
    // the last line would get the third value, 6334, instead of 41.
    GameSeed(1);
    EXPECT_EQ(local.Next(), 41);
    EXPECT_EQ(local.Next(), 18467);
    EXPECT_EQ(GameRandom(), 41);
}

TEST(GameRandom, StaysInRangeAndReseedRepeats) {
    // The seed is part of the test: with another one, 100000 draws need not hit both end values
    // exactly.
    RandomGenerator r(367);
    // The bounds start at the opposite ends so that the draws pull them outwards.
    int lowest = GAME_RANDOM_MAX, highest = 0;
    std::vector<int> first;
    for (int i = 0; i < 100000; ++i) {
        const int v = r.Next();
        if (i < 8) first.push_back(v);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, GAME_RANDOM_MAX);
    r.Seed(367);
    for (int v : first)
        EXPECT_EQ(r.Next(), v);
}

TEST(Backend, ChosenFromEnvironment) {
    EXPECT_EQ(BackendFromName(nullptr), Backend::Sdl);
    EXPECT_EQ(BackendFromName("null"), Backend::Null);
    EXPECT_EQ(BackendFromName("sdl"), Backend::Sdl);
    // Names are compared with their case, so this one is not the null backend and falls to the
    // default.
    EXPECT_EQ(BackendFromName("NULL"), Backend::Sdl);
    const char* saved = std::getenv("BRASK_PLATFORM");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::string keep = saved ? saved : "";
    setenv("BRASK_PLATFORM", "null", 1);
    ResetBackendChoice();
    EXPECT_EQ(CurrentBackend(), Backend::Null);
    setenv("BRASK_PLATFORM", "sdl", 1);
    EXPECT_EQ(CurrentBackend(), Backend::Null); // chosen once
    ResetBackendChoice();
    EXPECT_EQ(CurrentBackend(), Backend::Sdl);
    if (saved) {
        setenv("BRASK_PLATFORM", keep.c_str(), 1);
    } else {
        unsetenv("BRASK_PLATFORM");
    }
    // Drops the choice made above, so later tests read the restored variable.
    ResetBackendChoice();
}

TEST(StringResources, ProductName) {
    EXPECT_EQ(LoadStringResource(6), "Vorlane");
    EXPECT_EQ(LoadStringResource(STRING_PRODUCT_NAME), "Vorlane");
    EXPECT_EQ(LoadStringResource(7), "");
    // The filler is not zero, so the terminator must have been written by the call. Four bytes
    // hold "Vor" and the terminator, and the answer 3 leaves the terminator out.
    char buffer[4] = {'z', 'z', 'z', 'z'};
    EXPECT_EQ(LoadStringResource(6, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "Vor");
    EXPECT_EQ(LoadStringResource(99, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(Clock, TestClockIsSetByHand) {
    // 1000 ticks a second, starting at 5. Adding 10 gives 15, and a quarter of a second adds 250
    // more, so 265.
    UseTestClock(1000, 5);
    std::uint64_t f = 0;
    EXPECT_TRUE(QueryCounterFrequency(&f));
    EXPECT_EQ(f, 1000u);
    EXPECT_EQ(ReadCounter(), 5u);
    EXPECT_EQ(ReadCounter(), 5u);
    AdvanceTestClock(10);
    EXPECT_EQ(ReadCounter(), 15u);
    AdvanceTestClockSeconds(0.25);
    EXPECT_EQ(ReadCounter(), 265u);
    // The step is added after a read: the first still answers 265, the second 267.
    SetTestClockStep(2);
    EXPECT_EQ(ReadCounter(), 265u);
    EXPECT_EQ(ReadCounter(), 267u);
    // A frequency of 0 plays a machine without a counter.
    UseTestClock(0);
    EXPECT_FALSE(QueryCounterFrequency(&f));
    UseMonotonicClock();
    EXPECT_FALSE(TestClockActive());
    EXPECT_TRUE(QueryCounterFrequency(&f));
    EXPECT_EQ(f, MONOTONIC_COUNTER_FREQUENCY);
    const std::uint64_t a = ReadCounter();
    EXPECT_GE(ReadCounter(), a);
}

TEST(CpuProbe, AnswersOnThisMachine) {
#if defined(__x86_64__)
    EXPECT_TRUE(CpuidAvailable());
    EXPECT_GE(Cpuid(0).eax, 1u);             // highest leaf
    EXPECT_NE(Cpuid(1).edx & (1u << 0), 0u); // floating-point unit
    EXPECT_TRUE(SseInstructionsRun());
    const std::uint64_t a = ReadTimeStampCounter();
    EXPECT_GE(ReadTimeStampCounter(), a);
#else
    EXPECT_FALSE(CpuidAvailable());
    EXPECT_EQ(Cpuid(0).eax, 0u);
#endif
}

namespace {
// The sink is a plain function without a context argument, so it leaves what it received in these
// globals, copied into strings that outlast the call.
std::string BoxText, BoxCaption;
MessageBoxIcon BoxIcon = MessageBoxIcon::Information;
void RecordBox(const char* text, const char* caption, MessageBoxIcon icon) {
    BoxText = text;
    BoxCaption = caption;
    BoxIcon = icon;
}
} // namespace

TEST(MessageBox, SinkOrStandardErrorWithoutDisplay) {
    // The setter answers the previous sink: none at first, then RecordBox when it is taken out
    // below.
    EXPECT_EQ(SetMessageBoxSink(&RecordBox), nullptr);
    ShowMessageBox("it broke", "Error", MessageBoxIcon::Error);
    EXPECT_EQ(BoxText, "it broke");
    EXPECT_EQ(BoxCaption, "Error");
    EXPECT_EQ(BoxIcon, MessageBoxIcon::Error);
    EXPECT_EQ(SetMessageBoxSink(nullptr), &RecordBox);

    // The test suite runs on the null backend: the box goes to standard error.
    setenv("BRASK_PLATFORM", "null", 1);
    ResetBackendChoice();
    ::testing::internal::CaptureStderr();
    ShowMessageBox("no display", "GTZ Packing Error", MessageBoxIcon::Warning);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "GTZ Packing Error: no display\n");
    ResetBackendChoice();
}
