// The game's menu tried as a new user would, on the sample show: the
// scenario's keys from the start page to a new resolution and out by Exit
// and OK. The game then ends with 0, and Config.ini holds the new
// resolution.
#include <gtest/gtest.h>

#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"
#include "tools/play/play_harness.h"
#include "tools/play/play_script.h"

namespace {

using namespace brask_play;

const std::filesystem::path kSource = BRASK_SOURCE_DIR;

// The script's keys on a harness in that working folder, to its last frame:
// the game's exit code, or -1 when it still runs.
int PlayScenario(const PlayScript& script, const std::filesystem::path& working) {
    HarnessOptions options;
    options.working = working;
    options.step = script.step;
    options.seed = script.seed;
    PlayHarness harness(options);
    if (!harness.Start()) return harness.ExitCode();
    std::size_t next = 0;
    for (int frame = 1; frame <= script.frames && !harness.Stopped(); ++frame) {
        for (; next < script.events.size() && script.events[next].frame <= frame; ++next)
            harness.Tap(script.events[next].key);
        harness.RunFrame();
    }
    return harness.ExitCode();
}

TEST(MenuPlay, ANewResolutionChosenOnTheDisplayPageIsWrittenAtExit) {
    const auto text = platform::ReadWholeFile(kSource / "tools/play/scenarios/menu_resolution.play");
    ASSERT_TRUE(text);
    std::string error;
    const auto script = ParsePlayScript(*text, &error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->start, PlayScript::Menu);
    for (const ScriptEvent& e : script->events)
        ASSERT_EQ(e.kind, ScriptEvent::Tap);

    brask_test::TempFolder working;
    EXPECT_EQ(PlayScenario(*script, working.Path()), 0) << "the menu's Exit ends the game with 0";
    const auto config = platform::ReadWholeFile(working.Path() / "Config.ini");
    ASSERT_TRUE(config);
    EXPECT_NE(config->find("Resolution = 1024x768"), std::string::npos) << *config;
}

} // namespace
