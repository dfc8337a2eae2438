// The brask_soak program: a short run saves and loads, bad arguments end it
// with the reason.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/sanitized.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test runs the built brask_soak program through this helper and judges it only by its exit
// code and printed text. The program path is quoted here, but args joins the command line as it
// stands, so callers quote their own paths. Usage text and failure reasons go to stderr, so the
// checks need the outcome's output to hold that stream too.
brask_test::ProgramOutcome Soak(const std::string& args) {
    return brask_test::RunProgram("BRASK_PLATFORM=null '" + std::string(BRASK_SOAK_PROGRAM) + "' " + args,
                                  true);
}

using brask_test::kSanitized;

TEST(BraskSoak, AShortRunPlaysSavesAndLoads) {
    // The sanitizer build plays minutes before its first round; CI runs the
    // soak itself there for two minutes.
    if (kSanitized) GTEST_SKIP() << "the short soak runs in the release build";
    const brask_test::ProgramOutcome ran =
        Soak("--seconds 5 --seed 1 --show '" + std::string(BRASK_SHOW_DIR) + "'");
    ASSERT_EQ(ran.exitCode, 0) << ran.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(ran.output, m, std::regex("frames (\\d+), saves (\\d+), loads (\\d+)")))
        << ran.output;
    EXPECT_GT(std::stoll(m[1]), 0) << ran.output;
    // Two rounds are due however few fit in five seconds: at the end the soak plays on until it
    // has loaded twice, and each load follows its own save.
    EXPECT_GE(std::stoi(m[2]), 2) << ran.output;
    EXPECT_GE(std::stoi(m[3]), 2) << ran.output;
    // Levels print in ascending order, so this also matches "11,12" but not a list that starts
    // with a lower level.
    EXPECT_NE(ran.output.find("levels seen 11"), std::string::npos) << ran.output;
}

TEST(BraskSoak, RefusesBadArguments) {
    struct Case {
        const char* args;
        int exitCode;
        const char* text;
    };
    // The value is read before the option's name is judged, so --frobnicate gets a valid number to
    // reach the unknown-option branch. A --save-every of 0 is a number too, but less than one
    // frame.
    const Case cases[] = {
        {"--seconds", 2, "usage"},
        {"--seconds x", 2, "usage"},
        {"--seconds -1", 2, "usage"},
        {"--save-every 0", 2, "usage"},
        {"--frobnicate 1", 2, "usage"},
        {"--seconds 1 --show /nonexistent/show", 1, "no show in /nonexistent/show"},
    };
    for (const Case& c : cases) {
        const brask_test::ProgramOutcome ran = Soak(c.args);
        EXPECT_EQ(ran.exitCode, c.exitCode) << c.args << ": " << ran.output;
        EXPECT_NE(ran.output.find(c.text), std::string::npos) << c.args << ": " << ran.output;
    }
}

TEST(BraskSoak, EndsWithOneAndTheReasonWhenTheGameFails) {
    brask_test::TempFolder folder; // no archives: the game cannot start
    const brask_test::ProgramOutcome ran = Soak("--seconds 5 --show '" + folder.Path().string() + "'");
    EXPECT_EQ(ran.exitCode, 1) << ran.output;
    // The folder exists, so the argument check passes and the failure comes from starting the
    // show, before a frame is counted.
    EXPECT_NE(ran.output.find("brask_soak: frame 0: a new show did not start: "), std::string::npos)
        << ran.output;
}

} // namespace
