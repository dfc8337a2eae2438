// The display driver object and the driver list.
#include "platform/display/draw_object.h"

#include <cstdio>
#include <cstring>

#include "platform/display/display_config.h"
#include "platform/display/draw3d.h"
#include "platform/display/pixel_ops.h"

namespace platform {

namespace {

// Implements the display driver object on top of the configuration: it creates surfaces and
// palettes, lists modes and drivers, and keeps the cooperative level and display mode. No real
// mode switch happens here; SetDisplayMode stores three numbers, and zero in them means that the
// desktop values apply. Those numbers then decide the size and format of the primary surface and
// the default format of others. The cooperative level must therefore be set first, then the mode,
// then the primary surface. Many calls can be made to fail through results held in the
// configuration.
constexpr std::uint32_t MaxSurfaceSide = 16384;

// Zero bits means no mode is set. A depth equal to the desktop's reuses the desktop format, so a
// 16-bit mode on a 16-bit desktop keeps its exact masks. On a 32-bit desktop the same mode gets
// five bits per channel, with red in 0x7C00.
PixelFormatDesc ScreenFormat(std::uint32_t bits) {
    const auto& config = DisplayConfiguration();
    if (bits == 0 || bits == config.desktopFormat.bitCount) return config.desktopFormat;
    if (bits == 32) return RgbFormat(32, 0xFF0000, 0xFF00, 0xFF);
    return RgbFormat(16, 0x7C00, 0x3E0, 0x1F);
}

bool SupportedLayout(const PixelFormatDesc& f, std::uint32_t caps) {
    // Four-character formats are accepted only when they are a known compressed layout and the
    // surface is a texture.
    if (f.flags & pf::FourCC) return pixels::IsCompressed(f) && (caps & caps::Texture);
    // Palette indices narrower than a byte are refused here; every other layout passes if it has a
    // whole, nonzero pixel size.
    if (f.flags & (pf::PaletteIndexed1 | pf::PaletteIndexed2 | pf::PaletteIndexed4)) return false;
    return pixels::BytesPerPixel(f) != 0;
}

} // namespace

Result CreateDrawObject(const Guid* driver, DrawObject** out, void* outer) {
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    if (outer) return ErrNoAggregation;
    if (driver) return ErrInvalidDriverGuid; // only the primary display driver exists
    const Result r = DisplayConfiguration().createResult;
    if (r != ResultOk) return r;
    *out = new DrawObject();
    return ResultOk;
}

Result CreateDrawObjectEx(const Guid* driver, void** out, const Guid& iid, void* outer) {
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    // This entry point hands out the Draw7 interface alone. Other iids fail before an object is
    // created.
    if (!(iid == iid::Draw7)) return ErrInvalidParams;
    DrawObject* object = nullptr;
    const Result r = CreateDrawObject(driver, &object, outer);
    if (r != ResultOk) return r;
    const Result q = object->QueryInterface(iid, out);
    // QueryInterface took a reference for the caller, so the one from creation is dropped. If the
    // query was refused, this release destroys the object and out stays null.
    object->Release();
    return q;
}

Result EnumerateDriversEx(DriverEnumCallbackEx callback, void* context, std::uint32_t) {
    if (!callback) return ErrInvalidParams;
    const auto& config = DisplayConfiguration();
    // The null guid marks the primary driver and is the value CreateDrawObject accepts. With a
    // single entry to report, the callback's answer has nothing to stop and is ignored.
    callback(nullptr, config.driverDescription.c_str(), config.driverName.c_str(), context, nullptr);
    return ResultOk;
}

Result EnumerateDrivers(DriverEnumCallback callback, void* context) {
    if (!callback) return ErrInvalidParams;
    const auto& config = DisplayConfiguration();
    callback(nullptr, config.driverDescription.c_str(), config.driverName.c_str(), context);
    return ResultOk;
}

DrawObject::~DrawObject() {
    // Surfaces may outlive this object, so their back pointers are cleared to keep them from
    // reaching a destroyed owner.
    for (Surface* s : surfaces_)
        s->owner_ = nullptr;
}

Result DrawObject::QueryInterface(const Guid& iid, void** out) {
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    if (InterfaceRefused(iid)) return ErrNoInterface;
    // All three versions are served by the same object, so state set through one is seen through
    // the others.
    if (iid == iid::Draw2 || iid == iid::Draw4 || iid == iid::Draw7) {
        AddRef();
        *out = this;
        return ResultOk;
    }
    if (iid == iid::Direct3D3) {
        *out = new Draw3D(this);
        return ResultOk;
    }
    return ErrNoInterface;
}

Result DrawObject::GetCaps(DriverCaps* hardware, DriverCaps* emulation) {
    if (!hardware && !emulation) return ErrInvalidParams;
    // Both structures are checked before either is written, so a wrong size in one leaves the
    // other untouched.
    if ((hardware && hardware->size != DriverCapsSize) || (emulation && emulation->size != DriverCapsSize))
        return ErrInvalidParams;
    const auto& config = DisplayConfiguration();
    if (hardware) {
        *hardware = config.hardwareCaps;
        // The configured copy overwrote the size field, so it is set again to the value the caller
        // was checked against.
        hardware->size = DriverCapsSize;
    }
    if (emulation) {
        *emulation = config.emulationCaps;
        emulation->size = DriverCapsSize;
    }
    return ResultOk;
}

Result DrawObject::EnumDisplayModes(std::uint32_t, const SurfaceDesc* filter, void* context,
                                    ModeEnumCallback callback) {
    if (!callback) return ErrInvalidParams;
    const auto& config = DisplayConfiguration();
    // Works on a copy, which lets the desktop mode be appended without altering the configuration
    // and keeps the loop valid if a callback changes it.
    std::vector<DisplayModeEntry> modes = config.modes;
    bool desktopListed = false;
    // The desktop counts as listed only if width, height and pixel layout all match; the same size
    // in another format does not.
    for (const auto& m : modes)
        desktopListed |= m.width == config.desktopWidth && m.height == config.desktopHeight &&
                         pixels::SameLayout(m.format, config.desktopFormat);
    if (!desktopListed)
        modes.push_back({config.desktopWidth, config.desktopHeight, 60, config.desktopFormat});
    for (const auto& m : modes) {
        // Only the width and height of the filter are considered, and each only if its flag is
        // set.
        if (filter && (filter->flags & sd::Width) && filter->width != m.width) continue;
        if (filter && (filter->flags & sd::Height) && filter->height != m.height) continue;
        SurfaceDesc desc;
        desc.flags = sd::Width | sd::Height | sd::Pitch | sd::PixelFormat;
        desc.width = m.width;
        desc.height = m.height;
        // Pitch is the tightly packed row size: 800 pixels of 2 bytes give 1600.
        desc.pitch = std::int32_t(m.width * pixels::BytesPerPixel(m.format));
        desc.pixelFormat = m.format;
        if (callback(&desc, context) == EnumCancel) break;
    }
    return ResultOk;
}

Result DrawObject::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    const Result r = DisplayConfiguration().cooperativeLevelResult;
    if (r != ResultOk) return r;
    const bool full = flags & coop::FullScreen, exclusive = flags & coop::Exclusive;
    // Full screen and exclusive must be given together or not at all. After that, exactly one of
    // exclusive and normal must be present, and exclusive also needs a window.
    if (full != exclusive) return ErrInvalidParams;
    if (exclusive && (flags & coop::Normal)) return ErrInvalidParams;
    if (!exclusive && !(flags & coop::Normal)) return ErrInvalidParams;
    if (exclusive && !window) return ErrInvalidParams;
    if (!exclusive) {
        // Leaving exclusive use drops the chosen mode, so the screen size and format fall back to
        // the desktop's.
        modeWidth_ = modeHeight_ = modeBits_ = 0;
    }
    cooperativeFlags_ = flags;
    window_ = window;
    return ResultOk;
}

