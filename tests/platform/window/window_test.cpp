/*
 * Tests the window layer on a null desktop, without a real screen. The fixture resets the layer's
 * global state, sets the desktop size and registers a window class whose procedure logs each
 * message in g_seen before default handling. Tests then open the one permitted window, script
 * events or post messages, and either drain the queue to inspect it or dispatch messages to reach
 * the procedure. The presentation tests build on the same fixture: they hand a 16-bit picture to
 * PresentToWindow and read the widened pixels back from LastPresentedFrame.
 */
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

struct Seen {
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
};
// The window procedure is a plain function with no access to the fixture object, so the log is
// global and SetUp has to clear it.
std::vector<Seen> g_seen;

intptr_t RecordingProc(WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    // Log first: default handling of WM_CLOSE destroys the window and re-enters this procedure
    // with WM_DESTROY. Logging afterwards would reverse the two entries.
    g_seen.push_back({msg, wp, lp});
    return DefWindowProc(w, msg, wp, lp);
}

class WindowLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset has to come before RegisterClass, which fails for a class name that is already
        // registered.
        ResetWindowLayer();
        SetNullDesktop(1024, 768, WindowRect{0, 0, 1024, 768});
        g_seen.clear();
        WindowClass wc;
        wc.proc = RecordingProc;
        wc.className = "TestWindow";
        // Room for two 4-byte words, at offsets 0 and 4.
        wc.windowExtra = 8;
        ASSERT_TRUE(RegisterClass(wc));
    }
    void TearDown() override { ResetWindowLayer(); }
    WindowHandle Open(uint32_t style = WS_OVERLAPPEDWINDOW) {
        WindowHandle w = CreateWindow(WS_EX_APPWINDOW, "TestWindow", "t", style, 0, 0, 1024, 768);
        // ASSERT_NE returns without a value and does not compile in a function that returns a
        // handle, so a null handle is reported here and still goes back to the caller.
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Takes the waiting messages off the queue without dispatching them, so tests can inspect them
    // or dispatch them later.
    std::vector<Message> Drain() {
        std::vector<Message> out;
        Message m;
        while (PeekMessage(&m, true))
            out.push_back(m);
        return out;
    }
};

TEST_F(WindowLayerTest, ClassesAndTheOneWindow) {
    WindowClass wc;
    wc.proc = RecordingProc;
    wc.className = "TestWindow";
    EXPECT_FALSE(RegisterClass(wc)) << "a class registers once";
    EXPECT_TRUE(GetClassInfo("TestWindow", nullptr));
    EXPECT_FALSE(GetClassInfo("Other", nullptr));
    EXPECT_EQ(CreateWindow(0, "Other", "t", 0, 0, 0, 10, 10), nullptr) << "unknown class";
    WindowHandle w = Open();
    EXPECT_EQ(CreateWindow(0, "TestWindow", "t", 0, 0, 0, 10, 10), nullptr) << "one window only";
    SetWindowWord(w, 0, 11);
    SetWindowWord(w, 4, 22);
    EXPECT_EQ(GetWindowWord(w, 0), 11);
    EXPECT_EQ(GetWindowWord(w, 4), 22);
    EXPECT_STREQ(GetWindowTitle(w), "t");
    SetWindowTitle(w, "caption");
    EXPECT_STREQ(GetWindowTitle(w), "caption");
    EXPECT_TRUE(DestroyWindow(w));
    // Nothing was dispatched here, so DestroyWindow delivers WM_DESTROY to the procedure directly.
    // The single entry also shows that creating the window and setting its words and title log
    // nothing.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, WM_DESTROY);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(w)) << "a destroyed window is gone";
}

