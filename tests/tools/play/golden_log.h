// The play tests' golden logs beside the tests: compared, or rewritten when
// BRASK_WRITE_REFERENCES=1.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/file_system.h"

namespace brask_play_test {

// Compares the log with the golden file of that name as one exact string, or, in a rewriting run,
// replaces the file and returns with nothing checked. A missing golden file fails the assertion,
// which returns from this helper but not from the calling test.
inline void ExpectGoldenLog(const std::string& log, const std::string& name) {
    const std::filesystem::path golden =
        std::filesystem::path(BRASK_SOURCE_DIR) / "tests/tools/play/golden" / name;
    if (const char* write = std::getenv("BRASK_WRITE_REFERENCES"); write && std::string(write) == "1") {
        std::ofstream(golden, std::ios::binary) << log;
        return;
    }
    const auto expected = platform::ReadWholeFile(golden);
    ASSERT_TRUE(expected) << "no golden log " << golden << "; run with BRASK_WRITE_REFERENCES=1";
    EXPECT_EQ(log, *expected);
}

} // namespace brask_play_test