Result DrawObject::TestCooperativeLevel() {
    return DisplayConfiguration().testCooperativeLevelResult;
}

Result DrawObject::SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                                  std::uint32_t, std::uint32_t) {
    // Needs an earlier SetCooperativeLevel with the exclusive flag; without it the call fails
    // before the configured result or the arguments are looked at.
    if (!(cooperativeFlags_ & coop::Exclusive)) return ErrNoExclusiveMode;
    const Result r = DisplayConfiguration().displayModeResult;
    if (r != ResultOk) return r;
    if (width == 0 || height == 0 || width > MaxSurfaceSide || height > MaxSurfaceSide) return ErrInvalidMode;
    // Limiting the depth to 16 or 32 means that ScreenFormat only has to build those two layouts.
    if (bitsPerPixel != 16 && bitsPerPixel != 32) return ErrInvalidMode;
    modeWidth_ = width;
    modeHeight_ = height;
    modeBits_ = bitsPerPixel;
    return ResultOk;
}

Result DrawObject::RestoreDisplayMode() {
    modeWidth_ = modeHeight_ = modeBits_ = 0;
    return ResultOk;
}

std::uint32_t DrawObject::ScreenWidth() const {
    // SetDisplayMode refuses zero, so zero can only mean that no mode is set.
    return modeWidth_ ? modeWidth_ : DisplayConfiguration().desktopWidth;
}
std::uint32_t DrawObject::ScreenHeight() const {
    return modeHeight_ ? modeHeight_ : DisplayConfiguration().desktopHeight;
}

