// The game clock: frame-time clamp, time scale, capture, pause, freeze and
// resume, the interval flags and the run clock.
#include "session_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class GameClockTest : public SessionTest {};

TEST_F(GameClockTest, AStallGivesOneTwelfthTimesTheFactorAtEachLevel) {
    // Indexed by the time scale level, so it needs one entry for each of the TIME_SCALE_LEVELS
    // levels.
    const double factors[] = {1.0, 0.5, 0.2, 0.1, 0.02, 3.0};
    for (int level = 0; level < TIME_SCALE_LEVELS; ++level) {
        SCOPED_TRACE(level);
        TimeScaleLevel = level;
        Frame(0.5);
        // The clamp comes before the factor. At level 5 the result is 3 / 12 = 0.25 s, which a
        // clamp applied afterwards would cut back to 1/12.
        EXPECT_DOUBLE_EQ(FrameTime, factors[level] / 12.0);
    }
}

TEST_F(GameClockTest, TheClampComparesWithTheSinglePrecisionTwelfth) {
    // Just below the float value of 1/12 but above the double: kept.
    FrameTime = 0.0833333340;
    ClampFrameTime();
    EXPECT_DOUBLE_EQ(FrameTime, 0.0833333340);
    FrameTime = 0.0833333400;
    ClampFrameTime();
    EXPECT_DOUBLE_EQ(FrameTime, 1.0 / 12.0);
}

TEST_F(GameClockTest, CaptureAdvancesOneTwentyFourthAtEveryLevel) {
    FrameCapture = 1;
    for (int level = 0; level < TIME_SCALE_LEVELS; ++level) {
        SCOPED_TRACE(level);
        TimeScaleLevel = level;
        // The real step runs from 0.001 s to 0.151 s, on both sides of the clamp, and must have no
        // effect on the captured frame time.
        const auto trace = Frame(level * 0.03 + 0.001);
        EXPECT_DOUBLE_EQ(FrameTime, 1.0 / 24.0);
        EXPECT_TRUE(Has(trace, "WriteScreenshot"));
    }
}

TEST_F(GameClockTest, PausedFramesKeepRunningTimeZeroAndTheFlagsDownWhileDeathsRun) {
    Frame(0.01);
    EXPECT_GT(RunningTime, 0.0f);
    GamePaused = 1;
    // A hundred frames of 0.05 s make 5 s of real time, longer than the longest interval, so a
    // timer that still ran would raise its flag.
    for (int i = 0; i < 100; ++i) {
        const auto trace = Frame(0.05);
        ASSERT_TRUE(Has(trace, "UpdateCharacterDeaths"));
        ASSERT_FALSE(Has(trace, "UpdateRealTimeLights"));
        ASSERT_EQ(FrameTime, 0.0);
        ASSERT_EQ(RunningTime, 0.0f);
        for (int flag : IntervalFlags)
            ASSERT_EQ(flag, 0);
    }
}

TEST_F(GameClockTest, FreezeFreezeResumeRestoresTheFirstFreeze) {
    Frame(0.05);
    platform::AdvanceTestClockSeconds(0.01);
    FreezeGameClock();
    platform::AdvanceTestClockSeconds(1.0);
    FreezeGameClock();
    platform::AdvanceTestClockSeconds(3.0);
    ResumeGameClock();
    // 0.05 + 0.01 s had passed at the first freeze. The second freeze must not move that point, or
    // the clock would resume at 1.06.
    EXPECT_DOUBLE_EQ(GameClockNow(), 0.06);
    // The frame's stamps stay where the frame started.
    EXPECT_DOUBLE_EQ(FrameStartStamp, 0.05);
    EXPECT_DOUBLE_EQ(RemeasureStamp, 0.05);
    // The stall is left out of the next frame, the time before it is not.
    Frame(0.02);
    // 0.01 s before the freeze plus 0.02 s after the resume.
    EXPECT_NEAR(FrameTime, 0.03, 1e-9);
}

TEST_F(GameClockTest, AStallInsideAFrameNeitherCountsNorTakesTheFrameTimeBeforeIt) {
    // A stall of any length, or none, between two frames 0.02 s apart.
    const double stalls[] = {-1.0, 0.0, 0.004, 0.5, 30.0};
    for (double stall : stalls) {
        SCOPED_TRACE(stall);
        // Each round begins from a fresh session with a running clock, so one stall cannot carry
        // over into the next.
        ResetGameSession();
        ResumeGameClock();
        Frame(0.05);
        const double before = GameClockNow();
        platform::AdvanceTestClockSeconds(0.01);
        if (stall >= 0.0) {
            FreezeGameClock();
            platform::AdvanceTestClockSeconds(stall);
            ResumeGameClock();
        }
        Frame(0.01);
        EXPECT_NEAR(FrameTime, 0.02, 1e-9);
        EXPECT_NEAR(GameClockNow() - before, 0.02, 1e-9);
    }
}

TEST_F(GameClockTest, TheFrameAfterALoadStartsItsFrameTimeAgain) {
    Frame(0.05);
    platform::AdvanceTestClockSeconds(0.01);
    LevelJustLoaded = 1;
    Frame(0.0);
    // The 0.01 s that passed before the load flag was seen is dropped, not charged to the first
    // frame of the level.
    EXPECT_DOUBLE_EQ(FrameTime, 0.0);
    Frame(0.02);
    EXPECT_NEAR(FrameTime, 0.02, 1e-9);
}

