#include "media/movie/player_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "media/movie/player_log.h"
#include "platform/system/clock.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

class PlayerClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::UseTestClock(1000, 0);
        ResetPlayerClock();
    }
    void TearDown() override {
        platform::UseMonotonicClock();
        ResetPlayerClock();
    }
    static void At(std::uint64_t ms) { platform::SetTestClockTicks(ms); }
};

} // namespace

TEST_F(PlayerClockTest, StopwatchStopAndResume) {
    CStopwatch watch;
    At(1000);
    watch.Start();
    At(1500);
    watch.Stop();
    At(2000);
    EXPECT_DOUBLE_EQ(watch.Measure(), 500000.0); // held at the stop
    At(3000);
    watch.Resume();
    At(3200);
    EXPECT_DOUBLE_EQ(watch.Measure(), 700000.0);
    // Through the base interface, as made by the plain-function create.
    std::unique_ptr<CStopwatchBase> made = CreateStopwatch();
    made->Start();
    At(3300);
    EXPECT_DOUBLE_EQ(made->Measure(), 100000.0);
    CStopwatchBase empty;
    empty.Start();
    EXPECT_DOUBLE_EQ(empty.Measure(), 0.0);
}

TEST_F(PlayerClockTest, PauseTakesTimeOutOfTheClock) {
    At(100);
    EXPECT_DOUBLE_EQ(PlayerClockNow(), 100.0);
    PauseClock();
    At(400);
    ResumeClock();
    EXPECT_DOUBLE_EQ(PlayerClockNow(), 100.0);
    At(450);
    EXPECT_DOUBLE_EQ(PlayerClockNow(), 150.0);
    EXPECT_TRUE(HasHighResolutionCounter());
    EXPECT_DOUBLE_EQ(HighResolutionFrequency(), 1000.0);
}

TEST(PlayerLogTest, CountedEnableAndBoundedLines) {
    brask_test::TempFolder folder;
    const auto path = folder.Path() / "log.txt";
    ResetLog();
    OpenLogFile(path.c_str());
    WriteLog("off");
    EnableLog();
    EnableLog();
    DisableLog();
    EXPECT_TRUE(LogEnabled());
    WriteLog("line %d", 1);
    WriteLogRaw("raw");
    WriteLogRaw("%s", std::string(10000, 'x').c_str());
    DisableLog();
    EXPECT_FALSE(LogEnabled());
    WriteLog("off again");
    CloseLogFile();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "line 1\nraw" + std::string(4095, 'x'));
    ResetLog();
}
