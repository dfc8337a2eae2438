// The whole-show scenario in a real window (sdl under Xvfb, SDL's dummy
// audio driver): the same state lines and picture hashes as the headless
// run's golden log.
#include <gtest/gtest.h>

#include "platform/system/file_system.h"
#include "tests/support/sanitized.h"
#include "tests/support/xvfb.h"
#include "tools/play/play_run.h"
#include "tools/play/play_script.h"

namespace {

const std::filesystem::path kSource = BRASK_SOURCE_DIR;

using brask_test::kSanitized;

TEST(WholeShowOnSdl, TheScenarioInAWindowMatchesTheHeadlessGoldenLog) {
    // Under the sanitizers the headless whole-show run covers the game's code;
    // this twin would hold the one display for most of the test stage.
    if (kSanitized) GTEST_SKIP() << "the window twin of the whole show runs in the release build";
    if (!test_support::InXvfbChild()) {
        const std::string r = test_support::RunUnderXvfb("WholeShowOnSdl.*");
        if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r.substr(6);
        EXPECT_EQ(r, "");
        return;
    }
    const auto text = platform::ReadWholeFile(kSource / "tools/play/scenarios/whole_show.play");
    ASSERT_TRUE(text);
    std::string error;
    const auto script = brask_play::ParsePlayScript(*text, &error);
    ASSERT_TRUE(script) << error;
    brask_play::RunOptions options;
    options.sdl = true;
    options.paced = false; // as fast as the machine goes: the log does not depend on it
    const brask_play::RunOutcome run = brask_play::RunPlayScript(*script, options);
    ASSERT_EQ(run.exitCode, 0) << run.error;
    const auto expected = platform::ReadWholeFile(kSource / "tests/tools/play/golden/whole_show.log");
    ASSERT_TRUE(expected) << "no golden log of the headless run";
    EXPECT_EQ(run.log, *expected);
}

} // namespace
