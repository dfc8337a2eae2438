#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(BraskProgram, StartsAndEndsWithZero) {
    std::string cmd = std::string(BRASK_BINARY_DIR) + "/apps/brask";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
