// Display set-up on configured catalogues: driver and device by exact name, depth and texture formats,
// the fatal errors, the saved gamma ramp, the texture reload and the activation callback.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "display_fixture.h"
#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_window.h"
#include "engine/image/pixel_format.h"
#include "game/data/picture.h"
#include "game/view/view_rows.h"
#include "media/sound/mixer_device.h"
#include "media/sound/sound_system.h"
#include "platform/audio/audio_session.h"
#include "platform/display/surface.h"

namespace Brask {
namespace {

using platform::DepthPixelFormat;
using platform::RgbFormat;
using Zarngen::DirectXRegistry;
using Zarngen::PixelFormatFromId;

// Adds nothing to the fixture. Tests change the layer's catalogue or the settings first and select
// afterwards, because the set-up reads them while it runs.
class DisplayDeviceTest : public test::DisplayTest {};

TEST_F(DisplayDeviceTest, TheMostDepthBitsWithoutStencil) {
    // A 32-bit format with 24 depth bits (0xFFFFFF00) and 8 stencil bits. It ties with the plain
    // 24-bit format on depth, so the bit count alone cannot show which was chosen and maskR is
    // checked as well.
    platform::PixelFormatDesc stencil = DepthPixelFormat(32, 0xFFFFFF00);
    stencil.flags |= platform::pf::StencilBuffer;
    stencil.blueMask = 0xFF;
    platform::DisplayConfiguration().zBufferFormats = {DepthPixelFormat(16, 0xFFFF),
                                                       DepthPixelFormat(24, 0xFFFFFF), stencil,
                                                       DepthPixelFormat(24, 0xFFFFFF)};
    // Selecting the device fills the registry's depth format list, which is read next.
    ASSERT_TRUE(SelectDevicesByName("display", "Direct3D HAL"));
    const Zarngen::CPixelFormat chosen = ChooseDepthFormat(DirectXRegistry.ZBufferFormatList);
    EXPECT_EQ(Zarngen::MaskBitCount(chosen.maskA), 24u);
    EXPECT_EQ(chosen.maskR, 0u);
}

TEST_F(DisplayDeviceTest, TextureFormatsFromTheDevice) {
    // The list holds near misses on purpose: a 4-4-4-4 format competes with 1-5-5-5 for 16 bits
    // with alpha, and a 5-5-5 format without alpha competes with 5-6-5 for plain 16 bits.
    platform::DisplayConfiguration().textureFormats = {
        RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), RgbFormat(16, 0x7C00, 0x3E0, 0x1F, 0x8000),
        RgbFormat(16, 0xF00, 0xF0, 0xF, 0xF000), RgbFormat(16, 0xF800, 0x7E0, 0x1F),
        RgbFormat(16, 0x7C00, 0x3E0, 0x1F)};
    // Start from other values, so that each kind shows it was chosen.
    TextureFormatAlpha = PixelFormatFromId(Zarngen::PF_R5G6B5);
    TextureFormat16 = PixelFormatFromId(Zarngen::PF_A8R8G8B8);
    TextureFormat16Alpha = PixelFormatFromId(Zarngen::PF_R5G6B5);
    Select();
    EXPECT_EQ(TextureFormatAlpha.GetId(), static_cast<std::uint32_t>(Zarngen::PF_A8R8G8B8));
    EXPECT_EQ(TextureFormat16.GetId(), static_cast<std::uint32_t>(Zarngen::PF_R5G6B5));
    EXPECT_EQ(TextureFormat16Alpha.GetId(), static_cast<std::uint32_t>(Zarngen::PF_A1R5G5B5));
}

TEST_F(DisplayDeviceTest, AKindNothingFitsKeepsItsFormat) {
    std::list<Zarngen::CPixelFormat> formats;
    formats.push_back(PixelFormatFromId(Zarngen::PF_R5G6B5));
    TextureFormatAlpha = PixelFormatFromId(Zarngen::PF_A8R8G8B8);
    TextureFormat16Alpha = PixelFormatFromId(Zarngen::PF_A1R5G5B5);
    // This kind starts from a format that is not in the list, so its change to R5G6B5 proves the
    // choice ran while the two alpha kinds stayed as they were.
    TextureFormat16 = PixelFormatFromId(Zarngen::PF_A8R8G8B8);
    ChooseTextureFormats(formats);
    EXPECT_EQ(TextureFormatAlpha.GetId(), static_cast<std::uint32_t>(Zarngen::PF_A8R8G8B8));
    EXPECT_EQ(TextureFormat16Alpha.GetId(), static_cast<std::uint32_t>(Zarngen::PF_A1R5G5B5));
    EXPECT_EQ(TextureFormat16.GetId(), static_cast<std::uint32_t>(Zarngen::PF_R5G6B5));
}

// A difference in case or a trailing space is enough to fail, for the driver and for the device
// alike. Set-up relies on the false result to fall back to other names.
TEST_F(DisplayDeviceTest, NamesMatchExactly) {
    EXPECT_FALSE(SelectDevicesByName("Display", "Direct3D HAL"));
    EXPECT_FALSE(SelectDevicesByName("display ", "Direct3D HAL"));
    EXPECT_FALSE(SelectDevicesByName("display", "direct3d hal"));
    // The driver stays selected when only the device is missing.
    EXPECT_NE(Zarngen::CDirectDraw::GetDriver(), nullptr);
    EXPECT_TRUE(SelectDevicesByName("display", "Direct3D HAL"));
}

TEST_F(DisplayDeviceTest, OpensTheGameWindowWithItsHooks) {
    Select();
    ASSERT_NE(GameWindow, nullptr);
    EXPECT_TRUE(GameWindow->IsReady());
    EXPECT_EQ(Zarngen::AppWindowHook, &GameWindowProc);
    // The handler is held through a base type, so it has to be cast back to the window functor
    // before its function can be compared. A null here means another kind of handler was
    // installed.
    const auto* held = dynamic_cast<const Zarngen::WindowFunctor*>(Zarngen::WindowActivationHandler.Get());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetFunction(), &OnWindowActivation);
    EXPECT_NE(DirectXRegistry.backBuffer, nullptr);
    EXPECT_NE(DirectXRegistry.zBuffer, nullptr);
    // The fixture clears FullScreenFlag, so the first window is an ordinary one.
    EXPECT_EQ(GameWindow->flags & Zarngen::DDW_FULL_SCREEN, 0u);

