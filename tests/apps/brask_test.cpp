#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace {

using Outcome = brask_test::ProgramOutcome;
using brask_test::RunProgram;

std::string Program(const char* relative) {
    return std::string(BRASK_BINARY_DIR) + "/" + relative;
}

} // namespace

TEST(BraskProgram, InAnEmptyFolderEndsWithOneNamingTheArchive) {
    brask_test::TempFolder folder;
    const Outcome run = RunProgram("cd '" + folder.Path().string() + "' && BRASK_PLATFORM=null " +
                                       Program("apps/brask") + " some args",
                                   true);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Error: Unable to open the archive Datas/Us.gtz"), std::string::npos)
        << run.output;
    // Start-up failed before the settings were read: no Config.ini appears.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Config.ini"));
}

// The command that runs the game in the folder on the null platform.
std::string GameIn(const std::filesystem::path& folder, const std::string& prefix = {}) {
    return "cd '" + folder.string() + "' && BRASK_PLATFORM=null BRASK_CD_ROOT='" + (folder / "CD").string() +
           "' " + prefix + Program("apps/brask");
}

bool Clean(const std::string& output) {
    return output.find("Sanitizer") == std::string::npos && output.find("runtime error") == std::string::npos;
}

TEST(BraskProgram, PlaysInACopyOfTheBuiltShowUntilStopped) {
    brask_test::TempFolder folder;
    std::filesystem::copy(BRASK_SHOW_DIR, folder.Path(), std::filesystem::copy_options::recursive);
    // Start-up, the new game and its frames: still playing when stopped.
    const Outcome run = RunProgram(GameIn(folder.Path(), "timeout 3 "), true);
    EXPECT_EQ(run.exitCode, 124) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    EXPECT_TRUE(Clean(run.output)) << run.output;
}

TEST(BraskProgram, EachArchiveRemovedInTurnEndsWithOneAndACleanExit) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(BRASK_SHOW_DIR) / "Datas")) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() || name.rfind("Level", 0) == 0) continue; // levels load with a game
        SCOPED_TRACE(name);
        brask_test::TempFolder folder;
        std::filesystem::copy(BRASK_SHOW_DIR, folder.Path(), std::filesystem::copy_options::recursive);
        std::filesystem::remove(folder.Path() / "Datas" / name);
        const Outcome run = RunProgram(GameIn(folder.Path(), "timeout 20 "), true);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(name), std::string::npos) << run.output;
        EXPECT_TRUE(Clean(run.output)) << run.output;
    }
}

TEST(AppHooks, RunInOrderAndEndWithTheRightCode) {
    struct Case {
        const char* args;
        int exitCode;
        const char* output;
    };
    const Case cases[] = {
        {"", 0, "init\nbegin\nupdate\nexit\n"},
        // The error hook reports, then QuitApplication runs the exit hook and ends with 1.
        {"throw", 1, "init\nbegin\nupdate\nerror: probe failure\nexit\n"},
        // Without an error hook a fatal error still ends with 1, and no exit hook.
        {"throw-bare", 1, "init\nbegin\nupdate\n"},
        // QuitApplication from a task ends at once: no return to the scheduler.
        {"quit", 0, "init\nbegin\nupdate\nexit\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunProgram(Program("tests/apps/hook_probe") + " " + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args;
        EXPECT_EQ(run.output, c.output) << c.args;
    }
}

// A window closed by the desktop (SDL turns the terminate signal into the same
// quit request) ends the program through its shutdown, with 0.
TEST(BraskProgram, ClosingTheWindowEndsWithZeroAndWritesTheSettings) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "Xvfb and xvfb-run are required in CI";
        GTEST_SKIP() << "Xvfb or xvfb-run is missing";
    }
    brask_test::TempFolder folder;
    std::filesystem::copy(BRASK_SHOW_DIR, folder.Path(), std::filesystem::copy_options::recursive);
    const std::string command = "cd '" + folder.Path().string() +
                                "' && flock /tmp/brask_xvfb.lock xvfb-run -a -s '-screen 0 1024x768x24' env "
                                "BRASK_PLATFORM=sdl ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 "
                                "SDL_AUDIODRIVER=dummy BRASK_CD_ROOT='" +
                                (folder.Path() / "CD").string() + "' timeout --preserve-status -s TERM 10 " +
                                Program("apps/brask");
    const Outcome run = RunProgram(command, true);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
    EXPECT_TRUE(Clean(run.output)) << run.output;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Config.ini"));
}