TEST_F(WindowLayerTest, CloseGoesThroughDefaultHandlingToDestroy) {
    WindowHandle w = Open();
    ScriptWindowEvent(WindowEvent::Close);
    // Drain has emptied the queue before the first dispatch, so WM_DESTROY must come from the
    // default handling of WM_CLOSE and not from a queued message.
    for (const Message& m : Drain())
        DispatchMessage(m);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].msg, WM_CLOSE);
    EXPECT_EQ(g_seen[1].msg, WM_DESTROY);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowLayerTest, WindowEventsBecomeMessages) {
    WindowHandle w = Open();
    // SWP_NOSIZE makes the two zero sizes irrelevant, so only the position changes.
    SetWindowPos(w, HWND_TOP, 100, 50, 0, 0, SWP_NOSIZE);
    const WindowRect c0 = [&] {
        WindowRect r;
        GetClientRect(w, &r);
        return r;
    }();
    struct Case {
        WindowEvent e;
        int32_t a, b;
        uint32_t msg;
        uintptr_t wparam;
        bool focus, minimized;
    } cases[] = {
        {WindowEvent::FocusGained, 0, 0, WM_ACTIVATEAPP, 1, true, false},
        {WindowEvent::FocusGained, 0, 0, WM_NULL, 0, true, false}, // no change, no message
        {WindowEvent::Minimized, 0, 0, WM_SIZE, SIZE_MINIMIZED, true, true},
        {WindowEvent::Restored, 0, 0, WM_SIZE, SIZE_RESTORED, true, false},
        {WindowEvent::Maximized, 0, 0, WM_SIZE, SIZE_MAXIMIZED, true, false},
        {WindowEvent::Exposed, 0, 0, WM_PAINT, 0, true, false},
        {WindowEvent::Moved, 300, 200, WM_MOVE, 0, true, false},
        {WindowEvent::FocusLost, 0, 0, WM_ACTIVATEAPP, 0, false, false},
        {WindowEvent::Close, 0, 0, WM_CLOSE, 0, false, false},
    };
    // The rows build on each other: focus gained in the first row lasts until FocusLost, and
    // Restored undoes Minimized, so reordering them changes the expected values. WM_CLOSE is
    // drained but not dispatched, which keeps the window alive for the checks after the loop.
    for (const Case& c : cases) {
        ScriptWindowEvent(c.e, c.a, c.b);
        auto got = Drain();
        if (c.msg == WM_NULL) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u) << static_cast<int>(c.e);
            EXPECT_EQ(got[0].message, c.msg);
            EXPECT_EQ(got[0].wparam, c.wparam);
            EXPECT_EQ(got[0].window, w);
        }
        EXPECT_EQ(WindowHasFocus(), c.focus);
        EXPECT_EQ(IsMinimized(w), c.minimized);
    }
    // The Moved event carries the position of the client area, so its corner maps to exactly 300,
    // 200 with no frame offset.
    EXPECT_EQ(ClientToScreen(w, WindowPoint{0, 0}).x, 300);
    EXPECT_EQ(ClientToScreen(w, WindowPoint{0, 0}).y, 200);
    WindowRect c1;
    GetClientRect(w, &c1);
    EXPECT_EQ(c0, c1) << "moving keeps the client size";
}

TEST_F(WindowLayerTest, ClientSizeFromAdjustedRectangle) {
    WindowHandle w = Open();
    struct Case {
        uint32_t style;
        int32_t width, height;
    } cases[] = {{WS_OVERLAPPEDWINDOW, 640, 480},
                 {WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX, 640, 480},
                 {WS_POPUP, 1024, 768}, // full screen covers the desktop
                 {WS_OVERLAPPEDWINDOW, 640, 480}};
    // The window is reused, so each row also tests a style change. The popup row expects the
    // desktop size although its rectangle is built from 640 x 480, and the last row checks that
    // the window gets its windowed size back after full screen.
    for (const Case& k : cases) {
        SetWindowStyle(w, k.style);
        const WindowRect outer = AdjustWindowRect(WindowRect{0, 0, 640, 480}, k.style, false, 0);
        // Only the size of the adjusted rectangle matters; SWP_NOMOVE leaves the position alone.
        SetWindowPos(w, HWND_NOTOPMOST, 0, 0, outer.Width(), outer.Height(), SWP_NOMOVE);
        WindowRect c;
        ASSERT_TRUE(GetClientRect(w, &c));
        EXPECT_EQ(c.Width(), k.width) << k.style;
        EXPECT_EQ(c.Height(), k.height) << k.style;
    }
}