    FullScreenFlag = 1;
    // A second set-up without a reset in between must pick up the new flag. GameWindow is read
    // again afterwards, as the first window may be gone.
    Select();
    EXPECT_EQ(GameWindow->flags & (Zarngen::DDW_FULL_SCREEN | Zarngen::DDW_3D),
              Zarngen::DDW_FULL_SCREEN | Zarngen::DDW_3D);
}

TEST_F(DisplayDeviceTest, AnUnknownDriverNameFallsBackToTheDisplay) {
    // Names match by exact case, so this one finds no driver and the set-up goes on with
    // "display".
    GameSettings.Device = "DISPLAY";
    Select();
    ASSERT_NE(GameWindow, nullptr);
    EXPECT_EQ(Zarngen::CDirectDraw::GetDriver()->name, "display");
}

TEST_F(DisplayDeviceTest, AResolutionTheLayerCannotOpenFallsBackTo640x480) {
    // The two globals carry the request in and the result out: a size that cannot be opened is
    // overwritten with 640 x 480, while 800 x 600 is left as asked.
    DisplayWidth = 123;
    DisplayHeight = 45;
    Select();
    EXPECT_EQ(DisplayWidth, 640);
    EXPECT_EQ(DisplayHeight, 480);
    DisplayWidth = 800;
    DisplayHeight = 600;
    Select();
    EXPECT_EQ(DisplayWidth, 800);
}

TEST_F(DisplayDeviceTest, FatalErrorsOfTheSetUp) {
    // The fixture leaves the version at 0, which makes the set-up probe it; a value set beforehand
    // is taken as it is and fails the check for version 7.
    DirectXRegistry.directXVersion = 0x600;
    try {
        SelectDisplayDevice();
        // FAIL returns from the test, so a set-up that does not throw ends it here.
        FAIL() << "DirectX 6 accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Direct X 7.0 minimum required. Please install DirectX 7.");
    }

    // Puts the version back to 0; otherwise the second set-up would stop at the first error again.
    ResetLayers();
    // With its only hardware device renamed, the catalogue has nothing the set-up accepts. Just
    // part of the message is compared.
    platform::DisplayConfiguration().devices[0].name = "Direct3D HEL";
    try {
        SelectDisplayDevice();
        FAIL() << "no 3D device accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no Direct3D compatible board"), std::string::npos) << e.what();
    }
}

