// The brask_play program: its exit status, the fatal text and the state log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output; // standard error
};

Outcome Play(const std::string& args) {
    Outcome result;
    FILE* pipe =
        popen(("BRASK_PLATFORM=null '" + std::string(BRASK_PLAY_PROGRAM) + "' " + args + " 2>&1 >/dev/null")
                  .c_str(),
              "r");
    if (!pipe) return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    const int status = pclose(pipe);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

TEST(BraskPlayProgram, WritesTheLogOrEndsWithOneAndTheReason) {
    brask_test::TempFolder folder;
    folder.Write("good.play", "frames 3\n");
    folder.Write("bad.play", "frames 3\nat 2 key tap nosuchkey\n");
    const std::string out = (folder.Path() / "out").string();
    const std::string good = (folder.Path() / "good.play").string();

    const Outcome ran = Play("'" + good + "' --out '" + out + "'");
    EXPECT_EQ(ran.exitCode, 0) << ran.output;
    const auto log = platform::ReadWholeFile(folder.Path() / "out" / "state.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("frame 3: "), std::string::npos) << *log;

    const Outcome bad = Play("'" + (folder.Path() / "bad.play").string() + "' --out '" + out + "'");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("line 2: unknown key \"nosuchkey\""), std::string::npos) << bad.output;

    const Outcome empty =
        Play("'" + good + "' --data '" + folder.Path().string() + "/none' --out '" + out + "'");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.output.find("Unable to open the archive"), std::string::npos) << empty.output;
    EXPECT_NE(platform::ReadWholeFile(folder.Path() / "out" / "state.log")->find("stopped: "),
              std::string::npos);

    EXPECT_EQ(Play("'" + good + "' --backend vga").exitCode, 2);
}

} // namespace
