// The game's one window with its presentation chain: primary surface, back
// buffer and, for 3D, the Z-buffer, the 3D device and the viewport; the
// keyboard and the mouse; presentation and clearing.
#pragma once

#include <cstdint>

#include "engine/core/ms_window_base.h"
#include "engine/image/pixel_format.h"
#include "platform/display/display_types.h"

namespace Zarngen {

// Open flags.
constexpr std::uint32_t DDW_FULL_SCREEN = 0x1;
constexpr std::uint32_t DDW_3D = 0x2;
constexpr std::uint32_t DDW_SHARED_MOUSE = 0x4;
constexpr std::uint32_t DDW_BLIT_PRESENT = 0x20;

// Presentations tried per Flip while the surfaces stay lost; after that the
// frame is skipped (the activation restores them later).
constexpr int MAX_FLIP_ATTEMPTS = 4;

class CDirectDrawWindow : public CMSWindowBase {
  public:
    // Registers as the registry's window.
    CDirectDrawWindow();
    // Releases everything through ReleaseAllDirectX and unregisters.
    ~CDirectDrawWindow() override;

    // Raises CDirectDrawException (contexts of the steps) or CException.
    void Open(std::uint32_t width, std::uint32_t height, const CPixelFormat& format, std::uint32_t openFlags,
              const CPixelFormat& zFormat, const char* className);
    void CreateZBuffer(std::uint32_t width, std::uint32_t height, const CPixelFormat& zFormat);
    void CreateD3DDevice();
    void CreateViewport(std::uint32_t width, std::uint32_t height);
    void CreateClipper();
    void OpenKeyboard(std::uint32_t openFlags);
    void OpenMouse(std::uint32_t openFlags);
    void ReleaseSurfaces();
    void Flip();
    // colour 0xAARRGGBB; depthOnly clears the Z-buffer alone.
    void Clear(std::uint32_t color, bool depthOnly);
    platform::Result RestoreAllSurfaces();
    bool IsReady();

    // The DirectDraw object's cooperative-level test (not initialised
    // without one).
    platform::Result TestCooperativeLevel() const;

    // The registry's window, or none.
    static CDirectDrawWindow* Registered();

    bool opening = false;
};

} // namespace Zarngen