TEST_F(WindowLayerTest, QueueOrderQuitAndRegisteredMessages) {
    WindowHandle w = Open();
    const uint32_t a = RegisterWindowMessage("QueryCancelAutoPlay");
    EXPECT_GE(a, static_cast<uint32_t>(WM_FIRST_REGISTERED));
    // The same name gives the same number again, while an empty name gives 0, which is no message
    // number.
    EXPECT_EQ(RegisterWindowMessage("QueryCancelAutoPlay"), a);
    EXPECT_NE(RegisterWindowMessage("Other"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    PostMessage(w, a, 7, 8);
    PostQuitMessage(3);
    Message m;
    ASSERT_TRUE(PeekMessage(&m, false));
    EXPECT_EQ(m.message, a) << "peek leaves the message waiting";
    // The quit request counts as a waiting message, which makes 2 with the posted one.
    EXPECT_EQ(PendingMessageCount(), 2u);
    EXPECT_TRUE(GetMessage(&m));
    // The procedure hands the registered message to DefWindowProc, whose 0 comes back through
    // DispatchMessage.
    EXPECT_EQ(DispatchMessage(m), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].wparam, 7u);
    EXPECT_FALSE(GetMessage(&m)) << "the quit message ends the loop";
    // GetMessage fills in m even when it returns false, so the exit code 3 can be read from
    // wparam.
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wparam, 3u);
    // The quit message was taken off the queue as well, so nothing is left.
    EXPECT_FALSE(PeekMessage(&m, false));
}

// Widening repeats the top bits in the freed low bits, so the largest value reaches 255: 5-bit 31
// becomes 248 | 7 = 255, and 6-bit 32 becomes 128 | 2 = 130. An 8-bit value stays as it is.
TEST(WidenChannel, FiveAndSixBits) {
    for (uint32_t v = 0; v < 32; ++v)
        EXPECT_EQ(WidenChannel(v, 5), (v << 3) | (v >> 2));
    for (uint32_t v = 0; v < 64; ++v)
        EXPECT_EQ(WidenChannel(v, 6), (v << 2) | (v >> 4));
    EXPECT_EQ(WidenChannel(0xAB, 8), 0xAB);
}

class PresentTest : public WindowLayerTest {
  protected:
    std::vector<uint16_t> Picture(int w, int h, uint16_t v) {
        return std::vector<uint16_t>(static_cast<size_t>(w) * h, v);
    }
};