TEST_F(GameClockTest, AtTwoHundredFramesASecondTheQuarterFlagFirstRisesOnFrame51) {
    int first = 0, second = 0;
    for (int frame = 1; frame <= 102 && !second; ++frame) {
        platform::AdvanceTestClockSeconds(0.005);
        GameTick(nullptr);
        // The first rise is stored in first and the next in second, which also ends the loop.
        if (IntervalFlags[INTERVAL_250MS]) (first ? second : first) = frame;
    }
    // Fifty frames add up to 0.25 s, but the flag rises only on the frame after.
    EXPECT_EQ(first, 51);
    // Another full 51 frames are needed. Carrying the 0.005 s over would bring the second rise
    // forward to frame 101.
    EXPECT_EQ(second, 102); // the timer restarts at 0, not at the remainder
}

TEST_F(GameClockTest, EachFlagRisesForOneFrameAfterItsPeriod) {
    // 0.07 s frames: the 0.05 s flag every frame, 0.1 s every second,
    // 0.2 s every third, 0.25 s every fourth, 1 s every fifteenth.
    int rises[INTERVAL_COUNT] = {};
    for (int i = 0; i < 40; ++i) {
        Frame(0.07);
        for (int f = 0; f < INTERVAL_COUNT; ++f)
            rises[f] += IntervalFlags[f];
    }
    EXPECT_EQ(rises[INTERVAL_50MS], 40);
    EXPECT_EQ(rises[INTERVAL_100MS], 20);
    EXPECT_EQ(rises[INTERVAL_250MS], 10);
    // Three frames make 0.21 s and the timer then starts at 0 again, so 40 frames hold 13 full
    // periods with one frame left over.
    EXPECT_EQ(rises[INTERVAL_200MS], 13);
    EXPECT_EQ(rises[INTERVAL_1S], 2);
    // 2 s takes 29 frames (2.03 s) and 3 s takes 43, more than the 40 run here.
    EXPECT_EQ(rises[INTERVAL_2S], 1);
    EXPECT_EQ(rises[INTERVAL_3S], 0);
}

TEST_F(GameClockTest, GameTimeAndPlayTimeRunOnAcrossALevelLoad) {
    for (int i = 0; i < 50; ++i)
        Frame(0.02);
    const double before = GameClockNow();
    LoadNewGameLevel();
    EXPECT_EQ(LevelJustLoaded, 1);
    // A new game counts its play time from the present clock value, without setting the clock
    // itself back.
    EXPECT_DOUBLE_EQ(PlayStartTime, before);
    EXPECT_EQ(SavedPlayTime, 0.0);
    platform::AdvanceTestClockSeconds(4.0); // the loading stall
    const auto trace = Frame(0.0);
    EXPECT_TRUE(Has(trace, "RebaseClock"));
    EXPECT_GE(GameClockNow(), before);
    EXPECT_GE(GameClockNow() - PlayStartTime, 0.0);
    Frame(0.02);
    // No freeze was made, so the 4 s of loading count towards game time along with the last 0.02
    // s.
    EXPECT_NEAR(GameClockNow() - before, 4.02, 1e-9);
}

TEST_F(GameClockTest, TheRunClockLeavesOutTheStallsAndIsNeverReset) {
    StartRunClock();
    platform::AdvanceTestClockSeconds(2.0);
    FreezeGameClock();
    platform::AdvanceTestClockSeconds(10.0);
    // Reading while frozen gives the time of the freeze, not the 12 s that have really passed.
    EXPECT_DOUBLE_EQ(RunClockNow(), 2.0);
    ResumeGameClock();
    platform::AdvanceTestClockSeconds(1.0);
    EXPECT_DOUBLE_EQ(RunClockNow(), 3.0);
    LevelJustLoaded = 1;
    Frame(1.0);
    // A level load rebases the frame timing but not this clock: 3 s plus the 1 s frame.
    EXPECT_DOUBLE_EQ(RunClockNow(), 4.0);
}

TEST_F(GameClockTest, TimeScaleLevelIsClamped) {
    const int cases[][2] = {{-3, 0}, {0, 0}, {4, 4}, {5, 5}, {9, 5}};
    for (const auto& c : cases) {
        SetTimeScaleLevel(c[0]);
        EXPECT_EQ(TimeScaleLevel, c[1]) << c[0];
    }
}

TEST_F(GameClockTest, TheFrameRateIsTheRateOfTheWorkOverTwentyFiveFrames) {
    // The rate is measured from the work inside a frame. The test clock otherwise stands still
    // there, so each read has to move it for the work to take any time.
    platform::SetTestClockStep(1000); // every clock read moves 0.1 ms
    for (int i = 0; i < 24; ++i)
        Frame(0.01);
    // The rate is worked out once in 25 frames and stays 0 until then; the 25th frame also starts
    // the count again.
    EXPECT_EQ(FrameRate, 0.0f);
    Frame(0.01);
    EXPECT_GT(FrameRate, 0.0f);
    EXPECT_EQ(FrameRateCount, 0);
    // The step belongs to the platform's test clock, not to this fixture, so it is put back for
    // the tests that follow.
    platform::SetTestClockStep(0);
}

} // namespace
} // namespace brask_test
