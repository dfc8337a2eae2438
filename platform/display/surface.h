// Surfaces in memory: lock, blit, fill, attached buffers, device contexts,
// palettes, clippers, gamma control and the texture object of a texture
// surface. Presentation (a flip, or a blit onto the primary) reaches the
// window layer through the present handler.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/display/display_object.h"
#include "platform/display/display_types.h"

namespace platform {

class DrawObject;
class Font;
class Surface;
namespace raster_link {
struct TextureSlot;
}

// Palette of 2, 4, 16 or 256 entries.
class Palette : public Object {
  public:
    Result GetCaps(std::uint32_t* caps);
    Result SetEntries(std::uint32_t flags, std::uint32_t start, std::uint32_t count,
                      const PaletteEntry* entries);
    Result GetEntries(std::uint32_t flags, std::uint32_t start, std::uint32_t count, PaletteEntry* entries);
    std::uint32_t EntryCount() const { return static_cast<std::uint32_t>(entries_.size()); }
    const PaletteEntry* Entries() const { return entries_.data(); }

  private:
    friend class DrawObject;
    Palette(std::uint32_t caps, std::uint32_t count);
    std::uint32_t caps_;
    std::vector<PaletteEntry> entries_;
};

// Records the window a primary surface presents to; presentation clips to
// the window by itself.
class Clipper : public Object {
  public:
    Result SetHWnd(std::uint32_t flags, WindowHandle window);
    Result GetHWnd(WindowHandle* window);
    WindowHandle Window() const { return window_; }

  private:
    friend Result CreateClipper(std::uint32_t, Clipper**, void*);
    Clipper() = default;
    WindowHandle window_ = nullptr;
};

// Creates a clipper (flags must be 0).
Result CreateClipper(std::uint32_t flags, Clipper** out, void* outer);

// Drawing target of the text layer over a surface's memory, valid between
// Surface::GetDC and Surface::ReleaseDC.
struct DeviceContext {
    Surface* surface = nullptr;
    std::uint8_t* bits = nullptr;
    std::int32_t pitch = 0; // bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormatDesc format;
    std::uint32_t textColor = 0; // 0x00BBGGRR
    std::uint32_t backgroundColor = 0xFFFFFF;
    bool transparentBackground = false;
    std::uint32_t textAlign = 0; // left and top
    std::int32_t mapMode = 1;    // pixels
    std::int32_t justifyExtra = 0;
    std::int32_t justifyCount = 0;
    Font* font = nullptr; // the text layer's selected font; none: its stock font
};

// Writes a top-down block of 16-bit 5-5-5 pixels (rows of width pixels) at
// (x, y) of the context's surface, converted to its format (opaque where it
// has alpha) and clipped to it. Answers the rows written (0 without a block).
std::int32_t SetDIBitsToDevice(DeviceContext* dc, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, const std::uint16_t* bits);

// The texture interface of a texture surface; it shares the surface's
// reference count.
class Texture {
  public:
    std::uint32_t AddRef();
    std::uint32_t Release();
    Result QueryInterface(const Guid& iid, void** out);
    // Copies the source texture's pixels into this one (converting and
    // stretching when they differ); loading from itself does nothing.
    Result Load(Texture* source);
    Surface* Owner() const { return owner_; }

  private:
    friend class Surface;
    Surface* owner_ = nullptr;
};

// Gamma ramp of a primary surface, applied when presenting.
class GammaControl {
  public:
    std::uint32_t AddRef();
    std::uint32_t Release();
    Result GetGammaRamp(std::uint32_t flags, GammaRamp* ramp);
    Result SetGammaRamp(std::uint32_t flags, const GammaRamp* ramp);

  private:
    friend class Surface;
    Surface* owner_ = nullptr;
};

// One presented frame: the source's memory in its own format, where it goes
// (the whole window for a flip, the destination rectangle in screen
// coordinates for a blit onto the primary) and the gamma ramp to apply.
struct PresentRequest {
    const Surface* source = nullptr;
    const std::uint8_t* bits = nullptr;
    std::int32_t pitch = 0; // bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormatDesc format;
    Rect sourceRect;
    Rect destination;
    bool fullScreen = false;
    WindowHandle window = nullptr;
    const GammaRamp* gamma = nullptr;
};
using PresentHandler = std::function<void(const PresentRequest&)>;
// Installs the window layer's presenter (an empty handler presents nothing).
void SetPresentHandler(PresentHandler handler);
// Number of frames presented since the start (flips and blits onto a primary).
std::uint64_t PresentCount();

// Converts a presented frame to 0x00RRGGBB pixels through its gamma ramp
// (5- and 6-bit channels widen by repeating their top bits). out has
// frame.width x frame.height pixels at outPitch pixels per row.
void ConvertFrameToXrgb(const PresentRequest& frame, std::uint32_t* out, std::int32_t outPitch);

class Surface : public Object {
  public:
    std::uint32_t Release() override;
    std::uint32_t AddRef() override;
    Result QueryInterface(const Guid& iid, void** out) override;

