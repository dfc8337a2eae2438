// The loading loop on a test clock that moves 1/60 s at every read.
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "game/data/loading_progress.h"
#include "game/session/game_session.h"
#include "platform/system/clock.h"

namespace brask_test {
namespace {

using namespace Brask;

class LoadingProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The engine clock is initialised again after the source changes, and the step is set
        // last, so initialisation runs while the test clock still stands at its start.
        platform::UseTestClock(60, 0);
        Zarngen::ClockInit();
        platform::SetTestClockStep(1);
    }
    void TearDown() override {
        CurrentLoadingScreen.reset();
        platform::UseMonotonicClock();
        Zarngen::ClockInit();
    }
};

TEST_F(LoadingProgressTest, FadeInThenOneFramePerCallThenFadeOut) {
    BeginLoading(false);
    ASSERT_NE(CurrentLoadingScreen, nullptr);
    EXPECT_TRUE(CurrentLoadingScreen->levelMode);
    EXPECT_EQ(CurrentLoadingScreen->framesDrawn, 0);

    SetLoadingProgress(0);
    // Each clock read adds 1/60 s, so a fade of one second takes about 60 frames.
    EXPECT_NEAR(CurrentLoadingScreen->framesDrawn, 60, 1); // the whole second of fade-in
    for (int percent : {10, 20, 50}) {
        const int before = CurrentLoadingScreen->framesDrawn;
        SetLoadingProgress(percent);
        EXPECT_EQ(CurrentLoadingScreen->framesDrawn, before + 1);
        EXPECT_EQ(CurrentLoadingScreen->lastPercent, percent);
    }

    const double start = GameClockNow();
    EndLoading();
    // EndLoading plays the fade-out before it drops the screen. The tolerance of three ticks
    // covers the clock reads around the loop.
    EXPECT_NEAR(GameClockNow() - start, 1.0, 3.0 / 60);
    EXPECT_EQ(CurrentLoadingScreen, nullptr);
}

TEST_F(LoadingProgressTest, StartUpKindAndNoScreen) {
    BeginLoading(true);
    EXPECT_FALSE(CurrentLoadingScreen->levelMode);
    // With the screen gone, progress is still recorded but nothing is drawn.
    CurrentLoadingScreen.reset();

    const double start = GameClockNow();
    SetLoadingProgress(30);
    EndLoading();
    EXPECT_EQ(LoadingPercent, 30);
    EXPECT_LT(GameClockNow() - start, 2.5 / 60); // no frames
}

TEST_F(LoadingProgressTest, TheLoopRunsOverAnyScreen) {
    BeginLoading(false);
    // The loop works on the screen it is given, not on the current one: a half-second fade gives
    // about 30 frames here and none on CurrentLoadingScreen.
    LoadingScreen book(true, true);
    book.FadeIn(0.5f);
    RunLoadingFrames(book, 100);
    EXPECT_NEAR(book.framesDrawn, 30, 1);
    EXPECT_EQ(book.lastPercent, 100);
    EXPECT_EQ(CurrentLoadingScreen->framesDrawn, 0);
}

TEST_F(LoadingProgressTest, AClockStandingStillEndsTheLoop) {
    // With a step of 0 the fade can't advance by time, so the frame limit is what ends both the
    // fade-in and the fade-out.
    platform::SetTestClockStep(0);
    BeginLoading(false);
    SetLoadingProgress(0);
    EXPECT_EQ(CurrentLoadingScreen->framesDrawn, LOADING_STALLED_FRAMES);
    EndLoading();
    EXPECT_EQ(CurrentLoadingScreen, nullptr);
}

} // namespace
} // namespace brask_test
