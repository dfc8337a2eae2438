// Display device selection and texture reload.
#include "game/view/display_device.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/debug_trace.h"
#include "engine/core/direct3d.h"
#include "engine/core/direct_draw.h"
#include "engine/core/direct_draw_window.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/dx_version_probe.h"
#include "engine/core/functor.h"
#include "engine/render/render_state_manager.h"
#include "game/data/fatal_error.h"
#include "game/data/game_settings.h"
#include "game/data/picture.h"
#include "game/session/game_input.h"
#include "game/session/game_session.h"
#include "game/view/game_window.h"
#include "game/view/scene_drawing.h"
#include "game/view/view_rows.h"
#include "media/sound/sound_system.h"
#include "platform/display/surface.h"

namespace Brask {

using Zarngen::CPixelFormat;
using Zarngen::DirectXRegistry;
using Zarngen::MaskBitCount;

// Chooses the display driver, 3D device, depth format and screen mode, opens the game window and
// picks the texture formats. SelectDisplayDevice runs these steps in a fixed order, reading the
// lists in DirectXRegistry. ReloadTextures wraps it: it releases the surfaces, selects again,
// rebuilds the textures and sets up the view rows and gamma anew. OnWindowActivation reacts to the
// window gaining or losing activation, and ResetDisplayDevice takes everything down. A single
// holder owns the window, while GameWindow is a plain pointer to it.
int FullScreenFlag = 0;
char GameWindowTitle[GAME_WINDOW_TITLE_SIZE] = {};

// Starting values that stay in force for a kind the device has no match for; ResetDisplayDevice
// puts the same ones back.
Zarngen::CPixelFormat TextureFormatAlpha = Zarngen::PixelFormatFromId(Zarngen::PF_A8R8G8B8);
Zarngen::CPixelFormat TextureFormat16 = Zarngen::PixelFormatFromId(Zarngen::PF_R5G6B5);
Zarngen::CPixelFormat TextureFormat16Alpha = Zarngen::PixelFormatFromId(Zarngen::PF_A1R5G5B5);

namespace {

constexpr std::uint32_t DISPLAY_FORMAT_ID = 136; // r5g5b5
constexpr std::uint32_t REQUIRED_DIRECTX = 0x700;
constexpr const char* TEXT_DIRECTX7_REQUIRED_US = "Direct X 7.0 minimum required. Please install DirectX 7.";
constexpr const char* TEXT_NO_3D_BOARD_US =
    "There is no Direct3D compatible board installed. This game has been "
    "designed to work with 3D accelerated boards only.";
// A window class needs a name: the title before the start-up has formatted one.
constexpr const char* DEFAULT_WINDOW_TITLE = "Brask";
constexpr int FALLBACK_WIDTH = 640;
constexpr int FALLBACK_HEIGHT = 480;

// The game window and the registry use it holds while it lives.
struct GameWindowHolder {
    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // goes while the registry use is still held.
    std::unique_ptr<Zarngen::DirectXRegistryUse> use;
    std::unique_ptr<Zarngen::CDirectDrawWindow> window;
};
GameWindowHolder& Holder() {
    static GameWindowHolder holder;
    return holder;
}

// Creates registry use and window on the first call and returns the same window afterwards, so a
// reload opens the existing object again. GameWindow is pointed at it on each call.
Zarngen::CDirectDrawWindow& TheGameWindow() {
    GameWindowHolder& h = Holder();
    if (!h.window) {
        h.use = std::make_unique<Zarngen::DirectXRegistryUse>();
        h.window = std::make_unique<Zarngen::CDirectDrawWindow>();
    }
    GameWindow = h.window.get();
    return *h.window;
}

// Whether the layer offers a mode of that size at 16 bits per pixel.
bool ModeOffered(int width, int height) {
    for (const Zarngen::DisplayMode& m : DirectXRegistry.DisplayModeList)
        if (static_cast<int>(m.width) == width && static_cast<int>(m.height) == height &&
            m.format.bitsPerPixel == 16)
            return true;
    return false;
}

} // namespace

// Takes the format with the most bits in maskA among those with no red bits: with 16 and 24 on
// offer, 24 wins. The first of equals is kept, and with no match the cleared format is returned.
CPixelFormat ChooseDepthFormat(const std::list<CPixelFormat>& formats) {
    CPixelFormat best;
    best.Clear();
    for (const CPixelFormat& f : formats)
        if (MaskBitCount(f.maskA) > MaskBitCount(best.maskA) && MaskBitCount(f.maskR) == 0) best = f;
    return best;
}

// One pass finds three formats, each with its own rule. The pointers refer to elements of the
// caller's list, so the formats are copied out before returning.
void ChooseTextureFormats(const std::list<CPixelFormat>& formats) {
    const CPixelFormat* alpha = nullptr;
    const CPixelFormat* colour16 = nullptr;
    const CPixelFormat* alpha16 = nullptr;
    for (const CPixelFormat& f : formats) {
        const std::uint32_t a = MaskBitCount(f.maskA);
        // Wants the most alpha bits, but no more than red has, which rules out alpha-only formats.
        // From A1R5G5B5, A4R4G4B4 and A8R8G8B8 it takes the last; among equals the later one wins.
        if (a >= 1 && a <= MaskBitCount(f.maskR) && (!alpha || a >= MaskBitCount(alpha->maskA))) alpha = &f;
        if (f.bitsPerPixel != 16) continue;
        const std::uint32_t rgb = MaskBitCount(f.maskR) + MaskBitCount(f.maskG) + MaskBitCount(f.maskB);
        // Most colour bits wins: R5G6B5 has 16 and beats A1R5G5B5 with 15 and A4R4G4B4 with 12.
        // The first of equals is kept.
        if (!colour16 || rgb > MaskBitCount(colour16->maskR) + MaskBitCount(colour16->maskG) +
                                   MaskBitCount(colour16->maskB))
            colour16 = &f;
        // Here the fewest alpha bits win, leaving more for colour: A1R5G5B5 is preferred to
        // A4R4G4B4.
        if (a >= 1 && a <= 8 && (!alpha16 || a <= MaskBitCount(alpha16->maskA))) alpha16 = &f;
    }
    // A kind that was not found keeps its current value, which after a reload may come from the
    // previous selection.
    if (alpha) TextureFormatAlpha = *alpha;
    if (colour16) TextureFormat16 = *colour16;
    if (alpha16) TextureFormat16Alpha = *alpha16;
}

// Both names must match exactly, including case, and a null counts as an empty name. False can
// also mean that the driver was found and set but has no such device.
bool SelectDevicesByName(const char* driverName, const char* deviceName) {
    const std::string driver = driverName ? driverName : "";
    const std::string device = deviceName ? deviceName : "";
    auto it = Zarngen::CDirectDraw::DriversBegin();
    for (; it != Zarngen::CDirectDraw::DriversEnd(); ++it)
        if (it->name == driver) break;
    if (it == Zarngen::CDirectDraw::DriversEnd()) return false;
    // The driver is set before DeviceList is searched, because a device has to belong to the
    // chosen driver.
    Zarngen::CDirectDraw::Driver(*it);
    for (Zarngen::Direct3DDeviceInfo& d : DirectXRegistry.DeviceList)
        if (d.name == device) {
            Zarngen::CDirect3D::SetDevice(d);
            return true;
        }
    return false;
}

void SelectDisplayDevice() {
    Zarngen::CDirectDrawWindow& window = TheGameWindow();
    // Version 0 stands for not probed yet, so the probe is skipped when the registry already has a
    // version.
    if (DirectXRegistry.directXVersion == 0) Zarngen::GetDirectXVersion();
    if (DirectXRegistry.directXVersion < REQUIRED_DIRECTX)
        FatalError(TEXT_DIRECTX7_REQUIRED, TEXT_DIRECTX7_REQUIRED_US);

    const std::string& name = GameSettings.Device;
    bool found = false;
    for (auto it = Zarngen::CDirectDraw::DriversBegin(); it != Zarngen::CDirectDraw::DriversEnd(); ++it)
        found = found || it->name == name;
    const char* driverName = name.c_str();
    // An unknown driver name is replaced for this selection only; GameSettings.Device keeps its
    // text. If the default itself is missing, the selection below fails and ends in the fatal
    // error.
    if (!found && name != DEFAULT_DISPLAY_DRIVER) {
        Zarngen::TraceMessage("No display driver \"%s\": taking \"%s\"\n", name.c_str(),
                              DEFAULT_DISPLAY_DRIVER);
        driverName = DEFAULT_DISPLAY_DRIVER;
    }
    if (!SelectDevicesByName(driverName, GAME_3D_DEVICE_NAME))
        FatalError(TEXT_NO_3D_BOARD, TEXT_NO_3D_BOARD_US);

    const CPixelFormat depth = ChooseDepthFormat(DirectXRegistry.ZBufferFormatList);

    // A size without a 16-bit mode becomes 640x480, in a window as well as full screen. The
    // globals are overwritten, so later readers see the size in use. 640x480 itself is accepted
    // without being listed.
    if (!ModeOffered(DisplayWidth, DisplayHeight) &&
        !(DisplayWidth == FALLBACK_WIDTH && DisplayHeight == FALLBACK_HEIGHT)) {
        Zarngen::TraceMessage("No display mode %dx%d: taking %dx%d\n", DisplayWidth, DisplayHeight,
                              FALLBACK_WIDTH, FALLBACK_HEIGHT);
        DisplayWidth = FALLBACK_WIDTH;
        DisplayHeight = FALLBACK_HEIGHT;
    }
    const std::uint32_t mode =
        FullScreenFlag ? (Zarngen::DDW_FULL_SCREEN | Zarngen::DDW_3D) : Zarngen::DDW_3D;
    window.Open(static_cast<std::uint32_t>(DisplayWidth), static_cast<std::uint32_t>(DisplayHeight),
                Zarngen::PixelFormatFromId(DISPLAY_FORMAT_ID), mode, depth,
                GameWindowTitle[0] ? GameWindowTitle : DEFAULT_WINDOW_TITLE);

    Zarngen::WindowActivationHandler = Zarngen::WindowFunctor(&OnWindowActivation);
    Zarngen::AppWindowHook = &GameWindowProc;

    ChooseTextureFormats(DirectXRegistry.TextureFormatList);

    // ReloadTextures applies the game's gamma only after this returns, so its own setting is not
    // what gets saved here.
    ReadScreenGammaRamp(SavedGammaRamp);
}

// Restores everything that depends on the device, with the game clock stopped so the wait does not
// count as play time. Returns whether a window exists and is ready.
bool ReloadTextures(bool restore) {
    FreezeGameClock();
    ClearGameWindowBlack();
    // The surfaces belong to the old device, so they go before a new one is selected.
    ReleaseAllTextureSurfaces();
    SelectDisplayDevice();
    ClearGameWindowBlack();
    MessageLineText = "Reloading Textures, please wait...";
    DrawMessageLine();
    // Flipped before the rebuild starts, so the message is on screen during the long part.
    FlipGameWindow();
    RebuildAllTextures(restore);
    Zarngen::RenderStateManager.Setup();
    ResetViewRows();
    ResumeGameClock();
    // Must follow ResetViewRows, so that row 0 shows the on-air camera again after the reset.
    SetViewRowCamera(0, OnAirCameraNumber);
    SetGammaRamp(GameSettings.Gamma[0], GameSettings.Gamma[1], GameSettings.Gamma[2]);
    return GameWindow && GameWindow->IsReady();
}

// A null window or one that is not ready is handled as a loss of activation: only the sound is
// switched off.
void OnWindowActivation(Zarngen::CDirectDrawWindow* window) {
    if (window && window->IsReady()) {
        CSoundSystem::Activate();
        // DirectDraw surfaces can lose their contents while another program has the screen, so the
        // textures are filled again on return.
        RebuildAllTextures(true);
        ReacquireJoystick();
    } else {
        CSoundSystem::Deactivate();
    }
}

void ResetDisplayDevice() {
    GameWindowHolder& h = Holder();
    // The hook is removed only if it is still this one; a hook set by other code stays.
    if (Zarngen::AppWindowHook == &GameWindowProc) Zarngen::AppWindowHook = nullptr;
    Zarngen::WindowActivationHandler.Clear();
    // Compared before the holder lets go of the window; afterwards the holder's pointer is null
    // and GameWindow would be left dangling.
    if (GameWindow == h.window.get()) GameWindow = nullptr;
    // The window goes first, as it needs the registry use for as long as it lives.
    h.window.reset();
    h.use.reset();
    TextureFormatAlpha = Zarngen::PixelFormatFromId(Zarngen::PF_A8R8G8B8);
    TextureFormat16 = Zarngen::PixelFormatFromId(Zarngen::PF_R5G6B5);
    TextureFormat16Alpha = Zarngen::PixelFormatFromId(Zarngen::PF_A1R5G5B5);
    ResetGammaRamps();
}

} // namespace Brask
