// The menu's start page in a real window (sdl under Xvfb, SDL's dummy audio
// driver): the same picture as the headless run's reference, in the back
// buffer and on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frontend/menu/menu_callbacks.h"
#include "frontend/menu/menu_tree.h"
#include "menu_fixture.h"
#include "platform/window/window.h"
#include "tests/support/sanitized.h"
#include "tests/support/xvfb.h"

namespace brask_test {
namespace {

using namespace Brask;

using Reference = Zarngen::test::ReferenceImage;

class MenuOnSdlTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ResetMenuCallbacks();
        MenuTreeFirstCall = 1;
    }
    void TearDown() override {
        BandScroll = 0.0f;
        ResetMenuCallbacks();
        MenuTreeFirstCall = 1;
        MenuFixture::TearDown();
    }
};

TEST_F(MenuOnSdlTest, TheStartPageInAWindowMatchesTheHeadlessReference) {
    // Under the sanitizers the headless picture test covers the menu's code.
    if (kSanitized) GTEST_SKIP() << "the window twin of the start page runs in the release build";
    if (!test_support::InXvfbChild()) {
        const std::string r = test_support::RunUnderXvfb("MenuOnSdlTest.*");
        if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r.substr(6);
        EXPECT_EQ(r, "");
        return;
    }
    ASSERT_EQ(platform::ActiveWindowBackend(), platform::WindowBackend::Sdl);
    ASSERT_FALSE(window->IsFullScreen());

    // The same steps as the headless picture test.
    BuildMenuTree(MENU_MODE_START);
    ASSERT_NE(Menu.background, nullptr);
    Menu.pointer->lastSparkCheck = 1e9;
    OpenMenu();
    Mouse(0.02f, 0.02f);
    for (int i = 0; i < 60; ++i)
        RunFrame(0.05);
    ASSERT_EQ(Menu.currentDialog, nullptr);
    const std::vector<std::uint16_t> frame = Frame();

    // The backends share the renderer: the block averages match the reference byte for byte.
    const Reference::Frame f{WIDTH, HEIGHT, "tests/frontend/menu/data"};
    std::vector<std::uint8_t> reference;
    ASSERT_TRUE(Reference::Read(Reference::Path("menu_start_page.tga", f), reference,
                                WIDTH / Reference::BLOCK, HEIGHT / Reference::BLOCK));
    const std::vector<std::uint8_t> reduced = Reference::Reduce(frame, f);
    ASSERT_EQ(reduced.size(), reference.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < reduced.size(); ++i)
        differ += reduced[i] != reference[i];
    EXPECT_EQ(differ, 0u) << "channels of the block averages that differ from the reference";

    // Presented, the window shows the back buffer's pixels widened to 8 bits.
    const platform::WindowPoint origin = platform::ClientToScreen(window->window, {0, 0});
    std::size_t off = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        Pass();
        window->Flip();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<unsigned char> screen = test_support::CaptureScreen();
        off = 0;
        for (int y = 0; y < HEIGHT; y += 3)
            for (int x = 0; x < WIDTH; x += 3) {
                std::uint32_t got = 0;
                const Reference::Rgb c = Reference::Widen(frame[static_cast<std::size_t>(y) * WIDTH + x]);
                const std::uint32_t want = (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
                if (!test_support::XwdPixel(screen, origin.x + x, origin.y + y, &got) || got != want) ++off;
            }
        if (off == 0) break;
    }
    EXPECT_EQ(off, 0u) << "pixels on the screen that differ from the back buffer";
}

} // namespace
} // namespace brask_test
