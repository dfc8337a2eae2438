/*
 * Opens game windows through the shared fixture and checks what each open leaves in the window
 * object, in the global DirectXRegistry and in the platform layer. Faults and capabilities are set
 * by writing DisplayConfiguration or the selected driver and device records before the call under
 * test. Window events are only queued by ScriptWindowEvent; a Pass() has to follow before their
 * effect can be checked. Colours are checked twice over: BackPixel reads the 16-bit back buffer,
 * and LastPresentedFrame shows what Flip sent out.
 */
#include "engine/core/direct_draw_window.h"

#include <gtest/gtest.h>

#include "engine/core/exception.h"
#include "game_window_fixture.h"
#include "platform/display/draw3d.h"
#include "platform/display/draw_object.h"

namespace Zarngen {
namespace {

// Global because the activation handler is a plain function with no access to the fixture. It
// outlives a single test, so SetUp sets it back to zero.
int g_activations = 0;
void CountActivation(CDirectDrawWindow*) {
    ++g_activations;
}

class DirectDrawWindowTest : public GameWindowTest {
  protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        g_activations = 0;
    }
    static platform::WindowRect Client(platform::WindowHandle w) {
        platform::WindowRect r;
        platform::GetClientRect(w, &r);
        return r;
    }
};

TEST_F(DirectDrawWindowTest, OpeningTwiceReusesTheWindowAndTheInputTask) {
    OpenGame(DDW_3D);
    platform::WindowHandle first = window->window;
    platform::InputDevice* keyboard = KeyboardDevice.Get();
    EXPECT_TRUE(InputTask.IsScheduled());
    EXPECT_EQ(TaskList->Count(), 1);
    // The second open asks for another size, so it shows that the existing window is resized, not
    // replaced. The cursor limit is the last valid pixel, which makes it 799 for a width of 800.
    OpenGame(DDW_3D, 800, 600);
    EXPECT_EQ(window->window, first);
    EXPECT_EQ(TaskList->Count(), 1) << "one input task";
    EXPECT_EQ(KeyboardDevice.Get(), keyboard) << "the devices are made once";
    EXPECT_EQ(platform::LiveInputDeviceCount(), 2u);
    EXPECT_EQ(Client(first).Width(), 800);
    EXPECT_EQ(CursorMaxX, 799);
    // Both window words, at offsets 0 and 4, must hold the address of the window object, and must
    // still do so after the second open.
    EXPECT_EQ(platform::GetWindowWord(first, 0), reinterpret_cast<std::intptr_t>(window.get()));
    EXPECT_EQ(platform::GetWindowWord(first, 4), reinterpret_cast<std::intptr_t>(window.get()));
    EXPECT_FALSE(window->opening);
}

TEST_F(DirectDrawWindowTest, WindowedClientSizeAndWorkArea) {
    // The work area starts 40 pixels below the top of the desktop, so an outer top of 40 can only
    // come from the work area and not from the desktop edge at 0.
    platform::SetNullDesktop(1024, 768, platform::WindowRect{0, 40, 1024, 768});
    OpenGame(DDW_3D);
    EXPECT_FALSE(window->IsFullScreen());
    const platform::WindowRect c = Client(window->window);
    EXPECT_EQ(c.Width(), 640);
    EXPECT_EQ(c.Height(), 480);
    platform::WindowRect outer;
    platform::GetWindowRect(window->window, &outer);
    EXPECT_EQ(outer.top, 40) << "top edge kept inside the work area";
    EXPECT_EQ(window->clientRect.Width(), 640);
    // clientRect is kept in screen coordinates: its top equals the client origin mapped to the
    // screen, while GetClientRect is used above only for the size.
    EXPECT_EQ(window->clientRect.top, platform::ClientToScreen(window->window, {0, 0}).y);
    const std::uint32_t style = platform::GetWindowStyle(window->window);
    EXPECT_EQ(style & platform::WS_MAXIMIZEBOX, 0u);
    EXPECT_EQ(style & platform::WS_POPUP, 0u);
    EXPECT_EQ(DirectXRegistry.directDraw->CooperativeFlags(), platform::coop::Normal);
}

TEST_F(DirectDrawWindowTest, DriverWithoutWindowedRenderingForcesFullScreen) {
    ASSERT_TRUE(SelectDevices("display", "Direct3D HAL"));
    // The driver list lives for the whole process: put the bit back after.
    struct Restore {
        // A reference to the live capability word, next to a copy of its value taken before the
        // bit is cleared. The destructor writes the copy back on every way out of the test,
        // including a failed ASSERT or an exception from OpenGame.
        std::uint32_t& caps2;
        std::uint32_t saved;
        ~Restore() { caps2 = saved; }
    } restore{DirectXRegistry.selectedDriver->halCaps.caps2, DirectXRegistry.selectedDriver->halCaps.caps2};
    DirectXRegistry.selectedDriver->halCaps.caps2 &= ~platform::drivercaps::CanRenderWindowed;
    // DDW_FULL_SCREEN is not asked for, so a full-screen result can only follow from the cleared
    // capability bit.
    OpenGame(DDW_3D, 640, 480, false);
    EXPECT_TRUE(window->IsFullScreen());
    EXPECT_EQ(DirectXRegistry.directDraw->CooperativeFlags(), 0x13u);
    // Two sizes are in play here: the display mode is 640 wide as requested, while the client area
    // of the window spans the 1024 of the desktop.
    EXPECT_EQ(DirectXRegistry.directDraw->ScreenWidth(), 640u);
    platform::WindowRect c = Client(window->window);
    EXPECT_EQ(c.Width(), 1024) << "a full-screen window covers the desktop";
    EXPECT_NE(DirectXRegistry.device, nullptr);
    EXPECT_NE(DirectXRegistry.zBuffer, nullptr);
}

TEST_F(DirectDrawWindowTest, ThreeDWithoutDeviceGivesATwoDWindow) {
    // Selects the driver by name and stops there. No device gets chosen, and the ASSERT below
    // confirms that precondition before the window is opened.
    for (auto it = CDirectDraw::DriversBegin(); it != CDirectDraw::DriversEnd(); ++it)
        if (it->name == "display") CDirectDraw::Driver(*it);
    ASSERT_EQ(DirectXRegistry.selectedDevice, nullptr);
    OpenGame(DDW_3D, 640, 480, false);
    // The open does not fail for want of a device; it drops the 3D flag from the window and makes
    // only the 2D surfaces.
    EXPECT_EQ(window->flags & DDW_3D, 0u);
    EXPECT_EQ(DirectXRegistry.device, nullptr);
    EXPECT_EQ(DirectXRegistry.viewport, nullptr);
    EXPECT_EQ(DirectXRegistry.zBuffer, nullptr);
    ASSERT_NE(DirectXRegistry.backBuffer, nullptr);
    window->Clear(0x00FFFFFF, false);
    // White keeps the top five bits of each channel: 31 << 10 | 31 << 5 | 31 is 0x7FFF. Clear
    // therefore has to work without a viewport as well.
    EXPECT_EQ(BackPixel(10, 10), 0x7FFF) << "Clear fills the back buffer";
}

TEST_F(DirectDrawWindowTest, DepthBufferChoices) {
    OpenGame(DDW_3D);
    ASSERT_NE(DirectXRegistry.zBuffer, nullptr);
    platform::PixelFormatDesc z;
    DirectXRegistry.zBuffer->GetPixelFormat(&z);
    EXPECT_EQ(z.bitCount, 32u) << "the most depth bits without stencil";
    EXPECT_NE(DirectXRegistry.ZBufferSurface.width, 0u);
    {
        // The registry use is confined to this block, so it has ended before the pointers are
        // checked for null.
        DirectXRegistryUse use;
        ReleaseAllDirectX();
    }
    EXPECT_EQ(DirectXRegistry.zBuffer, nullptr);
    EXPECT_EQ(DirectXRegistry.backBuffer, nullptr);
    EXPECT_EQ(DirectXRegistry.primarySurface, nullptr);

    // A device that removes hidden surfaces itself gets no depth buffer.
    ASSERT_TRUE(SelectDevices("display", "Direct3D HAL"));
    DirectXRegistry.selectedDevice->hwDesc.triCaps.rasterCaps |= platform::rastercaps::ZBufferLessHsr;
    OpenGame(DDW_3D, 640, 480, false);
    EXPECT_EQ(DirectXRegistry.zBuffer, nullptr);
    // Leaving out the depth buffer must not cost the viewport, which is still made for the device.
    ASSERT_NE(DirectXRegistry.viewport, nullptr);
    window->Clear(0xFF00FF00, false);
    // Full green alone is 31 << 5, or 0x03E0.
    EXPECT_EQ(BackPixel(0, 0), 0x03E0) << "target cleared";
    // With true only the depth is cleared. The colour differs from the last one on purpose: had
    // the target been touched, the pixel would read 0x7C00 for red.
    window->Clear(0xFFFF0000, true);
    EXPECT_EQ(BackPixel(0, 0), 0x03E0) << "a depth-only clear does nothing";
}

TEST_F(DirectDrawWindowTest, BackBufferIsBlackAfterOpen) {
    OpenGame(DDW_3D);
    // The buffer is painted white first, and the ASSERT confirms it, so black after the second
    // open must come from that open and not from memory that happened to be zero.
    window->Clear(0xFFFFFFFF, false);
    ASSERT_EQ(BackPixel(5, 5), 0x7FFF);
    OpenGame(DDW_3D);
    // Nine points: the corners, the middles of the edges and the centre, so a clear that covers
    // only part of the buffer shows up.
    for (int y : {0, 240, 479})
        for (int x : {0, 320, 639})
            EXPECT_EQ(BackPixel(x, y), 0);
}

TEST_F(DirectDrawWindowTest, FlipPresentsTheBackBuffer) {
    OpenActive(DDW_3D);
    window->Clear(0xFFFF0000, false);
    // The present counter is compared as a difference, so frames presented earlier do not matter.
    const std::uint64_t before = platform::PresentCount();
    window->Flip();
    EXPECT_EQ(platform::PresentCount(), before + 1);
    const platform::PresentedFrame& f = platform::LastPresentedFrame();
    ASSERT_EQ(f.width, 640);
    // Presented pixels are read without alpha, so 0xFFFF0000 comes back as 0xFF0000.
    EXPECT_EQ(f.Pixel(320, 240), 0xFF0000u);

    platform::ScriptWindowEvent(platform::WindowEvent::Minimized);
    Pass();
    ASSERT_TRUE(window->minimised);
    window->Flip();
    EXPECT_EQ(platform::PresentCount(), before + 1) << "nothing while minimised";
    platform::ScriptWindowEvent(platform::WindowEvent::Restored);
    Pass();
    EXPECT_FALSE(window->minimised);
}

TEST_F(DirectDrawWindowTest, LostSurfacesAreRestoredWithBoundedRetries) {
    OpenActive(DDW_3D | DDW_FULL_SCREEN);
    struct Case {
        // The number of presents in a row that report a lost surface. With MAX_FLIP_ATTEMPTS - 1
        // losses the last attempt still gets through and one frame appears; with one loss more the
        // attempts run out and the frame is dropped without an exception.
        int losses;
        std::uint64_t presented;
    } cases[] = {{1, 1}, {MAX_FLIP_ATTEMPTS - 1, 1}, {MAX_FLIP_ATTEMPTS, 0}, {100, 0}};
    for (const Case& c : cases) {
        platform::DisplayConfiguration().losesOnPresent = c.losses;
        const std::uint64_t before = platform::PresentCount();
        EXPECT_NO_THROW(window->Flip());
        EXPECT_EQ(platform::PresentCount(), before + c.presented) << c.losses;
        // Losses that Flip did not use up, as in the case of 100, must not carry over into the
        // next case or test.
        platform::DisplayConfiguration().losesOnPresent = 0;
    }
}

TEST_F(DirectDrawWindowTest, ReadinessAndReactivation) {
    // OpenGame and not OpenActive: the activation must still be pending, so that the window can be
    // seen before it is ready.
    OpenGame(DDW_3D | DDW_FULL_SCREEN);
    EXPECT_FALSE(window->IsReady()) << "not active before the activation arrives";
    // Set after the open but before the first Pass(), in time to count the activation that this
    // pass delivers.
    WindowActivationHandler = WindowFunctor(&CountActivation);
    Pass();
    EXPECT_TRUE(window->IsReady());
    EXPECT_EQ(g_activations, 1);

    platform::ScriptWindowEvent(platform::WindowEvent::FocusLost);
    Pass();
    EXPECT_FALSE(window->IsReady());
    EXPECT_EQ(g_activations, 2) << "the handler hears the loss too";

    // Another application keeps the display for a while.
    platform::DisplayConfiguration().testCooperativeLevelResult = platform::ErrNoExclusiveMode;
    platform::ScriptWindowEvent(platform::WindowEvent::FocusGained);
    Pass();
    EXPECT_TRUE(ReactivationPending);
    // The count stays at 2 because the handler is not told about the regained focus until the
    // display is available again.
    EXPECT_EQ(g_activations, 2);
    // Each pass has to return while the display is still taken. Waiting inside a pass would hang
    // this loop.
    for (int i = 0; i < 3; ++i)
        Pass();
    EXPECT_TRUE(ReactivationPending) << "tested again on every pass, never waiting";
    platform::DisplayConfiguration().testCooperativeLevelResult = platform::ResultOk;
    // Painted white while the reactivation is still pending, so the black pixel checked below
    // proves that the return itself cleared the buffer.
    window->Clear(0xFFFFFFFF, false);
    Pass();
    EXPECT_FALSE(ReactivationPending);
    EXPECT_EQ(g_activations, 3);
    EXPECT_EQ(BackPixel(1, 1), 0) << "full screen is cleared to black on return";
}

TEST_F(DirectDrawWindowTest, DeviceFormatsViewportAndGamma) {
    OpenGame(DDW_3D);
    EXPECT_EQ(DirectXRegistry.TextureFormatList.size(), 5u);
    // The game's choices over the list: the alpha format, the 16-bit colour
    // format and the 16-bit alpha format.
    CPixelFormat alpha, colour16, alpha16;
    for (const CPixelFormat& f : DirectXRegistry.TextureFormatList) {
        const std::uint32_t a = MaskBitCount(f.maskA),
                            rgb = MaskBitCount(f.maskR) + MaskBitCount(f.maskG) + MaskBitCount(f.maskB);
        // Takes the widest alpha that is no wider than red, so a format with 8 alpha bits over
        // narrower colours is passed over. On a tie the later entry wins.
        if (a >= 1 && a <= MaskBitCount(f.maskR) && a >= MaskBitCount(alpha.maskA)) alpha = f;
        // Takes the 16-bit format with the most colour bits: 5+6+5 gives 16 and beats 5+5+5 with
        // 15. The strict comparison keeps the earlier entry on a tie.
        if (f.bitsPerPixel == 16 &&
            rgb > MaskBitCount(colour16.maskR) + MaskBitCount(colour16.maskG) + MaskBitCount(colour16.maskB))
            colour16 = f;
        // Here the narrowest alpha wins, which leaves the most bits for colour. A bitsPerPixel of
        // 0 marks that nothing has been picked yet.
        if (f.bitsPerPixel == 16 && a >= 1 && a <= 8 &&
            (alpha16.bitsPerPixel == 0 || a <= MaskBitCount(alpha16.maskA)))
            alpha16 = f;
    }
    EXPECT_EQ(PixelFormatDescription(alpha), "a8r8g8b8");
    EXPECT_EQ(PixelFormatDescription(colour16), "r5g6b5");
    EXPECT_EQ(PixelFormatDescription(alpha16), "a1r5g5b5");
    EXPECT_EQ(PixelFormatDescription(BestDepthFormat()), "d32");
    EXPECT_EQ(DirectXRegistry.selectedDevice->name, "Direct3D HAL");

    struct Case {
        ClipRect rect;
        std::uint32_t w, h;
    } cases[] = {{ClipRect{}.Set(0, 0, 639, 479), 640, 480}, {ClipRect{}.Set(7, 9, 7, 9), 1, 1}};
    // The edges of a ClipRect are inclusive, so the width is right - left + 1: 0 to 639 gives 640,
    // and 7 to 7 gives 1. GetViewport has to undo that 1 to return the same edges.
    for (const Case& c : cases) {
        CDirect3DViewport::Viewport(c.rect);
        EXPECT_EQ(DirectXRegistry.viewportDesc.width, c.w);
        EXPECT_EQ(DirectXRegistry.viewportDesc.height, c.h);
        const ClipRect back = CDirect3DViewport::GetViewport();
        EXPECT_EQ(back.left, c.rect.left);
        EXPECT_EQ(back.top, c.rect.top);
        EXPECT_EQ(back.right, c.rect.right);
        EXPECT_EQ(back.bottom, c.rect.bottom);
    }
    // The loop ends with a one-pixel viewport at (7, 9). The full one is put back before the clear
    // whose result is read at (10, 10).
    CDirect3DViewport::Viewport(ClipRect{}.Set(0, 0, 639, 479));

    // Gamma: the ramp of the primary applies to what is presented.
    void* out = nullptr;
    ASSERT_EQ(DirectXRegistry.primarySurface->QueryInterface(platform::iid::GammaControl, &out),
              platform::ResultOk);
    auto* gamma = static_cast<platform::GammaControl*>(out);
    platform::GammaRamp ramp;
    ASSERT_EQ(gamma->GetGammaRamp(0, &ramp), platform::ResultOk);
    EXPECT_EQ(ramp.red[255], 65535);
    // Only green is zeroed in the ramp that was just read, so red and blue keep their curves and
    // white is presented as 0xFF00FF.
    for (int i = 0; i < 256; ++i)
        ramp.green[i] = 0;
    ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), platform::ResultOk);
    // QueryInterface handed out a counted reference, which is given back here once the ramp is
    // set.
    gamma->Release();
    window->Clear(0xFFFFFFFF, false);
    window->Flip();
    EXPECT_EQ(platform::LastPresentedFrame().Pixel(10, 10), 0xFF00FFu);
}

TEST_F(DirectDrawWindowTest, OpenFailuresNameTheStep) {
    platform::DisplayConfiguration().cooperativeLevelResult = platform::ErrGeneric;
    try {
        OpenGame(DDW_3D);
        ADD_FAILURE();
    } catch (const CDirectDrawException& e) {
        EXPECT_NE(std::string(e.what()).find("CDirectDrawWindow::Open"), std::string::npos);
    }
    // The flag must be reset on the exception path too, not only at the end of a successful open.
    EXPECT_FALSE(window->opening) << "a failed open does not block the input task";
    // The first fault is removed so that the second open gets past the cooperative level and fails
    // at device creation, which the name in the message then shows.
    platform::DisplayConfiguration().cooperativeLevelResult = platform::ResultOk;
    platform::DisplayConfiguration().createDeviceResult = platform::ErrGeneric;
    try {
        OpenGame(DDW_3D);
        ADD_FAILURE();
    } catch (const CDirectDrawException& e) {
        EXPECT_NE(std::string(e.what()).find("CDirectDrawWindow::CreateD3DDevice"), std::string::npos);
    }
}

} // namespace
} // namespace Zarngen
