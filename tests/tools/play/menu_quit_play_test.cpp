// Quitting from the menu by keys, as the harness reports it: the menu-quit
// scenario against its golden log, and the start page the credits close back
// to, left by Escape and Enter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_task.h"
#include "frontend/screens/credits_screen.h"
#include "platform/system/file_system.h"
#include "tests/tools/play/golden_log.h"
#include "tools/play/play_harness.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"

namespace {

using namespace brask_play;

const std::filesystem::path kSource = BRASK_SOURCE_DIR;

TEST(MenuQuitPlay, TheScenarioEndsTheRunWithZeroAndMatchesItsGoldenLog) {
    const auto text = platform::ReadWholeFile(kSource / "tools/play/scenarios/menu_quit.play");
    ASSERT_TRUE(text);
    std::string error;
    const auto script = ParsePlayScript(*text, &error);
    ASSERT_TRUE(script) << error;
    const RunOutcome run = RunPlayScript(*script, {});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    // Enter at frame 100, then the menu's one second of closing.
    EXPECT_NE(run.log.find("\nended at frame 161: exit code 0\n"), std::string::npos) << run.log;

    brask_play_test::ExpectGoldenLog(run.log, "menu_quit.log");
}

TEST(MenuQuitPlay, EscapeAndEnterOnTheStartPageAfterTheCreditsEndTheGame) {
    HarnessOptions options;
    options.step = 1.0 / 20.0;
    PlayHarness harness(options);
    ASSERT_TRUE(harness.Start()) << harness.Result();
    Brask::ShowCredits(nullptr, 0.0);
    ASSERT_TRUE(harness.RunUntil([] { return Brask::Credits.task.IsScheduled(); }, 60)) << harness.Result();
    ASSERT_TRUE(harness.RunFrames(70)); // a key counts after 3 s
    harness.Tap("enter");
    ASSERT_TRUE(harness.RunUntil([] { return Brask::MenuTaskObject.IsScheduled(); }, 100))
        << harness.Result();
    ASSERT_TRUE(harness.RunFrames(50)); // the start page opens
    EXPECT_EQ(harness.ExitCode(), -1) << "still running";

    harness.Tap("escape");
    ASSERT_TRUE(harness.RunFrames(12));
    harness.Tap("enter");
    EXPECT_FALSE(harness.RunFrames(40)) << "the menu closed and the game ended";
    EXPECT_TRUE(harness.Stopped());
    EXPECT_EQ(harness.Result(), "");
    EXPECT_EQ(harness.ExitCode(), 0);
    EXPECT_FALSE(Brask::MenuTaskObject.IsScheduled());
}

} // namespace
