// DirectDraw surfaces, palettes and the pixel-format conversions.
#include "engine/core/direct_draw_surface.h"

#include "engine/core/dx_errors.h"
#include "engine/core/dx_registry.h"
#include "engine/image/blit.h"
#include "engine/image/draw.h"
#include "platform/display/draw_object.h"
#include "platform/display/surface.h"

namespace Zarngen {

namespace {

// Keeps an image in a DirectDraw surface, with its palette, and converts pixel formats to and from
// the driver's record. Initialize or Attach fills the image fields from what the driver reports,
// after releasing the previous surface. Lock publishes the pixel address and pitch, and Unlock
// ends the access. A texture that does not support direct locks goes through a staging surface in
// system memory, which Unlock loads into the texture. Clear and Blit use the driver's blitter
// unless an image is locked, in which case they work on the pixels in memory.
constexpr uint32_t DescFlagsCreate = 0x1007;    // caps, height, width, pixel format
constexpr uint32_t DescFlagsTexture = 0x120000; // mip-map count, texture stage
constexpr uint32_t DescFlagsRead = 0x100F;      // caps, height, width, pitch, pixel format
constexpr uint32_t DescFlagsLock = 0x808;       // pitch, surface memory
constexpr uint32_t CapsOffscreen = 0x40;
constexpr uint32_t CapsTexture = 0x4401008; // texture, mip map, complex, allocate on load
// CapsTexture without the allocate-on-load bit 0x04000000, matching Initialize, which calls Load
// only for uncompressed textures.
constexpr uint32_t CapsCompressedTexture = 0x401008;
constexpr uint32_t CapsZBuffer = 0x20000;
constexpr uint32_t CapsSystemMemory = 0x800;
constexpr uint32_t CapsLocalVideo = 0x10004000;
constexpr uint32_t CapsNonLocalVideo = 0x20004000;
constexpr uint32_t CapsStaging = 0x1800; // texture in system memory
constexpr uint32_t DevCapsTextureNonLocal = 0x1000;
constexpr uint32_t DevCapsTextureVideo = 0x200;
constexpr uint32_t LockWait = 1;
constexpr uint32_t BltColorFill = 0x400;
constexpr uint32_t BltWait = 0x01000000;
// Image flag that Initialize sets and Attach does not, so Release gives back interfaces only for
// surfaces created here. Bit 30 lies above the 28 bits kept from the caller's flag word, so a
// caller cannot set it.
constexpr uint32_t OwnsInterfaces = 0x40000000;

bool IsCompressedFormat(const CPixelFormat& format) {
    // Relies on the ids from PF_DXT1 to PF_DXT5 being consecutive.
    for (uint32_t id = PF_DXT1; id <= PF_DXT5; ++id)
        if (format == PixelFormatFromId(id)) return true;
    return false;
}

// Pitch in pixels from a description: the linear size of a compressed
// surface, else the byte pitch over whole bytes per pixel (0 when a pixel has
// fewer than 8 bits).
int32_t PixelPitch(const platform::SurfaceDesc& desc, uint32_t bitsPerPixel) {
    if (desc.flags & platform::sd::LinearSize) return int32_t(desc.linearSize);
    // A byte pitch of 1280 at 16 bits gives 1280 / 2 = 640 pixels; at 4 bits the division gives 0
    // bytes and the result is 0.
    const uint32_t bytes = bitsPerPixel / 8;
    return bytes ? desc.pitch / int32_t(bytes) : 0;
}

platform::Rect ToRect(const ClipRect& r) {
    // ClipRect includes its right and bottom edges, the driver's rectangle excludes them: right
    // 639 becomes 640.
    return platform::Rect{r.left, r.top, r.right + 1, r.bottom + 1};
}

platform::SurfaceDesc LockDesc() {
    platform::SurfaceDesc desc;
    desc.size = platform::SurfaceDescSize;
    desc.flags = DescFlagsLock;
    return desc;
}

} // namespace

// ------------------------------------------------------------ pixel formats

platform::PixelFormatDesc ToDDPixelFormat(const CPixelFormat& f) {
    platform::PixelFormatDesc d;
    d.size = 32;
    // The tests are independent because a format can combine kinds, such as RGB with alpha. Some
    // kinds share fields of the record, so a later block overwrites what an earlier one wrote
    // there.
    if (f.Has(PIXEL_FOURCC)) {
        d.flags |= platform::pf::FourCC;
        d.fourCC = f.fourCC;
    }
    if (f.Has(PIXEL_RGB)) {
        d.flags |= platform::pf::Rgb;
        d.bitCount = f.bitsPerPixel;
        d.redMask = f.maskR;
        d.greenMask = f.maskG;
        d.blueMask = f.maskB;
    }
    if (f.Has(PIXEL_LUMINANCE)) {
        d.flags |= platform::pf::Luminance;
        d.bitCount = f.bitsPerPixel;
        // The driver's record keeps the luminance mask in the place of the red mask, while
        // CPixelFormat holds it in maskB; FromDDPixelFormat reverses this.
        d.redMask = f.maskB;
    }
    if (f.Has(PIXEL_ALPHA)) {
        d.flags |= platform::pf::AlphaPixels;
        d.alphaMask = f.maskA;
    }
    if (f.Has(PIXEL_DEPTH)) {
        d.flags |= platform::pf::ZBuffer;
        // The depth mask travels in maskA on this side and in the green field on the driver's. The
        // bit count is taken from the mask, not from bitsPerPixel.
        d.greenMask = f.maskA;
        d.bitCount = MaskBitCount(f.maskA);
    }
    if (f.Has(PIXEL_STENCIL)) {
        d.flags |= platform::pf::StencilBuffer;
        // The stencil mask takes the blue field, and the red field carries the number of stencil
        // bits instead of a mask.
        d.blueMask = f.maskR;
        d.redMask = MaskBitCount(f.maskR);
    }
    if (f.Has(PIXEL_PALETTED)) {
        // Paletted formats also carry the Rgb flag, which is why FromDDPixelFormat tests for a
        // palette first.
        d.flags |= platform::pf::Rgb;
        d.bitCount = f.bitsPerPixel;
        switch (f.bitsPerPixel) {
        case 1:
            d.flags |= platform::pf::PaletteIndexed1;
            break;
        case 2:
            d.flags |= platform::pf::PaletteIndexed2;
            break;
        case 4:
            d.flags |= platform::pf::PaletteIndexed4;
            break;
        case 8:
            d.flags |= platform::pf::PaletteIndexed8;
            break;
        default:
            break;
        }
    }
    return d;
}

CPixelFormat FromDDPixelFormat(const platform::PixelFormatDesc& d) {
    CPixelFormat f;
    f.bitsPerPixel = d.bitCount;
    if (d.flags & platform::pf::FourCC) {
        f.flags |= PIXEL_FOURCC;
        f.fourCC = d.fourCC;
    }
    if (d.flags & platform::pf::AnyPaletteIndexed) {
        f.flags |= PIXEL_PALETTED;
        // Leaves early because the Rgb flag accompanies a palette; going on would also mark the
        // format as PIXEL_RGB and copy masks that have no meaning for indices.
        return f;
    }
    if (d.flags & platform::pf::Rgb) {
        f.flags |= PIXEL_RGB;
        f.maskR = d.redMask;
        f.maskG = d.greenMask;
        f.maskB = d.blueMask;
    }
    if (d.flags & platform::pf::Luminance) {
        f.flags |= PIXEL_LUMINANCE;
        f.maskB = d.redMask;
    }
    if (d.flags & platform::pf::BumpDuDv) f.flags |= PIXEL_BUMP;
    if (d.flags & platform::pf::BumpLuminance) f.flags |= PIXEL_BUMP | PIXEL_LUMINANCE;
    if (d.flags & (platform::pf::AlphaPixels | platform::pf::Alpha)) {
        f.flags |= PIXEL_ALPHA;
        f.maskA = d.alphaMask;
    }
    if (d.flags & platform::pf::StencilBuffer) {
        f.flags |= PIXEL_STENCIL;
        f.maskR = d.blueMask;
    }
    if (d.flags & platform::pf::ZBuffer) {
        f.flags |= PIXEL_DEPTH;
        f.maskA = d.greenMask;
    }
    if (d.flags & platform::pf::ZPixels) {
        f.flags |= PIXEL_DEPTH;
        // Only a bit count is used in this case, so the mask is built from it: 24 gives 0xFFFFFF.
        // The 64-bit shift lets 32 give 0xFFFFFFFF, where a 32-bit shift would be undefined, and
        // the & 63 keeps larger counts in range.
        f.maskA = uint32_t((uint64_t(1) << (d.bitCount & 63)) - 1);
    }
    return f;
}

// ------------------------------------------------------------ palette

CDirectDrawPalette::~CDirectDrawPalette() {
    Release();
}

void CDirectDrawPalette::Initialize(uint32_t entries) {
    Release();
    // Described as a single row, so the pitch in pixels equals the number of entries. This comes
    // before the switch, so a count of 0 still leaves an initialised image with no driver palette.
    Init(entries, 1, PixelFormatFromId(PF_X8B8G8R8), int32_t(entries), 0, 1);
    uint32_t caps = 0;
    switch (entries) {
    case 0:
        return;
    case 2:
        caps = platform::palcaps::Bits1;
        break;
    case 4:
        caps = platform::palcaps::Bits2;
        break;
    case 16:
        caps = platform::palcaps::Bits4;
        break;
    case 256:
        // Without Allow256 DirectDraw keeps the first and last entries of a 256-colour palette for
        // itself.
        caps = platform::palcaps::Bits8 | platform::palcaps::Allow256;
        break;
    default:
        ThrowDirectDrawError("CDirectDrawPalette::Initialize", int32_t(entries));
    }
    // Four bytes per entry, all zero at first: 256 entries take 1024 bytes.
    m_entries.assign(std::size_t(entries) * 4, 0);
    // Points into the vector, so m_entries must not be resized while the image is in use.
    bits = m_entries.data();
    platform::DrawObject* draw = DirectXRegistry.directDraw;
    // Without a DirectDraw object the palette lives in memory only, and Unlock then has nothing to
    // update.
    if (!draw) return;
    const platform::Result result = draw->CreatePalette(
        caps, reinterpret_cast<const platform::PaletteEntry*>(m_entries.data()), &palette, nullptr);
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirectDrawPalette::Initialize", int32_t(result));
}

void CDirectDrawPalette::Release() {
    m_entries.clear();
    m_entries.shrink_to_fit();
    if (palette) {
        palette->Release();
        palette = nullptr;
    }
    Reset();
}

// Nothing to map: bits refers to m_entries from Initialize on. Changes reach the driver in Unlock.
void CDirectDrawPalette::Lock(uint32_t) {}

void CDirectDrawPalette::Unlock() {
    // Sends the whole row, since no record is kept of which entries changed.
    if (palette && !m_entries.empty())
        palette->SetEntries(0, 0, width, reinterpret_cast<const platform::PaletteEntry*>(m_entries.data()));
}

// ------------------------------------------------------------ surface

CDirectDrawSurface::CDirectDrawSurface(platform::Surface* existing) {
    Attach(existing);
}

CDirectDrawSurface::~CDirectDrawSurface() {
    Release();
    // Release frees the palette only for an owned surface, so it is released here for a wrapped
    // one too. After an owned surface this second call finds the pointer already null.
    palette.Release();
}

void CDirectDrawSurface::Construct(uint32_t w, uint32_t h, const CPixelFormat& fmt, uint32_t flagWord) {
    Initialize(w, h, fmt, flagWord);
}

void CDirectDrawSurface::Initialize(uint32_t w, uint32_t h, const CPixelFormat& fmt, uint32_t flagWord) {
    Release();
    CDirectXRegistry& r = DirectXRegistry;
    // The old surface is gone by now, so without DirectDraw the image stays empty and no error is
    // raised.
    if (!r.directDraw) return;

    platform::SurfaceDesc desc;
    desc.size = platform::SurfaceDescSize;
    desc.flags = DescFlagsCreate;
    desc.width = w;
    desc.height = h;
    desc.mipMapCount = 1;
    desc.pixelFormat = ToDDPixelFormat(fmt);
    // Bits 8 to 10 of the flag word hold the texture stage: 0x201 gives stage 2 with
    // SURFACE_TEXTURE set. The driver is told to read the field only when DescFlagsTexture is
    // added below.
    desc.textureStage = (flagWord >> 8) & 7;
    const bool compressed = IsCompressedFormat(fmt);
    const bool isTexture = (flagWord & SURFACE_TEXTURE) != 0;
    uint32_t& caps = desc.caps.caps;
    uint32_t& caps2 = desc.caps.caps2;
    // A compressed format takes the texture branch even without SURFACE_TEXTURE, but the texture
    // interface further down is obtained only with that flag.
    if (!isTexture && !compressed) {
        caps = CapsOffscreen;
    } else {
        desc.flags |= DescFlagsTexture;
        caps = compressed ? CapsCompressedTexture : CapsTexture;
    }
    if ((flagWord & SURFACE_ZBUFFER_OR_OPAQUE) || fmt.Has(PIXEL_DEPTH)) caps |= CapsZBuffer;
    // The first matching placement wins, so 0x14, managed and video memory together, becomes
    // managed. DirectDraw chooses the memory of a managed texture itself, so no pool is added for
    // it.
    if (flagWord & SURFACE_MANAGED) {
        caps |= platform::caps::Texture;
        caps2 |= platform::caps::TextureManage;
    } else if (flagWord & SURFACE_VIDEO_MEMORY) {
        caps |= CapsLocalVideo;
    } else if (flagWord & SURFACE_AGP_MEMORY) {
        caps |= CapsNonLocalVideo;
    } else if ((flagWord & SURFACE_SYSTEM_MEMORY) || !isTexture) {
        caps |= CapsSystemMemory;
    } else {
        // The selected device decides; without one the texture stays in system memory.
        uint32_t devCaps = 0;
        // Hardware capabilities count when the device has any, shown by nonzero flags; otherwise
        // the emulation record is used.
        if (const Direct3DDeviceInfo* device = r.selectedDevice)
            devCaps = device->hwDesc.flags ? device->hwDesc.devCaps : device->helDesc.devCaps;
        // Non-local video memory is preferred when the device can texture from it, then local
        // video memory, then system memory.
        if (devCaps & DevCapsTextureNonLocal)
            caps |= CapsNonLocalVideo;
        else if (devCaps & DevCapsTextureVideo)
            caps |= CapsLocalVideo;
        else
            caps |= CapsSystemMemory;
    }
    if (isTexture) {
        if (flagWord & SURFACE_HINT_STATIC) caps2 |= platform::caps::HintStatic;
        if (flagWord & SURFACE_HINT_DYNAMIC) caps2 |= platform::caps::HintDynamic;
        if (flagWord & SURFACE_ZBUFFER_OR_OPAQUE) caps2 |= platform::caps::Opaque;
    }

    // A failure after creation gives back what was made before it throws.
    auto fail = [this](platform::Result result) {
        if (texture) texture->Release();
        if (surface) surface->Release();
        // Cleared before the throw so that the object keeps no pointers to released interfaces.
        texture = nullptr;
        surface = nullptr;
        ThrowDirectDrawError("CDirectDrawSurface::Initialize", int32_t(result));
    };
    platform::Result result = r.directDraw->CreateSurface(&desc, &surface, nullptr);
    if (result != platform::ResultOk) fail(result);
    if (isTexture) {
        void* object = nullptr;
        result = surface->QueryInterface(platform::iid::Texture2, &object);
        if (result != platform::ResultOk) fail(result);
        texture = static_cast<platform::Texture*>(object);
        if (!compressed) {
            // A surface created with allocate-on-load gets its memory only when it is loaded, so
            // loading the texture from itself makes the driver allocate it.
            result = texture->Load(texture);
            if (result != platform::ResultOk) fail(result);
        }
    }
    // The driver is asked what it really created, since size, format and pitch come from its
    // answer and not from the request.
    platform::SurfaceDesc answer;
    answer.size = platform::SurfaceDescSize;
    answer.flags = DescFlagsRead;
    result = surface->GetSurfaceDesc(&answer);
    if (result != platform::ResultOk) fail(result);
    const CPixelFormat converted = FromDDPixelFormat(answer.pixelFormat);
    const int32_t pitchPixels = PixelPitch(answer, fmt.bitsPerPixel);
    // A pitch of 0 must not get through: Release takes it to mean that nothing is set up, and
    // would skip giving back the interfaces.
    if (pitchPixels == 0) fail(platform::ErrInvalidPixelFormat); // no whole bytes per pixel
    // From here on OwnsInterfaces is set, so if the palette below throws, Release returns the
    // surface and texture. Until this point fail does that.
    Init(answer.width, answer.height, converted, pitchPixels, (flagWord & 0x0FFFFFFF) | OwnsInterfaces, 1);
    if (converted.Has(PIXEL_PALETTED)) {
        // 8 bits per pixel give 1 << 8 = 256 entries; the & 31 keeps the shift defined.
        palette.Initialize(1u << (converted.bitsPerPixel & 31));
        surface->SetPalette(palette.palette);
    }
    if (isTexture) {
        // A trial lock finds out whether the driver can lock this texture. Only the answer
        // ErrNotImplemented switches later locks to the staging surface.
        platform::SurfaceDesc probe = LockDesc();
        if (surface->Lock(nullptr, &probe, LockWait, nullptr) == platform::ErrNotImplemented)
            flags |= SURFACE_STAGED_LOCK;
        else
            surface->Unlock(nullptr);
    }
}

void CDirectDrawSurface::Attach(platform::Surface* existing) {
    Release();
    surface = existing;
    if (!surface) return;
    platform::SurfaceDesc answer;
    answer.size = platform::SurfaceDescSize;
    answer.flags = DescFlagsRead;
    const platform::Result result = surface->GetSurfaceDesc(&answer);
    if (result != platform::ResultOk) {
        // Dropped without a Release call, because no reference was taken.
        surface = nullptr;
        ThrowDirectDrawError("CDirectDrawSurface::Initialize", int32_t(result));
    }
    const CPixelFormat converted = FromDDPixelFormat(answer.pixelFormat);
    // Flags of 0 leave OwnsInterfaces unset, so Release does not give the surface back, and its
    // owner has to keep it alive while it is attached here.
    Init(answer.width, answer.height, converted, PixelPitch(answer, converted.bitsPerPixel), 0, 1);
}

void CDirectDrawSurface::Release() {
    // A nonzero pitch marks an image whose set-up was completed; only then can there be a lock to
    // end or owned interfaces to return.
    if (pitch != 0) {
        if (flags & IMAGE_LOCKED_MASK) {
            // Unlocked without raising: this also runs from the destructor.
            flags &= ~uint32_t(IMAGE_LOCKED_MASK);
            if (flags & SURFACE_STAGED_LOCK) {
                if (stagingSurface) {
                    stagingSurface->Unlock(nullptr);
                    void* object = nullptr;
                    if (texture && stagingSurface->QueryInterface(platform::iid::Texture2, &object) ==
                                       platform::ResultOk) {
                        auto* staged = static_cast<platform::Texture*>(object);
                        // Same hand-over as in Unlock, so pixels written before the release still
                        // reach the texture.
                        texture->Load(staged);
                        staged->Release();
                    }
                }
            } else if (surface) {
                surface->Unlock(nullptr);
            }
        }
        if (flags & OwnsInterfaces) {
            if (texture) texture->Release();
            palette.Release();
            if (surface) surface->Release();
        }
    }
    // Outside the ownership test, because the staging surface is created by Lock and belongs to
    // this object.
    if (stagingSurface) stagingSurface->Release();
    surface = nullptr;
    stagingSurface = nullptr;
    texture = nullptr;
    Reset();
}

void CDirectDrawSurface::Publish(const platform::SurfaceDesc& desc) {
    bits = static_cast<uint8_t*>(desc.surface);
    // Taken anew at each lock: the address holds only until the unlock, and a staging surface can
    // have a different pitch from the texture.
    pitch = PixelPitch(desc, format.bitsPerPixel);
}

void CDirectDrawSurface::Lock(uint32_t) {
    platform::SurfaceDesc desc = LockDesc();
    platform::Result result;
    if (flags & SURFACE_STAGED_LOCK) {
        platform::SurfaceDesc request;
        request.size = platform::SurfaceDescSize;
        request.flags = DescFlagsCreate;
        request.width = width;
        request.height = height;
        // Same size and format as the texture, so that the later Load copies pixels without
        // conversion.
        request.pixelFormat = ToDDPixelFormat(format);
        request.caps.caps = CapsStaging;
        if (!DirectXRegistry.directDraw)
            ThrowDirectDrawError("CDirectDrawSurface::Lock", int32_t(platform::ErrNotInitialized));
        // One can be left over from a lock that failed, and is then used again. Nothing copies the
        // texture's present pixels into it, so a caller has to write the full image before Unlock
        // loads it.
        if (!stagingSurface) {
            result = DirectXRegistry.directDraw->CreateSurface(&request, &stagingSurface, nullptr);
            if (result != platform::ResultOk)
                ThrowDirectDrawError("CDirectDrawSurface::Lock", int32_t(result));
        }
        result = stagingSurface->Lock(nullptr, &desc, LockWait, nullptr);
    } else {
        if (!surface) ThrowDirectDrawError("CDirectDrawSurface::Lock", int32_t(platform::ErrNotInitialized));
        result = surface->Lock(nullptr, &desc, LockWait, nullptr);
    }
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirectDrawSurface::Lock", int32_t(result));
    // Reached only after a successful lock; a failed one leaves bits and pitch as they were.
    Publish(desc);
}

void CDirectDrawSurface::Unlock() {
    if (flags & SURFACE_STAGED_LOCK) {
        if (!stagingSurface)
            ThrowDirectDrawError("CDirectDrawSurface::Unlock", int32_t(platform::ErrNotLocked));
        // Unlocked first, since the staging memory must not be locked while Load reads it.
        const platform::Result result = stagingSurface->Unlock(nullptr);
        if (result != platform::ResultOk) ThrowDirectDrawError("CDirectDrawSurface::Unlock", int32_t(result));
        void* object = nullptr;
        if (stagingSurface->QueryInterface(platform::iid::Texture2, &object) == platform::ResultOk) {
            auto* staged = static_cast<platform::Texture*>(object);
            if (texture) texture->Load(staged);
            staged->Release();
        }
        stagingSurface->Release();
        // Null makes the next Lock create a fresh staging surface, and a second Unlock throw
        // ErrNotLocked.
        stagingSurface = nullptr;
        return;
    }
    if (!surface) ThrowDirectDrawError("CDirectDrawSurface::Unlock", int32_t(platform::ErrNotInitialized));
    const platform::Result result = surface->Unlock(nullptr);
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirectDrawSurface::Unlock", int32_t(result));
}

platform::Result CDirectDrawSurface::RestoreIfLost() {
    // Restore brings back the surface memory but not its contents, so the caller has to draw them
    // again.
    if (surface && surface->IsLost() != platform::ResultOk) return surface->Restore();
    return platform::ResultOk;
}

platform::DeviceContext* CDirectDrawSurface::GetDC() {
    platform::DeviceContext* dc = nullptr;
    // DirectDraw keeps the surface locked while the device context is out, so each successful call
    // needs a matching ReleaseDC before other access.
    const platform::Result result = surface ? surface->GetDC(&dc) : platform::ErrNotInitialized;
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirectDrawSurface::GetDC", int32_t(result));
    return dc;
}

void CDirectDrawSurface::ReleaseDC(platform::DeviceContext* dc) {
    const platform::Result result = surface ? surface->ReleaseDC(dc) : platform::ErrNotInitialized;
    if (result != platform::ResultOk) ThrowDirectDrawError("CDirectDrawSurface::ReleaseDC", int32_t(result));
}

void CDirectDrawSurface::Clear(CDirectDrawSurface& s, uint32_t color) {
    // The driver cannot blit to a locked surface, so the fill goes through the mapped pixels
    // instead.
    if (s.IsLocked()) {
        FillImage(s, color);
        return;
    }
    platform::BltFx fx;
    fx.size = 100;
    // The driver writes this value unconverted, so the colour is first turned into a pixel of the
    // surface's own format.
    fx.fillColor = ColorToPixel(s.format, color);
    const platform::Result result =
        s.surface ? s.surface->Blt(nullptr, nullptr, nullptr, BltColorFill | BltWait, &fx)
                  : platform::ErrNotInitialized;
    if (result != platform::ResultOk) ThrowDirectDrawError("Clear", int32_t(result));
}

void CDirectDrawSurface::ClearRect(CDirectDrawSurface& s, const ClipRect& rect, uint32_t color) {
    if (s.IsLocked()) {
        FillImageRect(s, rect, color);
        return;
    }
    platform::BltFx fx;
    fx.size = 100;
    fx.fillColor = ColorToPixel(s.format, color);
    // The driver excludes the right and bottom edges, so the inclusive rectangle is widened by
    // one.
    const platform::Rect dest = ToRect(rect);
    const platform::Result result = s.surface
                                        ? s.surface->Blt(&dest, nullptr, nullptr, BltColorFill | BltWait, &fx)
                                        : platform::ErrNotInitialized;
    if (result != platform::ResultOk) ThrowDirectDrawError("Clear", int32_t(result));
}

void CDirectDrawSurface::Blit(CDirectDrawSurface& destination, CDirectDrawSurface& source,
                              uint32_t bltFlags) {
    // One locked image is enough to rule out the driver's blitter. The copy in memory does not use
    // bltFlags.
    if (destination.IsLocked() || source.IsLocked()) {
        CopyImage(destination, source);
        return;
    }
    // Null rectangles stand for the whole of both surfaces, so DirectDraw stretches the source
    // when the sizes differ. Waiting for a busy blitter is up to the caller's bltFlags.
    const platform::Result result =
        destination.surface ? destination.surface->Blt(nullptr, source.surface, nullptr, bltFlags, nullptr)
                            : platform::ErrNotInitialized;
    if (result != platform::ResultOk) ThrowDirectDrawError("Blit", int32_t(result));
}

void CDirectDrawSurface::BlitRect(CDirectDrawSurface& destination, const ClipRect& destinationRect,
                                  CDirectDrawSurface& source, const ClipRect& sourceRect, uint32_t bltFlags) {
    if (destination.IsLocked() || source.IsLocked()) {
        LockAndBlitRect(destination, destinationRect, source, sourceRect);
        return;
    }
    // Both rectangles change to exclusive edges, so 0 to 31 becomes 0 to 32, 32 pixels wide.
    // Different sizes make the driver scale.
    const platform::Rect dest = ToRect(destinationRect);
    const platform::Rect src = ToRect(sourceRect);
    const platform::Result result =
        destination.surface ? destination.surface->Blt(&dest, source.surface, &src, bltFlags, nullptr)
                            : platform::ErrNotInitialized;
    if (result != platform::ResultOk) ThrowDirectDrawError("Blit", int32_t(result));
}

} // namespace Zarngen