Result DrawObject::GetDisplayMode(SurfaceDesc* desc) {
    if (!desc || desc->size != SurfaceDescSize) return ErrInvalidParams;
    *desc = SurfaceDesc{};
    desc->flags = sd::Width | sd::Height | sd::Pitch | sd::PixelFormat;
    desc->width = ScreenWidth();
    desc->height = ScreenHeight();
    desc->pixelFormat = ScreenFormat(modeBits_);
    desc->pitch = std::int32_t(desc->width * pixels::BytesPerPixel(desc->pixelFormat));
    return ResultOk;
}

Result DrawObject::RestoreAllSurfaces() {
    const Result r = DisplayConfiguration().restoreResult;
    if (r != ResultOk) return r;
    // Iterates over a copy so that a change to surfaces_ during Restore cannot break the loop.
    // Back buffers have a chainParent_ and are not restored directly from here.
    for (Surface* s : std::vector<Surface*>(surfaces_))
        if (s->lost_ && !s->chainParent_) s->Restore();
    return ResultOk;
}

void DrawObject::LoseAllSurfaces() {
    // Marks back buffers as well, as far as they are in surfaces_. The flag makes draws and clears
    // on these surfaces return ErrSurfaceLost.
    for (Surface* s : surfaces_)
        s->lost_ = true;
}

