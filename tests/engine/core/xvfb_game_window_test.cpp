// The game window on the sdl backend and a real X display: open, clear to a
// colour, flip, read the screen back.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game_window_fixture.h"
#include "tests/support/xvfb.h"

namespace Zarngen {
namespace {

// An 8-bit channel stored in 5 bits and widened back.
std::uint32_t WidenedOf(std::uint32_t v) {
    return platform::WidenChannel(v >> 3, 5);
}

class XvfbGameWindowTest : public GameWindowTest {};

TEST_F(XvfbGameWindowTest, ClearedColourReachesTheScreen) {
    if (!test_support::InXvfbChild()) {
        const std::string r = test_support::RunUnderXvfb("XvfbGameWindowTest.*");
        if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r.substr(6);
        EXPECT_EQ(r, "");
        return;
    }
    ASSERT_EQ(platform::ActiveWindowBackend(), platform::WindowBackend::Sdl);
    OpenGame(DDW_3D);
    ASSERT_FALSE(window->IsFullScreen());
    // 0xFF10C080 in r5g5b5: r 2, g 24, b 16, widened: 0x10, 0xC6, 0x84.
    const std::uint32_t want = (WidenedOf(0x10) << 16) | (WidenedOf(0xC0) << 8) | WidenedOf(0x80);
    std::uint32_t got = 0;
    for (int attempt = 0; attempt < 40 && got != want; ++attempt) {
        Pass();
        window->Clear(0xFF10C080, false);
        window->Flip();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const platform::WindowPoint c = platform::ClientToScreen(window->window, {320, 240});
        test_support::XwdPixel(test_support::CaptureScreen(), c.x, c.y, &got);
    }
    EXPECT_EQ(got, want);
}

} // namespace
} // namespace Zarngen
