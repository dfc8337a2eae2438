// The brask_play program: its exit status, the fatal text and the state log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system/file_system.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs brask_play on the null backend; the output is its standard error.
brask_test::ProgramOutcome Play(const std::string& args) {
    // The order of the redirections matters: standard error first takes over the pipe, then
    // standard output is dropped. The parentheses keep the redirection that RunProgram appends
    // outside the group, where it would otherwise silence the errors as well.
    return brask_test::RunProgram("(BRASK_PLATFORM=null '" + std::string(BRASK_PLAY_PROGRAM) + "' " + args +
                                  " 2>&1 >/dev/null)");
}

TEST(BraskPlayProgram, WritesTheLogOrEndsWithOneAndTheReason) {
    brask_test::TempFolder folder;
    folder.Write("good.play", "frames 3\n");
    folder.Write("bad.play", "frames 3\nat 2 key tap nosuchkey\n");
    const std::string out = (folder.Path() / "out").string();
    const std::string good = (folder.Path() / "good.play").string();

    const brask_test::ProgramOutcome ran = Play("'" + good + "' --out '" + out + "'");
    EXPECT_EQ(ran.exitCode, 0) << ran.output;
    // Read before the later runs, which are given the same output folder.
    const auto log = platform::ReadWholeFile(folder.Path() / "out" / "state.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("frame 3: "), std::string::npos) << *log;

    const brask_test::ProgramOutcome bad =
        Play("'" + (folder.Path() / "bad.play").string() + "' --out '" + out + "'");
    EXPECT_EQ(bad.exitCode, 1);
    // The message must name the script's second line, where the unknown key stands.
    EXPECT_NE(bad.output.find("line 2: unknown key \"nosuchkey\""), std::string::npos) << bad.output;

    // The script is the good one again, so only the absent data folder can make this run fail.
    const brask_test::ProgramOutcome empty =
        Play("'" + good + "' --data '" + folder.Path().string() + "/none' --out '" + out + "'");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.output.find("Unable to open the archive"), std::string::npos) << empty.output;
    // A run that fails on its data still leaves a log, with the stop recorded in it.
    EXPECT_NE(platform::ReadWholeFile(folder.Path() / "out" / "state.log")->find("stopped: "),
              std::string::npos);

    // A refused backend name ends with 2, which keeps it apart from the 1 of the failed runs
    // above.
    EXPECT_EQ(Play("'" + good + "' --backend vga").exitCode, 2);
}

} // namespace