Result DrawObject::CreateSurface(SurfaceDesc* request, Surface** out, void* outer) {
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    if (outer) return ErrNoAggregation;
    // Two structure sizes are accepted, the current one and an older one.
    if (!request || (request->size != SurfaceDescSize && request->size != OldSurfaceDescSize))
        return ErrInvalidParams;
    if (!(request->flags & sd::Caps)) return ErrInvalidParams;
    const auto& config = DisplayConfiguration();
    if (config.createSurfaceHook) {
        // The hook sees the request before the checks on capabilities, size and format, and a
        // failure from it is returned as it is.
        const Result r = config.createSurfaceHook(*request);
        if (r != ResultOk) return r;
    }

    // Built from defaults, with fields copied one at a time after their checks, so other request
    // fields do not reach the surface.
    SurfaceDesc desc;
    desc.caps = request->caps;
    const std::uint32_t c = request->caps.caps;
    if (c & caps::PrimarySurface) {
        if (!cooperativeFlags_) return ErrNoCooperativeLevelSet;
        if (primary_) return ErrPrimaryAlreadyExists;
        // A primary surface takes its size and format from the current mode, so a request that
        // names any of them is refused.
        if ((request->flags & (sd::Width | sd::Height | sd::PixelFormat))) return ErrInvalidParams;
        desc.width = ScreenWidth();
        desc.height = ScreenHeight();
        desc.pixelFormat = ScreenFormat(modeBits_);
        std::uint32_t backBuffers = 0;
        if (request->flags & sd::BackBufferCount) {
            backBuffers = request->backBufferCount;
            if (backBuffers < 1 || backBuffers > 3) return ErrInvalidParams;
            // One to three back buffers are allowed, and both Flip and Complex must be set. The
            // reverse holds too: Flip without a back buffer count is refused below.
            if ((c & (caps::Flip | caps::Complex)) != (caps::Flip | caps::Complex)) return ErrInvalidCaps;
            if (!FullScreen()) return ErrNoExclusiveMode;
        } else if (c & caps::Flip) {
            return ErrInvalidCaps;
        }
        desc.backBufferCount = backBuffers;
        Surface* primary = new Surface(this, desc);
        for (std::uint32_t i = 0; i < backBuffers; ++i) {
            SurfaceDesc back = desc;
            back.backBufferCount = 0;
            // A back buffer keeps the requested capabilities except that the primary bit is
            // replaced by the back buffer bit. Its own count is zero, as only the primary heads
            // the chain.
            back.caps.caps = (c & ~caps::PrimarySurface) | caps::BackBuffer;
            Surface* s = new Surface(this, back);
            s->chainParent_ = primary;
            primary->chain_.push_back(s);
        }
        // Set once the chain is complete; from then on, further primary requests fail with
        // ErrPrimaryAlreadyExists.
        primary_ = primary;
        *out = primary;
        return ResultOk;
    }

    // Outside the primary case both dimensions are mandatory, from 1 to 16384 each.
    if ((request->flags & (sd::Width | sd::Height)) != (sd::Width | sd::Height)) return ErrInvalidParams;
    if (request->width == 0 || request->height == 0 || request->width > MaxSurfaceSide ||
        request->height > MaxSurfaceSide)
        return ErrInvalidParams;
    if (request->flags & sd::BackBufferCount) return ErrInvalidCaps;
    desc.width = request->width;
    desc.height = request->height;
    // Without a requested format the surface follows the current mode, or the desktop if none is
    // set. The size field is then normalised, whatever the caller left in it.
    desc.pixelFormat = (request->flags & sd::PixelFormat) ? request->pixelFormat : ScreenFormat(modeBits_);
    desc.pixelFormat.size = 32;
    if (!SupportedLayout(desc.pixelFormat, c)) return ErrInvalidPixelFormat;
    if (request->flags & sd::TextureStage) desc.textureStage = request->textureStage;
    *out = new Surface(this, desc);
    return ResultOk;
}

Result DrawObject::CreatePalette(std::uint32_t flags, const PaletteEntry* entries, Palette** out,
                                 void* outer) {
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    if (outer) return ErrNoAggregation;
    if (!entries) return ErrInvalidParams;
    std::uint32_t count = 0;
    // The first matching flag wins, from the fewest bits up: with Bits4 and Bits8 both set, the
    // palette has 16 entries.
    if (flags & palcaps::Bits1)
        count = 2;
    else if (flags & palcaps::Bits2)
        count = 4;
    else if (flags & palcaps::Bits4)
        count = 16;
    else if (flags & palcaps::Bits8)
        count = 256;
    else
        return ErrInvalidParams;
    if ((flags & palcaps::Allow256) && count != 256) return ErrInvalidParams;
    auto* palette = new Palette(flags, count);
    // Reads count entries from the caller's array, which must be at least that long: 256 for
    // Bits8.
    palette->SetEntries(0, 0, count, entries);
    *out = palette;
    return ResultOk;
}

Result DrawObject::GetDeviceIdentifier(DeviceIdentifier* identifier, std::uint32_t) {
    if (!identifier) return ErrInvalidParams;
    const auto& config = DisplayConfiguration();
    if (config.deviceIdentifierResult != ResultOk) return config.deviceIdentifierResult;
    *identifier = DeviceIdentifier{};
    // snprintf cuts a name that is too long and still terminates it. The fixed "%s" keeps percent
    // signs in a configured name from being read as format directives.
    std::snprintf(identifier->driver, sizeof identifier->driver, "%s", config.driverName.c_str());
    std::snprintf(identifier->description, sizeof identifier->description, "%s",
                  config.driverDescription.c_str());
    identifier->vendorId = config.vendorId;
    return ResultOk;
}

} // namespace platform