    // Publishes the memory in desc (surface, pitch or linear size, the
    // description's other fields). rect null locks the whole surface.
    Result Lock(const Rect* rect, SurfaceDesc* desc, std::uint32_t flags, void* event);
    Result Unlock(const Rect* rect);
    Result GetSurfaceDesc(SurfaceDesc* desc);
    Result GetPixelFormat(PixelFormatDesc* format);
    Result IsLost();
    Result Restore();
    // Colour fill (blt::ColorFill with fx) or copy of source (null rectangles:
    // the whole surface), stretching by nearest pixel and converting formats.
    Result Blt(const Rect* destRect, Surface* source, const Rect* sourceRect, std::uint32_t flags,
               const BltFx* fx);
    // Presents the back buffer of a flip chain; the chain keeps its identities.
    Result Flip(Surface* target, std::uint32_t flags);
    // A surface of the flip chain (given without a reference: it lives as long
    // as the primary) or an attached surface (with a reference).
    Result GetAttachedSurface(const SurfaceCaps* caps, Surface** out);
    Result AddAttachedSurface(Surface* surface);
    Result DeleteAttachedSurface(std::uint32_t flags, Surface* surface);
    Result GetDC(DeviceContext** dc);
    Result ReleaseDC(DeviceContext* dc);
    Result SetPalette(Palette* palette);
    Result GetPalette(Palette** palette);
    Result SetClipper(Clipper* clipper);
    // The source-blit colour key (ckey::SrcBlt; other kinds are refused);
    // null removes it. Get answers ErrNoColorKey while none is set.
    Result SetColorKey(std::uint32_t flags, const ColorKey* key);
    Result GetColorKey(std::uint32_t flags, ColorKey* key);

    // Layer side: direct access for presentation, the rasterizer and tests.
    std::uint32_t Width() const { return desc_.width; }
    std::uint32_t Height() const { return desc_.height; }
    std::int32_t Pitch() const { return desc_.pitch; } // bytes
    std::uint8_t* Bits() { return memory_.data(); }
    const std::uint8_t* Bits() const { return memory_.data(); }
    std::size_t ByteSize() const { return memory_.size(); }
    const PixelFormatDesc& Format() const { return desc_.pixelFormat; }
    const SurfaceCaps& Caps() const { return desc_.caps; }
    bool IsPrimary() const { return (desc_.caps.caps & caps::PrimarySurface) != 0; }
    bool IsLocked() const { return locked_; }
    bool Lost() const { return lost_; }
    Surface* AttachedDepth() const { return depth_; }
    Surface* BackBuffer() const { return chain_.empty() ? nullptr : chain_.front(); }
    Clipper* AttachedClipper() const { return clipper_; }
    Palette* AttachedPalette() const { return palette_; }
    const GammaRamp& Gamma() const { return ramp_; }
    Texture* TextureInterface() { return isTexture_ ? &texture_ : nullptr; }
    DrawObject* Owner() const { return owner_; }
    // Grows by one on every write through the layer (unlock, blit or fill,
    // load, device-context release, restore).
    std::uint32_t WriteSerial() const { return writeSerial_; }
    // The rasterizer's decoded copy of a texture surface (null for others).
    raster_link::TextureSlot* Raster() const { return raster_; }
    // Fault injection: the surface is lost until restored.
    void InjectLoss() { lost_ = true; }
    // Records a write done behind the layer's back (the rasterizer's draws).
    void MarkWritten();

  private:
    friend class DrawObject;
    friend class Texture;
    friend class GammaControl;
    Surface(DrawObject* owner, const SurfaceDesc& desc);
    ~Surface() override;
    Result Present(const Rect* destRect, Surface* source, const Rect* sourceRect);
    Result CopyFrom(const Rect& destRect, const Surface& source, const Rect& sourceRect);
    void DropChain();

    DrawObject* owner_;
    SurfaceDesc desc_;
    std::vector<std::uint8_t> memory_;
    bool locked_ = false;
    bool lost_ = false;
    bool dcOut_ = false;
    bool isTexture_ = false;
    Surface* chainParent_ = nullptr; // set on the implicit surfaces of a flip chain
    std::vector<Surface*> chain_;    // implicit back buffers, owned
    Surface* depth_ = nullptr;       // attached depth buffer (referenced)
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    ColorKey srcKey_;
    bool hasSrcKey_ = false;
    DeviceContext dc_;
    Texture texture_;
    GammaControl gammaControl_;
    GammaRamp ramp_;
    std::uint32_t writeSerial_ = 0;
    raster_link::TextureSlot* raster_ = nullptr;
};

} // namespace platform
