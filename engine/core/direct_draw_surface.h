// CDirectDrawSurface: an image whose pixels live in a DirectDraw surface
// (textures, pictures, the back buffer, the Z-buffer), its palette, and the
// conversions between CPixelFormat and the driver's pixel-format record.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/image/clip_rect.h"
#include "engine/image/image.h"
#include "engine/image/pixel_format.h"
#include "platform/display/display_types.h"

namespace platform {
class Surface;
class Texture;
class Palette;
struct DeviceContext;
} // namespace platform

namespace Zarngen {

// Creation flags of CDirectDrawSurface::Initialize (the low 28 bits are kept
// in the image flags).
enum SurfaceFlags : uint32_t {
    SURFACE_TEXTURE = 0x1,
    SURFACE_SYSTEM_MEMORY = 0x2,
    SURFACE_VIDEO_MEMORY = 0x4,
    SURFACE_AGP_MEMORY = 0x8,
    SURFACE_MANAGED = 0x10,
    SURFACE_HINT_STATIC = 0x20,
    SURFACE_HINT_DYNAMIC = 0x40,
    SURFACE_ZBUFFER_OR_OPAQUE = 0x80,
    SURFACE_STAGE_MASK = 0x700,
    SURFACE_STAGED_LOCK = 0x01000000, // image flag: locks go through a staging copy
};

// The palette of a paletted surface: one row of N entries in the
// "x8b8g8r8" format, written into the driver's palette on Unlock.
class CDirectDrawPalette : public CImage {
  public:
    CDirectDrawPalette() = default;
    ~CDirectDrawPalette() override;

    // N = 2, 4, 16 or 256 entries, or 0 for none; any other N throws with N
    // as the result code.
    void Initialize(uint32_t entries);
    void Release();
    void Lock(uint32_t level) override;
    void Unlock() override;

    platform::Palette* palette = nullptr;

  private:
    std::vector<uint8_t> m_entries;
};

class CDirectDrawSurface : public CImage {
  public:
    CDirectDrawSurface() = default;
    explicit CDirectDrawSurface(platform::Surface* existing);
    ~CDirectDrawSurface() override;

    void Construct(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t flagWord);
    // Creates and owns a new surface; does nothing beyond releasing the old
    // one when no DirectDraw object exists.
    void Initialize(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t flagWord);
    // Wraps an existing surface without a reference.
    void Attach(platform::Surface* existing);
    // Unlocks when locked; releases what it owns; idempotent.
    void Release();
    void Lock(uint32_t level) override;
    void Unlock() override;
    // Restore's answer when the surface was lost, else 0.
    platform::Result RestoreIfLost();
    platform::DeviceContext* GetDC();
    void ReleaseDC(platform::DeviceContext* dc);

    // Colour 0x00RRGGBB over the whole surface or a rectangle (inclusive bounds).
    static void Clear(CDirectDrawSurface& surface, uint32_t color);
    static void ClearRect(CDirectDrawSurface& surface, const ClipRect& rect, uint32_t color);
    static void Blit(CDirectDrawSurface& destination, CDirectDrawSurface& source, uint32_t bltFlags);
    static void BlitRect(CDirectDrawSurface& destination, const ClipRect& destinationRect,
                         CDirectDrawSurface& source, const ClipRect& sourceRect, uint32_t bltFlags);

    platform::Surface* surface = nullptr;
    platform::Surface* stagingSurface = nullptr;
    CDirectDrawPalette palette;
    platform::Texture* texture = nullptr;

  private:
    // Publishes bits and pitch from a lock answer.
    void Publish(const platform::SurfaceDesc& desc);
};

// CPixelFormat to the driver's record and back.
platform::PixelFormatDesc ToDDPixelFormat(const CPixelFormat& format);
CPixelFormat FromDDPixelFormat(const platform::PixelFormatDesc& desc);

} // namespace Zarngen