TEST_F(PresentTest, WindowedCopiesThroughTheGammaRamp) {
    WindowHandle w = Open(WS_OVERLAPPEDWINDOW);
    const WindowRect outer = AdjustWindowRect(WindowRect{0, 0, 4, 2}, WS_OVERLAPPEDWINDOW, false, 0);
    SetWindowPos(w, HWND_TOP, 10, 10, outer.Width(), outer.Height(), 0);
    // Five bits per channel: 0x0421 is 1 in each and widens to 8, 0x4210 is 16 in each and gives
    // 128 | 4 = 0x84, 0x2108 is 8 in each and gives 64 | 2 = 0x42.
    std::vector<uint16_t> px = {0x7C00, 0x03E0, 0x001F, 0x0421, 0x7FFF, 0x0000, 0x4210, 0x2108};
    // The last value is the row pitch in bytes, 4 pixels of 2 bytes.
    FrameSource src{px.data(), 4, 2, 8};
    // The destination rectangle is in screen coordinates, so it starts at the client area's corner
    // on the screen.
    const WindowPoint o = ClientToScreen(w, WindowPoint{0, 0});
    const WindowRect dst{o.x, o.y, o.x + 4, o.y + 2};
    ASSERT_TRUE(PresentToWindow(src, nullptr, &dst));
    // This stays a reference: the checks after the second present read the new frame through it.
    const PresentedFrame& f = LastPresentedFrame();
    ASSERT_EQ(f.width, 4);
    ASSERT_EQ(f.height, 2);
    const uint32_t expect[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x080808,
                               0xFFFFFF, 0x000000, 0x848484, 0x424242};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f.pixels[i], expect[i]) << i;
    EXPECT_EQ(f.count, 1u);

    // A ramp that inverts red and zeroes blue.
    std::vector<uint16_t> ramp(768);
    for (int i = 0; i < 256; ++i) {
        // The ramp holds 256 entries each for red, green and blue, in that order. Multiplying by
        // 257 puts the same byte in both halves of the 16-bit entry, so 255 becomes 0xFFFF and 247
        // becomes 0xF7F7.
        ramp[i] = static_cast<uint16_t>((255 - i) * 257);
        ramp[256 + i] = static_cast<uint16_t>(i * 257);
        ramp[512 + i] = 0;
    }
    ASSERT_TRUE(PresentToWindow(src, ramp.data(), &dst));
    EXPECT_EQ(f.Pixel(0, 0), 0x000000u);
    EXPECT_EQ(f.Pixel(1, 0), 0xFFFF00u);
    // The pixel was 0x080808: red becomes 255 - 8 = 247 = 0xF7, green stays 8 and blue drops to 0.
    EXPECT_EQ(f.Pixel(3, 0), 0xF70800u);
}

TEST_F(PresentTest, SixBitGreen) {
    Open(WS_OVERLAPPEDWINDOW);
    std::vector<uint16_t> px = {0x07E0, 0x0400, 0xF800};
    FrameSource src{px.data(), 3, 1, 6, 0xF800, 0x07E0, 0x001F};
    // Without a destination rectangle the three pixels appear unscaled from the top left corner.
    ASSERT_TRUE(PresentToWindow(src, nullptr, nullptr));
    const PresentedFrame& f = LastPresentedFrame();
    EXPECT_EQ(f.Pixel(0, 0), 0x00FF00u);
    // 0x0400 is green 32 under these masks, 128 | 2 = 0x82. In the five-bit layout the same bit
    // would belong to red.
    EXPECT_EQ(f.Pixel(1, 0), 0x008200u);
    EXPECT_EQ(f.Pixel(2, 0), 0xFF0000u);
}

TEST_F(PresentTest, FullScreenKeepsTheAspectRatio) {
    SetNullDesktop(1000, 500, WindowRect{0, 0, 1000, 500});
    WindowHandle w = CreateWindow(0, "TestWindow", "t", WS_POPUP, 0, 0, 1000, 500);
    ASSERT_NE(w, nullptr);
    auto px = Picture(640, 480, 0x7FFF);
    FrameSource src{px.data(), 640, 480, 1280};
    ASSERT_TRUE(PresentToWindow(src, nullptr, nullptr));
    const PresentedFrame& f = LastPresentedFrame();
    ASSERT_EQ(f.width, 1000);
    ASSERT_EQ(f.height, 500);
    // 640 x 480 fits as 666 x 500, centred from x = 167.
    EXPECT_EQ(f.Pixel(166, 250), 0u);
    EXPECT_EQ(f.Pixel(167, 250), 0xFFFFFFu);
    // The height sets the scale, since 500 / 480 is less than 1000 / 640. The last lit column is
    // 167 + 666 - 1 = 832, and the bars on both sides stay black.
    EXPECT_EQ(f.Pixel(832, 0), 0xFFFFFFu);
    EXPECT_EQ(f.Pixel(833, 499), 0u);
}

TEST_F(PresentTest, NoWindowNoFrame) {
    auto px = Picture(2, 2, 0);
    FrameSource src{px.data(), 2, 2, 4};
    // The fixture registers the class but opens no window, so there is nothing to present to.
    EXPECT_FALSE(PresentToWindow(src, nullptr, nullptr));
}

} // namespace
} // namespace platform
