// The sdl backend on a real X display: a presented frame reaches the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "tests/support/xvfb.h"

namespace platform {
namespace {

intptr_t Proc(WindowHandle w, uint32_t m, uintptr_t a, intptr_t b) {
    return DefWindowProc(w, m, a, b);
}

void ChildBody() {
    // Without this check the body could run on a backend that never touches the X display.
    ASSERT_EQ(ActiveWindowBackend(), WindowBackend::Sdl);
    WindowClass wc;
    wc.proc = Proc;
    wc.className = "XvfbTest";
    ASSERT_TRUE(RegisterClass(wc));
    WindowHandle w =
        CreateWindow(WS_EX_APPWINDOW, "XvfbTest", "XvfbTest", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480);
    ASSERT_NE(w, nullptr) << "no window on the X display";
    const WindowRect outer = AdjustWindowRect(WindowRect{0, 0, 320, 240}, WS_OVERLAPPEDWINDOW, false, 0);
    SetWindowPos(w, HWND_TOP, 40, 30, outer.Width(), outer.Height(), 0);
    ShowWindow(w, SW_SHOW);
    // r 31, g 10, b 3 in r5g5b5: 255, 82, 24 once widened.
    std::vector<uint16_t> px(320 * 240, static_cast<uint16_t>((31 << 10) | (10 << 5) | 3));
    FrameSource src{px.data(), 320, 240, 640};
    uint32_t got = 0;
    // X handles showing and drawing asynchronously, so each round pumps messages, presents again
    // and captures the screen. After 40 rounds, 2 seconds of sleep in all, the last colour read is
    // judged.
    for (int attempt = 0; attempt < 40 && got != 0xFF5218u; ++attempt) {
        Message m;
        while (PeekMessage(&m, true))
            DispatchMessage(m);
        // The window may move between rounds, so its corner is read afresh.
        const WindowPoint o = ClientToScreen(w, WindowPoint{0, 0});
        const WindowRect dest{o.x, o.y, o.x + 320, o.y + 240};
        ASSERT_TRUE(PresentToWindow(src, nullptr, &dest));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const WindowPoint c = ClientToScreen(w, WindowPoint{160, 120});
        test_support::XwdPixel(test_support::CaptureScreen(), c.x, c.y, &got);
    }
    // The three channels differ, so swapped red and blue would read 0x1852FF and fail.
    EXPECT_EQ(got, 0xFF5218u);
    DestroyWindow(w);
}

TEST(SdlWindowUnderXvfb, PresentedFrameReachesTheScreen) {
    // The test body runs in a child process: the parent starts it with a filter that has to match
    // this suite's name, and the child ends up in ChildBody.
    if (test_support::InXvfbChild()) return ChildBody();
    const std::string r = test_support::RunUnderXvfb("SdlWindowUnderXvfb.*");
    // An empty result means success. A result that starts with the six characters of the skip
    // prefix gives the reason after them, and any other text fails the test.
    if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r.substr(6);
    EXPECT_EQ(r, "");
}

} // namespace
} // namespace platform