TEST_F(DisplayDeviceTest, TheScreensRampIsSavedAndPutBackOnlyWithGamma) {
    // With the gamma bit: the screen's ramp is read at set-up and restored at exit.
    Select();
    SetGammaRamp(2.0f, 2.0f, 2.0f);
    const platform::GammaRamp& screen = DirectXRegistry.primarySurface->Gamma();
    // The untouched ramp is linear, entry i being 257 * i, so that entry 255 reaches 65535. Entry
    // 64 is then 16448, and a gamma of 2 has to lift it above that.
    EXPECT_GT(screen.red[64], 257 * 64);
    EXPECT_EQ(SavedGammaRamp.red[64], 257 * 64);
    RestoreGammaRamp();
    EXPECT_EQ(DirectXRegistry.primarySurface->Gamma().red[64], 257 * 64);

    ResetLayers();
    // Without this capability bit the set-up must neither read nor write the screen's ramp.
    platform::DisplayConfiguration().hardwareCaps.caps2 &= ~platform::drivercaps::PrimaryGamma;
    SavedGammaRamp.red[10] = 7; // not read again without gamma
    Select();
    EXPECT_EQ(SavedGammaRamp.red[10], 7);
    SetGammaRamp(3.0f, 3.0f, 3.0f);
    EXPECT_GT(GameGammaRamp.red[64], 257 * 64); // recomputed all the same
    EXPECT_EQ(DirectXRegistry.primarySurface->Gamma().red[64], 257 * 64);
    RestoreGammaRamp();
    // Entry 10 of the linear ramp is 2570. Had the saved ramp been written back, the marker 7
    // would show here instead.
    EXPECT_EQ(DirectXRegistry.primarySurface->Gamma().red[10], 2570);
}

TEST_F(DisplayDeviceTest, ReloadTexturesReopensAndShowsTheMessage) {
    Select();
    // Red alone gets a gamma other than 1, so after the reload its ramp is raised while green
    // stays linear. This shows that the settings are applied again, channel by channel.
    GameSettings.Gamma = {2.0f, 1.0f, 1.0f};
    SetViewRowCamera(0, 4);
    // Taken before the reload, so that any rise in the count comes from the message being put on
    // screen.
    const std::uint64_t presented = platform::PresentCount();
    DisplayWidth = 800;
    DisplayHeight = 600;
    const bool ready = ReloadTextures(false);
    Zarngen::DXDispatch(nullptr);
    // The reopened window may become ready only during the dispatch above, so either answer will
    // do.
    EXPECT_TRUE(ready || GameWindow->IsReady());
    EXPECT_EQ(MessageLineText, "Reloading Textures, please wait...");
    EXPECT_GT(platform::PresentCount(), presented);
    EXPECT_EQ(DirectXRegistry.BackBufferSurface.width, 800u);
    EXPECT_EQ(OnAirCameraNumber, 4);
    EXPECT_GT(DirectXRegistry.primarySurface->Gamma().red[64], 257 * 64);
    EXPECT_EQ(DirectXRegistry.primarySurface->Gamma().green[64], 257 * 64);
}

} // namespace
} // namespace Brask

namespace Brask {
namespace {

class WindowActivationTest : public test::DisplayTest {
  protected:
    // The display layers are reset first, then the audio configuration and the mixer count, and
    // only then is the sound system started, so that it opens its mixer on a known state.
    void SetUp() override {
        DisplayTest::SetUp();
        platform::SetAudioTestConfig({});
        ResetMixerDeviceCount();
        CSoundSystem::Reset();
        CSoundSystem::Start();
    }
    // Undoes the set-up in reverse: the sound system goes before the display layers are reset.
    void TearDown() override {
        CSoundSystem::Reset();
        ResetMixerDeviceCount();
        DisplayTest::TearDown();
    }
};

TEST_F(WindowActivationTest, TheMixerFollowsTheWindow) {
    ASSERT_TRUE(CSoundSystem::Mixer);
    // The mixer has to be open at the start, or the closing checked next would prove nothing.
    ASSERT_EQ(CSoundSystem::MixerOpen, 1);
    // Lost: no window, or one that is not ready.
    OnWindowActivation(nullptr);
    EXPECT_EQ(CSoundSystem::MixerOpen, 0);
    // Creates the window and runs one input pass, so that the handler is called with a window that
    // is ready.
    Select();
    ASSERT_TRUE(GameWindow->IsReady());
    // Regained: the mixer runs again (the engine calls the slot with the window).
    Zarngen::WindowActivationHandler.Call(GameWindow);
    EXPECT_EQ(CSoundSystem::MixerOpen, 1);
}

} // namespace
} // namespace Brask
