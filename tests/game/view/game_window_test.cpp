// The game window procedure, the gamma ramp tables and the message line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "display_fixture.h"
#include "engine/core/dx_registry.h"
#include "engine/image/image.h"
#include "game/view/scene_drawing.h"

namespace Brask {
namespace {

// Checks three things that live in global state: what the window procedure answers to given
// messages, the three 256-entry gamma tables, and the message line as pixels in the back buffer.
// The window procedure is called with a null window, so only its answers and AutoPlayMessage are
// observed. The gamma tests set a ramp and compare its entries with 257 * i, the straight line
// from 0 to 65535. The message line test draws twice to run the timer out, then locks the back
// buffer and counts white pixels by region.
TEST(GameWindowProc, SwallowedMessagesAnswerZeroAndAutoPlayIsRefused) {
    ResetGammaRamps();
    const std::uint32_t swallowed[] = {0x0006, 0x0008, 0x0033, 0x0100, 0x0101, 0x0102,
                                       0x0103, 0x0104, 0x0105, 0x0106, 0x0107, 0x0312};
    for (std::uint32_t m : swallowed) {
        // Erase-background answers 1 from the default handling; these never get there.
        EXPECT_EQ(GameWindowProc(nullptr, m, 0, 0), 0) << std::hex << m;
    }
    EXPECT_EQ(AutoPlayMessage, 0u); // nothing registered for them
    // Order matters here: this message reaches the default handling, and that is what registers
    // the autoplay message. The check for 0 above therefore has to come before it.
    EXPECT_EQ(GameWindowProc(nullptr, platform::WM_ERASEBKGND, 0, 0), 1);
    // Stops the test if nothing was registered, since the call below would otherwise send message
    // 0 and prove nothing.
    ASSERT_NE(AutoPlayMessage, 0u);
    EXPECT_EQ(AutoPlayMessage, platform::RegisterWindowMessage("QueryCancelAutoPlay"));
    // An answer of 1 is how a window tells the shell to cancel autoplay.
    EXPECT_EQ(GameWindowProc(nullptr, AutoPlayMessage, 0, 0), 1);
    // The number just past the swallowed run 0x0100 to 0x0107 answers 0 as well.
    EXPECT_EQ(GameWindowProc(nullptr, 0x0108, 0, 0), 0);
    ResetGammaRamps();
}

class GammaTest : public ::testing::Test {
  protected:
    // The ramp is a global, so a curve set by one test would otherwise still be in place for the
    // next.
    void TearDown() override { ResetGammaRamps(); }
    const platform::GammaRamp& R() const { return GameGammaRamp; }
};

TEST_F(GammaTest, IdentityAtOne) {
    SetGammaRamp(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(R().red[i], 257 * i) << i;
        EXPECT_EQ(R().green[i], 257 * i) << i;
        EXPECT_EQ(R().blue[i], 257 * i) << i;
    }
}

TEST_F(GammaTest, EndpointsOverTheSliderRange) {
    for (float g = 0.1f; g <= 4.0f; g += 0.1f) {
        SetGammaRamp(g, g, g);
        EXPECT_EQ(R().red[0], 0) << g;
        EXPECT_EQ(R().red[255], 65535) << g;
        EXPECT_EQ(R().blue[255], 65535) << g;
        EXPECT_EQ(R().green[255], 65535) << g;
    }
}

// The arguments run red, blue, green, not red, green, blue. Entry 64 shows which table moved: it
// is 16448 on the straight line and 32831 with a gamma of 2, because 64 / 255 is about 0.251, its
// root about 0.501, and the product with 65535 is truncated.
TEST_F(GammaTest, TheSecondValueShapesBlueAndTheThirdGreen) {
    SetGammaRamp(1.0f, 2.0f, 1.0f);
    EXPECT_EQ(R().red[64], 257 * 64);
    EXPECT_EQ(R().green[64], 257 * 64);
    EXPECT_GT(R().blue[64], 257 * 64);
    SetGammaRamp(1.0f, 1.0f, 2.0f);
    EXPECT_EQ(R().red[64], 257 * 64);
    EXPECT_EQ(R().blue[64], 257 * 64);
    EXPECT_GT(R().green[64], 257 * 64);
    // Gamma 2 is the square root.
    EXPECT_EQ(R().green[64], static_cast<int>(65535.0 * std::sqrt(64 * 0.003921569f)));
}

TEST_F(GammaTest, UnusableValuesCountAsOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {0.0f, -1.0f, nan, inf, -inf}) {
        SetGammaRamp(bad, bad, bad);
        // Steps of 15 reach both ends, since 255 is 17 * 15.
        for (int i = 0; i < 256; i += 15)
            EXPECT_EQ(R().red[i], 257 * i) << bad << " " << i;
    }
    // A tiny gamma stays within 16 bits.
    SetGammaRamp(1e-6f, 1.0f, 1.0f);
    // With the exponent at 1 / gamma, a million here, 254 / 255 collapses to 0 while the
    // full-scale entry has to stay at 65535.
    EXPECT_EQ(R().red[255], 65535);
    EXPECT_EQ(R().red[254], 0);
}

class MessageLineTest : public test::DisplayTest {};

TEST_F(MessageLineTest, TheTimeRunsDownAndTheLineIsClippedToTheScreen) {
    Select();
    MessageLineText = std::string(199, 'W');
    MessageLineTime = 0.5;
    FrameTime = 0.2;
    DrawMessageLine();
    EXPECT_NEAR(MessageLineTime, 0.3, 1e-12);
    FrameTime = 1.0;
    DrawMessageLine();
    // 0.3 less 1.0 would be negative; the exact 0.0 shows that the time stops at zero.
    EXPECT_EQ(MessageLineTime, 0.0);

    // White glyph pixels on the rows of the line, none above it.
    Zarngen::CDirectDrawSurface& back = Zarngen::DirectXRegistry.BackBufferSurface;
    // The returned flag is handed back to UnlockLockedImage below, so keep the two calls paired.
    const bool locked = Zarngen::LockImageIfNeeded(back, Zarngen::IMAGE_LOCK_READ);
    ASSERT_NE(back.bits, nullptr);
    // Counts pixels that are exactly 0x7FFF, white in 5-5-5, with the end row and end column
    // excluded.
    auto lit = [&](std::uint32_t y0, std::uint32_t y1, std::uint32_t x0, std::uint32_t x1) {
        int n = 0;
        for (std::uint32_t y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(back.Row(y));
            for (std::uint32_t x = x0; x < x1; ++x)
                n += row[x] == 0x7FFF;
        }
        return n;
    };
    // The line takes the bottom 16 rows and starts at column 8; the two zero counts below cover
    // the rows above it and the left margin.
    EXPECT_GT(lit(464, 480, 8, 640), 1000);
    EXPECT_EQ(lit(0, 464, 0, 640), 0);
    EXPECT_EQ(lit(464, 480, 0, 8), 0);
    Zarngen::UnlockLockedImage(back, locked);
    // Frame time and text are globals, so they are put back for later tests.
    FrameTime = 0.0;
    MessageLineText.clear();
}

} // namespace
} // namespace Brask
