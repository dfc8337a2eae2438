// The square-root mantissa tables and their readers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/sqrt_tables.h"

namespace Zarngen {
namespace {

class MathSqrtTables : public ::testing::Test {
  protected:
    void SetUp() override { InitSqrtTables(); }
};

// Base value of entry i: 2 (1 + m / 2048) below 2048, 1 + m / 2048 from 2048 on.
float BaseValue(int i) {
    return static_cast<float>(std::ldexp(1.0 + (i & 2047) / 2048.0, i < 2048 ? 1 : 0));
}

uint16_t TopMantissa(float value) {
    return static_cast<uint16_t>((std::bit_cast<uint32_t>(value) >> 7) & 0xFFFF);
}

TEST_F(MathSqrtTables, EveryEntryMatchesItsDefinition) {
    for (int i = 0; i < SQRT_TABLE_SIZE; ++i) {
        const float root = std::sqrt(BaseValue(i));
        EXPECT_EQ(SqrtTable[i], TopMantissa(root)) << i;
        if (i != 2048) {
            EXPECT_EQ(InvSqrtTable[i], TopMantissa(1.0f / root)) << i;
        }
    }
    EXPECT_EQ(SqrtTable[0], TopMantissa(std::sqrt(2.0f)));
    EXPECT_EQ(SqrtTable[2048], 0);
}

// The reciprocal root of the base 1.0 is 1.0, whose exponent the reader does not expect: the entry holds
// the mantissa of the float just below 1, so arguments of that index are not halved.
TEST_F(MathSqrtTables, ReciprocalRootOfOneAndItsPowersOfFourIsNotHalved) {
    EXPECT_EQ(InvSqrtTable[2048], 0xFFFF);
    const float cases[][2] = {{1.0f, 1.0f}, {4.0f, 0.5f}, {0.25f, 2.0f}, {1.0002f, 0.9999f}, {16.0f, 0.25f}};
    for (const auto& c : cases)
        EXPECT_NEAR(InverseSqrt(c[0]), c[1], c[1] * 1e-4f) << c[0];
}

// The reader formulas, written out independently of the header's.
float ReadSqrt(float x) {
    if (x == 0.0f) return 0.0f;
    const uint32_t b = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>((((b + 0x3F800000u) >> 1) & 0x7F800000u) |
                                (static_cast<uint32_t>(SqrtTable[(b >> 12) & 0xFFF]) << 7));
}

float ReadInvSqrt(float x) {
    if (x == 0.0f) return 0.0f;
    const uint32_t b = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>(((0x5F000000u - ((b >> 23) << 22)) & 0xFF800000u) |
                                (static_cast<uint32_t>(InvSqrtTable[(b >> 12) & 0xFFF]) << 7));
}

TEST_F(MathSqrtTables, ReadersFollowTheTablesBitForBitAndStayClose) {
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    EXPECT_EQ(InverseSqrt(0.0f), 0.0f);
    double worstSqrt = 0, worstInv = 0;
    // Every table index over a range of exponents, with varying low mantissa bits.
    for (int exponent = -60; exponent <= 60; ++exponent) {
        for (uint32_t index = 0; index < 2048; ++index) {
            const uint32_t low = (index * 2654435761u) & 0xFFFu;
            const float x = std::ldexp(std::bit_cast<float>(0x3F800000u | (index << 12) | low), exponent);
            ASSERT_EQ(std::bit_cast<uint32_t>(FastSqrt(x)), std::bit_cast<uint32_t>(ReadSqrt(x))) << x;
            ASSERT_EQ(std::bit_cast<uint32_t>(InverseSqrt(x)), std::bit_cast<uint32_t>(ReadInvSqrt(x))) << x;
            const double exact = std::sqrt(static_cast<double>(x));
            worstSqrt = std::fmax(worstSqrt, std::fabs(FastSqrt(x) - exact) / exact);
            worstInv = std::fmax(worstInv, std::fabs(InverseSqrt(x) - 1.0 / exact) * exact);
        }
    }
    // The index keeps 11 mantissa bits and the entries 16: the roots are within about 2^-12.
    EXPECT_LT(worstSqrt, std::ldexp(1.0, -11));
    EXPECT_LT(worstInv, std::ldexp(1.0, -11));
}

TEST_F(MathSqrtTables, InitBuildsOnceAndBuildRestores) {
    const uint16_t saved = SqrtTable[5];
    SqrtTable[5] = 0x1234;
    InitSqrtTables(); // already built: nothing
    EXPECT_EQ(SqrtTable[5], 0x1234);
    BuildSqrtTables();
    EXPECT_EQ(SqrtTable[5], saved);
}

} // namespace
} // namespace Zarngen
