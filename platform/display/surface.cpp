// Surfaces in memory and their palettes, clippers, device contexts, gamma
// control and texture interface.
#include "platform/display/surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/display/display_config.h"
#include "platform/display/draw_object.h"
#include "platform/display/pixel_ops.h"
#include "platform/display/raster_link.h"

namespace platform {

namespace {

// The handler lives in a function-local static, so it is constructed on first use and can be
// installed even while other static objects are still being initialised.
PresentHandler& Presenter() {
    static PresentHandler handler;
    return handler;
}
std::uint64_t presentCount = 0;

// An empty or inverted rectangle is refused, so the width and height that CopyFrom later divides
// by are above zero for the rectangles Blt passes it.
bool ValidRect(const Rect& r) {
    return r.left < r.right && r.top < r.bottom;
}

// Right and bottom are exclusive, so on a 640 pixel wide surface right may be 640 but not 641.
bool Inside(const Rect& r, std::uint32_t width, std::uint32_t height) {
    return r.left >= 0 && r.top >= 0 && r.right <= std::int32_t(width) && r.bottom <= std::int32_t(height);
}

Rect WholeRect(const Surface& s) {
    return Rect{0, 0, std::int32_t(s.Width()), std::int32_t(s.Height())};
}

// Answers the injected loss of a presentation, if one is due.
bool InjectedPresentLoss(DrawObject* owner) {
    // The reference matters: the decrement below has to change the shared configuration. With
    // losesOnPresent at 2, the next two presentations fail and the third goes through.
    auto& config = DisplayConfiguration();
    if (config.losesOnPresent <= 0) return false;
    --config.losesOnPresent;
    if (owner) owner->LoseAllSurfaces();
    return true;
}

} // namespace

void SetPresentHandler(PresentHandler handler) {
    Presenter() = std::move(handler);
}
std::uint64_t PresentCount() {
    return presentCount;
}

// Reads the frame through its own pitch and format and writes through outPitch, which counts
// pixels while frame.pitch counts bytes. A format without a whole number of bytes per pixel, such
// as a compressed one, leaves out untouched.
void ConvertFrameToXrgb(const PresentRequest& frame, std::uint32_t* out, std::int32_t outPitch) {
    const std::uint32_t bytes = pixels::BytesPerPixel(frame.format);
    if (!bytes || !frame.bits || !out) return;
    const pixels::Codec codec(frame.format);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.bits + std::int64_t(y) * frame.pitch;
        std::uint32_t* dst = out + std::int64_t(y) * outPitch;
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            std::uint32_t c = codec.ToArgb(pixels::ReadPixel(row + x * bytes, bytes));
            if (frame.gamma) {
                // Ramp entries are 16 bits wide and the output channel takes the high byte. With
                // the surface's default ramp, channel value 128 looks up 128 * 257 = 0x8080 and
                // comes back as 0x80, so that ramp changes nothing.
                const std::uint32_t r = frame.gamma->red[(c >> 16) & 0xFF] >> 8;
                const std::uint32_t g = frame.gamma->green[(c >> 8) & 0xFF] >> 8;
                const std::uint32_t b = frame.gamma->blue[c & 0xFF] >> 8;
                c = r << 16 | g << 8 | b;
            }
            // Clears the top byte, which still holds alpha when no ramp was applied.
            dst[x] = c & 0xFFFFFF;
        }
    }
}

// ---------------------------------------------------------------- Palette

Palette::Palette(std::uint32_t caps, std::uint32_t count) : caps_(caps), entries_(count) {}

Result Palette::GetCaps(std::uint32_t* caps) {
    if (!caps) return ErrInvalidParams;
    *caps = caps_;
    return ResultOk;
}

Result Palette::SetEntries(std::uint32_t, std::uint32_t start, std::uint32_t count,
                           const PaletteEntry* entries) {
    // Testing start first keeps the unsigned subtraction from wrapping, and start + count is never
    // formed, so it cannot overflow. With 256 entries and start 250, a count of 6 passes and 7 is
    // refused; nothing is written on refusal.
    if (!entries || start > entries_.size() || count > entries_.size() - start) return ErrInvalidParams;
    std::copy(entries, entries + count, entries_.begin() + start);
    return ResultOk;
}

Result Palette::GetEntries(std::uint32_t, std::uint32_t start, std::uint32_t count, PaletteEntry* entries) {
    if (!entries || start > entries_.size() || count > entries_.size() - start) return ErrInvalidParams;
    std::copy(entries_.begin() + start, entries_.begin() + start + count, entries);
    return ResultOk;
}

// ---------------------------------------------------------------- Clipper

Result CreateClipper(std::uint32_t flags, Clipper** out, void* outer) {
    // Once out is known to be usable it is cleared before the other checks, so a refused call
    // leaves the caller with null rather than a stale pointer.
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    if (outer) return ErrNoAggregation;
    if (flags != 0) return ErrInvalidParams;
    *out = new Clipper();
    return ResultOk;
}

Result Clipper::SetHWnd(std::uint32_t, WindowHandle window) {
    window_ = window;
    return ResultOk;
}

Result Clipper::GetHWnd(WindowHandle* window) {
    if (!window) return ErrInvalidParams;
    *window = window_;
    return ResultOk;
}

// ---------------------------------------------------------------- Texture

std::uint32_t Texture::AddRef() {
    // The texture is a member of its surface and has no count of its own. A reference held on it
    // keeps the whole surface alive, and the last Release through it can destroy both.
    return owner_->AddRef();
}
std::uint32_t Texture::Release() {
    return owner_->Release();
}
Result Texture::QueryInterface(const Guid& iid, void** out) {
    return owner_->QueryInterface(iid, out);
}

// Copies the whole source over the whole destination through CopyFrom, which stretches and
// converts as needed. Both surfaces must be neither lost, locked nor lent out as a device context;
// loading from itself is answered before those checks.
Result Texture::Load(Texture* source) {
    if (!source) return ErrInvalidParams;
    if (source == this) return ResultOk;
    Surface& dst = *owner_;
    const Surface& src = *source->owner_;
    if (dst.lost_ || src.lost_) return ErrSurfaceLost;
    if (dst.locked_ || src.locked_ || dst.dcOut_ || src.dcOut_) return ErrSurfaceBusy;
    const Result r = dst.CopyFrom(WholeRect(dst), src, WholeRect(src));
    // Only a successful copy advances the serial and refreshes the rasterizer's copy.
    if (r == ResultOk) dst.MarkWritten();
    return r;
}

// ---------------------------------------------------------------- Gamma

std::uint32_t GammaControl::AddRef() {
    return owner_->AddRef();
}
std::uint32_t GammaControl::Release() {
    return owner_->Release();
}

Result GammaControl::GetGammaRamp(std::uint32_t, GammaRamp* ramp) {
    if (!ramp) return ErrInvalidParams;
    *ramp = owner_->ramp_;
    return ResultOk;
}

Result GammaControl::SetGammaRamp(std::uint32_t, const GammaRamp* ramp) {
    if (!ramp) return ErrInvalidParams;
    // The ramp is copied into the surface and nothing is presented here, so a change shows from
    // the next flip or blit onto the primary.
    owner_->ramp_ = *ramp;
    return ResultOk;
}

// ---------------------------------------------------------------- Surface

Surface::Surface(DrawObject* owner, const SurfaceDesc& desc) : owner_(owner), desc_(desc) {
    // The two embedded interfaces forward their calls through these back pointers, so they must be
    // set before either is handed out.
    texture_.owner_ = this;
    gammaControl_.owner_ = this;
    isTexture_ = (desc_.caps.caps & caps::Texture) != 0;
    const std::uint32_t bytes = pixels::BytesPerPixel(desc_.pixelFormat);
    std::size_t size;
    // The layout is computed here, whatever pitch or linear size the caller's description held.
    // Rows are packed without padding: 640 pixels of 2 bytes give a pitch of 1280. Compressed
    // formats have pitch 0 and a linear size instead, and other code tells the two cases apart by
    // BytesPerPixel being 0.
    if (bytes) {
        desc_.pitch = std::int32_t(desc_.width * bytes);
        desc_.linearSize = 0;
        size = std::size_t(desc_.pitch) * desc_.height;
    } else {
        desc_.pitch = 0;
        desc_.linearSize = pixels::CompressedSize(desc_.pixelFormat, desc_.width, desc_.height);
        size = desc_.linearSize;
    }
    desc_.size = SurfaceDescSize;
    desc_.flags = sd::Caps | sd::Height | sd::Width | sd::PixelFormat | (bytes ? sd::Pitch : sd::LinearSize);
    if (desc_.backBufferCount) desc_.flags |= sd::BackBufferCount;
    if (isTexture_) {
        desc_.flags |= sd::MipMapCount | sd::TextureStage;
        desc_.mipMapCount = 1;
    }
    // The stored description never carries a memory pointer from here; Lock puts one only into the
    // caller's copy.
    desc_.surface = nullptr;
    memory_.assign(size, 0);
    // Multiplying by 257 repeats the byte in both halves of the 16-bit entry, so 0 stays 0 and 255
    // becomes 65535. This is the identity ramp.
    for (int i = 0; i < 256; ++i)
        ramp_.red[i] = ramp_.green[i] = ramp_.blue[i] = std::uint16_t(i * 257);
    // The owner's list holds a plain pointer without a reference, which the destructor must take
    // out again.
    if (owner_) owner_->surfaces_.push_back(this);
    // Runs last because the rasterizer is handed the surface itself, whose description and memory
    // must be complete by then.
    if (isTexture_) raster_ = raster_link::CreateTexture(*this);
}

Surface::~Surface() {
    raster_link::DestroyTexture(raster_);
    raster_ = nullptr;
    // The back buffers go while owner_ is still usable, since each of their destructors also
    // removes itself from the owner's list.
    DropChain();
    if (depth_) depth_->Release();
    if (palette_) palette_->Release();
    if (clipper_) clipper_->Release();
    if (owner_) {
        auto& list = owner_->surfaces_;
        // Removes the plain pointers the owner keeps to this surface; left in place they would
        // dangle, and LoseAllSurfaces or a later use of the primary could reach freed memory.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (owner_->primary_ == this) owner_->primary_ = nullptr;
    }
}

// Deletes directly because Release does nothing on a surface with a chain parent.
void Surface::DropChain() {
    for (Surface* s : chain_)
        delete s;
    chain_.clear();
}

std::uint32_t Surface::AddRef() {
    if (chainParent_) return 1; // lives as long as its primary
    return Object::AddRef();
}

// Callers receive back buffers without a reference, so a stray Release on one must not free what
// the primary still owns. The returned 1 is a constant, not a real count.
std::uint32_t Surface::Release() {
    if (chainParent_) return 1;
    return Object::Release();
}

// Each interface handed out adds one reference to the surface, whichever pointer is returned. The
// pointers differ in type: Texture2 yields a Texture and GammaControl a GammaControl, so the
// caller must cast back to exactly that type.
Result Surface::QueryInterface(const Guid& iid, void** out) {
    if (!out) return ErrInvalidParams;
    *out = nullptr;
    if (InterfaceRefused(iid)) return ErrNoInterface;
    if (iid == iid::Surface3 || iid == iid::Surface4) {
        AddRef();
        *out = this;
        return ResultOk;
    }
    if (iid == iid::Texture2 && isTexture_) {
        AddRef();
        *out = &texture_;
        return ResultOk;
    }
    if (iid == iid::GammaControl && IsPrimary()) {
        AddRef();
        *out = &gammaControl_;
        return ResultOk;
    }
    return ErrNoInterface;
}

// Must follow any change to the memory of a texture surface, because the rasterizer works from its
// own decoded copy. Surfaces without such a copy only advance the serial.
void Surface::MarkWritten() {
    ++writeSerial_;
    if (raster_) raster_link::RefreshTexture(raster_, *this);
}

Result Surface::Lock(const Rect* rect, SurfaceDesc* desc, std::uint32_t, void*) {
    // The caller must fill in desc->size before the call; it is checked before anything is
    // written.
    if (!desc || desc->size != SurfaceDescSize) return ErrInvalidParams;
    if (lost_) return ErrSurfaceLost;
    // One lock or device context at a time covers the whole surface, so a second lock is refused
    // even for a rectangle that does not overlap the first.
    if (locked_ || dcOut_) return ErrSurfaceBusy;
    // A configured refusal that spares textures in system memory, so a caller can still lock one
    // of those and move its pixels over with Texture::Load.
    if (isTexture_ && DisplayConfiguration().refuseTextureLocks && !(desc_.caps.caps & caps::SystemMemory))
        return ErrNotImplemented;
    std::size_t offset = 0;
    if (rect) {
        const std::uint32_t bytes = pixels::BytesPerPixel(desc_.pixelFormat);
        if (!bytes || !ValidRect(*rect) || !Inside(*rect, desc_.width, desc_.height)) return ErrInvalidRect;
        // Points at the rectangle's first pixel. With pitch 1280 and 2 bytes per pixel, left 10
        // and top 3 give 3 * 1280 + 10 * 2 = 3860. The pitch reported stays that of the full
        // surface, so the caller steps rows with it. Compressed surfaces have no such offset and
        // can be locked only whole.
        offset = std::size_t(rect->top) * desc_.pitch + std::size_t(rect->left) * bytes;
    }
    *desc = desc_;
    desc->flags |= sd::LpSurface;
    desc->surface = memory_.data() + offset;
    locked_ = true;
    return ResultOk;
}

Result Surface::Unlock(const Rect*) {
    if (!locked_) return ErrNotLocked;
    locked_ = false;
    // Writes through the locked pointer cannot be observed, so every unlock counts as a write,
    // even after a lock used just for reading.
    MarkWritten();
    return ResultOk;
}

Result Surface::GetSurfaceDesc(SurfaceDesc* desc) {
    if (!desc || desc->size != SurfaceDescSize) return ErrInvalidParams;
    *desc = desc_;
    return ResultOk;
}

Result Surface::GetPixelFormat(PixelFormatDesc* format) {
    if (!format) return ErrInvalidParams;
    *format = desc_.pixelFormat;
    return ResultOk;
}

Result Surface::IsLost() {
    return lost_ ? ErrSurfaceLost : ResultOk;
}

Result Surface::Restore() {
    // Back buffers are restored through their primary, which clears their lost flag together with
    // its own below.
    if (chainParent_) return ErrImplicitlyCreated;
    // A configured failure leaves the surface lost. On success the memory keeps its former
    // contents, as nothing here clears it.
    const Result r = DisplayConfiguration().restoreResult;
    if (r != ResultOk) return r;
    if (lost_) {
        lost_ = false;
        for (Surface* s : chain_)
            s->lost_ = false;
        MarkWritten();
    }
    return ResultOk;
}

// Shared by Load, Blt, Present and Flip. The source rectangle must already lie inside the source,
// since it is not checked here; the destination may extend past this surface and is clipped. It
// neither marks the surface written nor checks for loss or locks: that is left to the callers.
Result Surface::CopyFrom(const Rect& destRect, const Surface& source, const Rect& sourceRect) {
    const PixelFormatDesc& df = desc_.pixelFormat;
    const PixelFormatDesc& sf = source.desc_.pixelFormat;
    const std::int32_t dw = destRect.right - destRect.left, dh = destRect.bottom - destRect.top;
    const std::int32_t sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    const bool same = pixels::SameLayout(df, sf);
    const std::uint32_t db = pixels::BytesPerPixel(df), sb = pixels::BytesPerPixel(sf);
    if (!db || !sb) {
        // Compressed layouts copy only whole and unchanged.
        if (!same || dw != sw || dh != sh || memory_.size() != source.memory_.size() ||
            dw != std::int32_t(desc_.width) || dh != std::int32_t(desc_.height))
            return ErrUnsupportedFormat;
        std::memcpy(memory_.data(), source.memory_.data(), memory_.size());
        return ResultOk;
    }
    // Different layouts can be converted only by way of ARGB, which needs colour channels on both
    // sides. Formats without them copy only to the same layout.
    if (!same && !(pixels::HasColorChannels(df) && pixels::HasColorChannels(sf))) return ErrUnsupportedFormat;

    // Clip the destination to the surface; the mapping keeps the full rectangle.
    const std::int32_t x0 = std::max(destRect.left, 0), y0 = std::max(destRect.top, 0);
    const std::int32_t x1 = std::min(destRect.right, std::int32_t(desc_.width));
    const std::int32_t y1 = std::min(destRect.bottom, std::int32_t(desc_.height));
    // A destination wholly off the surface is a success that writes nothing.
    if (x0 >= x1 || y0 >= y1) return ResultOk;

    // Overlapping copies inside one surface read from a snapshot.
    std::vector<std::uint8_t> snapshot;
    const std::uint8_t* srcBits = source.memory_.data();
    if (&source == this) {
        // Without the copy, rows or pixels already written could be read back as source when the
        // rectangles overlap. It duplicates the whole memory, so blits within one surface cost
        // more.
        snapshot = memory_;
        srcBits = snapshot.data();
    }
    const std::int32_t srcPitch = source.desc_.pitch;

    if (same && dw == sw && dh == sh) {
        const std::size_t rowBytes = std::size_t(x1 - x0) * db;
        for (std::int32_t y = y0; y < y1; ++y) {
            // Clipping shifts the source by the same amount. With destRect.left at -5, x0 is 0 and
            // reading starts 5 pixels into the source rectangle.
            const std::int32_t sy = sourceRect.top + (y - destRect.top);
            const std::int32_t sx = sourceRect.left + (x0 - destRect.left);
            std::memcpy(memory_.data() + std::size_t(y) * desc_.pitch + std::size_t(x0) * db,
                        srcBits + std::size_t(sy) * srcPitch + std::size_t(sx) * sb, rowBytes);
        }
        return ResultOk;
    }
    const pixels::Codec from(sf), to(df);
    for (std::int32_t y = y0; y < y1; ++y) {
        // Nearest-pixel mapping, measured from the unclipped destination so that clipping does not
        // change the scale. Stretching 2 rows to 4 reads rows 0, 0, 1, 1. The product is taken in
        // 64 bits to avoid overflow, and since y - top is below dh the result stays below sh.
        const std::int32_t sy = sourceRect.top + std::int32_t(std::int64_t(y - destRect.top) * sh / dh);
        const std::uint8_t* srow = srcBits + std::size_t(sy) * srcPitch;
        std::uint8_t* drow = memory_.data() + std::size_t(y) * desc_.pitch;
        for (std::int32_t x = x0; x < x1; ++x) {
            const std::int32_t sx = sourceRect.left + std::int32_t(std::int64_t(x - destRect.left) * sw / dw);
            std::uint32_t v = pixels::ReadPixel(srow + std::size_t(sx) * sb, sb);
            // Equal layouts keep their raw value when stretched, which also lets formats without
            // colour channels scale.
            if (!same) v = to.FromArgb(from.ToArgb(v));
            pixels::WritePixel(drow + std::size_t(x) * db, db, v);
        }
    }
    return ResultOk;
}

// Checks state first, then rectangles, then branches: a colour fill writes directly, a copy onto
// the primary goes through Present, and another copy goes through CopyFrom. A source passed along
// with a fill is still checked for loss and locks.
Result Surface::Blt(const Rect* destRect, Surface* source, const Rect* sourceRect, std::uint32_t flags,
                    const BltFx* fx) {
    if (lost_ || (source && source->lost_)) return ErrSurfaceLost;
    if (locked_ || dcOut_ || (source && (source->locked_ || source->dcOut_))) return ErrSurfaceBusy;
    Rect dest = destRect ? *destRect : WholeRect(*this);
    if (!ValidRect(dest)) return ErrInvalidRect;
    // Only a surface with a clipper accepts a destination reaching past its edges; the source
    // rectangle gets no such allowance.
    if (!Inside(dest, desc_.width, desc_.height) && !clipper_) return ErrInvalidRect;

    // The fill value is a raw pixel in this surface's own format and is not converted. A fill
    // returns from this branch, so filling the primary neither calls the present handler nor
    // raises the count.
    if (flags & blt::ColorFill) {
        if (!fx || fx->size != 100) return ErrInvalidParams;
        const std::uint32_t bytes = pixels::BytesPerPixel(desc_.pixelFormat);
        if (!bytes) return ErrUnsupportedFormat;
        const std::int32_t x0 = std::max(dest.left, 0), y0 = std::max(dest.top, 0);
        const std::int32_t x1 = std::min(dest.right, std::int32_t(desc_.width));
        const std::int32_t y1 = std::min(dest.bottom, std::int32_t(desc_.height));
        for (std::int32_t y = y0; y < y1; ++y) {
            std::uint8_t* row = memory_.data() + std::size_t(y) * desc_.pitch;
            if (bytes == 2) {
                const std::uint16_t v = std::uint16_t(fx->fillColor);
                std::uint16_t* p = reinterpret_cast<std::uint16_t*>(row) + x0;
                std::fill(p, p + (x1 - x0), v);
            } else if (bytes == 4) {
                std::uint32_t* p = reinterpret_cast<std::uint32_t*>(row) + x0;
                std::fill(p, p + (x1 - x0), fx->fillColor);
            } else {
                for (std::int32_t x = x0; x < x1; ++x)
                    pixels::WritePixel(row + std::size_t(x) * bytes, bytes, fx->fillColor);
            }
        }
        MarkWritten();
        return ResultOk;
    }

    if (!source) return ErrInvalidParams;
    const Rect src = sourceRect ? *sourceRect : WholeRect(*source);
    if (!ValidRect(src) || !Inside(src, source->desc_.width, source->desc_.height)) return ErrInvalidRect;
    if (IsPrimary()) return Present(&dest, source, &src);
    const Result r = CopyFrom(dest, *source, src);
    if (r == ResultOk) MarkWritten();
    return r;
}

Result Surface::Present(const Rect* destRect, Surface* source, const Rect* sourceRect) {
    // Comes before the copy, so a presentation that is lost leaves the primary's pixels and the
    // count as they were.
    if (InjectedPresentLoss(owner_)) return ErrSurfaceLost;
    const Result r = CopyFrom(*destRect, *source, *sourceRect);
    if (r != ResultOk) return r;
    // Counts the frame whether or not a handler is installed.
    ++presentCount;
    if (Presenter()) {
        PresentRequest frame;
        frame.source = source;
        // The request borrows the source's memory and this surface's ramp. A handler that needs
        // them after it returns must make its own copy.
        frame.bits = source->memory_.data();
        frame.pitch = source->desc_.pitch;
        frame.width = source->desc_.width;
        frame.height = source->desc_.height;
        frame.format = source->desc_.pixelFormat;
        frame.sourceRect = *sourceRect;
        frame.destination = *destRect;
        frame.fullScreen = owner_ && owner_->FullScreen();
        // The clipper's window wins when a clipper is attached, even if it holds null; the owner's
        // window is used only without one.
        frame.window = clipper_ ? clipper_->Window() : (owner_ ? owner_->Window() : nullptr);
        frame.gamma = &ramp_;
        Presenter()(frame);
    }
    return ResultOk;
}

// Copies the chosen back buffer into the primary instead of exchanging memory, so pointers to both
// stay valid and the back buffer keeps its pixels. A null target means the first back buffer;
// another target must belong to this chain.
Result Surface::Flip(Surface* target, std::uint32_t) {
    if (!IsPrimary() || chain_.empty()) return ErrNotFlippable;
    if (target && std::find(chain_.begin(), chain_.end(), target) == chain_.end()) return ErrInvalidParams;
    if (lost_) return ErrSurfaceLost;
    Surface* back = target ? target : chain_.front();
    if (back->locked_ || back->dcOut_ || locked_) return ErrSurfaceBusy;
    const Rect whole = WholeRect(*this);
    const Rect backRect = WholeRect(*back);
    // Placed after the checks so that a refused flip does not use up one of the configured losses.
    if (InjectedPresentLoss(owner_)) return ErrSurfaceLost;
    const Result r = CopyFrom(whole, *back, backRect);
    if (r != ResultOk) return r;
    ++presentCount;
    if (Presenter()) {
        PresentRequest frame;
        frame.source = back;
        frame.bits = back->memory_.data();
        frame.pitch = back->desc_.pitch;
        frame.width = back->desc_.width;
        frame.height = back->desc_.height;
        frame.format = back->desc_.pixelFormat;
        frame.sourceRect = backRect;
        frame.destination = whole;
        frame.fullScreen = true;
        frame.window = owner_ ? owner_->Window() : nullptr;
        frame.gamma = &ramp_;
        Presenter()(frame);
    }
    return ResultOk;
}

// The back buffer is tested first, so a request naming both kinds gets it when a chain exists. The
// depth buffer comes with a reference the caller must release.
Result Surface::GetAttachedSurface(const SurfaceCaps* wanted, Surface** out) {
    if (!wanted || !out) return ErrInvalidParams;
    *out = nullptr;
    if ((wanted->caps & caps::BackBuffer) && !chain_.empty()) {
        *out = chain_.front();
        return ResultOk;
    }
    if ((wanted->caps & caps::ZBuffer) && depth_) {
        depth_->AddRef();
        *out = depth_;
        return ResultOk;
    }
    return ErrNotFound;
}

// Accepts one depth buffer of exactly this surface's size and holds a reference to it until it is
// detached or this surface is destroyed.
Result Surface::AddAttachedSurface(Surface* surface) {
    if (!surface || surface == this) return ErrInvalidParams;
    if (!(surface->desc_.caps.caps & caps::ZBuffer)) return ErrCannotAttachSurface;
    if (depth_) return ErrSurfaceAlreadyAttached;
    if (surface->desc_.width != desc_.width || surface->desc_.height != desc_.height)
        return ErrCannotAttachSurface;
    surface->AddRef();
    depth_ = surface;
    return ResultOk;
}

Result Surface::DeleteAttachedSurface(std::uint32_t, Surface* surface) {
    // A null surface means whatever is attached; a named one must be the attached depth buffer.
    if (!depth_ || (surface && surface != depth_)) return ErrNotFound;
    depth_->Release();
    depth_ = nullptr;
    return ResultOk;
}

Result Surface::GetDC(DeviceContext** dc) {
    if (!dc) return ErrInvalidParams;
    *dc = nullptr;
    if (lost_) return ErrSurfaceLost;
    if (dcOut_) return ErrDcAlreadyCreated;
    if (locked_) return ErrSurfaceBusy;
    const PixelFormatDesc& f = desc_.pixelFormat;
    // Device contexts need direct colour of at least 2 bytes per pixel, so palette and compressed
    // surfaces are refused.
    if (!(f.flags & pf::Rgb) || (f.flags & pf::AnyPaletteIndexed) || pixels::BytesPerPixel(f) < 2)
        return ErrCannotCreateDc;
    // Starting from a fresh context resets colours, alignment and font, so text settings do not
    // carry over from an earlier GetDC.
    dc_ = DeviceContext{};
    dc_.surface = this;
    dc_.bits = memory_.data();
    dc_.pitch = desc_.pitch;
    dc_.width = desc_.width;
    dc_.height = desc_.height;
    dc_.format = f;
    // Until ReleaseDC this blocks Lock, Blt, Load and a flip from this surface, as drawing goes
    // straight into its memory.
    dcOut_ = true;
    *dc = &dc_;
    return ResultOk;
}

Result Surface::ReleaseDC(DeviceContext* dc) {
    if (!dcOut_) return ErrNoDc;
    if (dc != &dc_) return ErrInvalidParams;
    dcOut_ = false;
    // Drawing through the context, including SetDIBitsToDevice, does not mark the surface itself,
    // so the rasterizer's copy is brought up to date here.
    MarkWritten();
    return ResultOk;
}

std::int32_t SetDIBitsToDevice(DeviceContext* dc, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, const std::uint16_t* bits) {
    if (!dc || !dc->bits || !bits || width <= 0 || height <= 0) return 0;
    const std::uint32_t bytes = pixels::BytesPerPixel(dc->format);
    if (bytes == 0) return 0;
    PixelFormatDesc source;
    source.flags = pf::Rgb;
    source.bitCount = 16;
    source.redMask = 0x7C00;
    source.greenMask = 0x03E0;
    source.blueMask = 0x001F;
    const pixels::Codec from(source);
    const pixels::Codec to(dc->format);
    // Clipping is done in 64 bits because x + width could overflow 32 bits for large positions.
    const std::int64_t x0 = std::max<std::int64_t>(x, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(x) + width, dc->width);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(y) + height, dc->height);
    std::int32_t rows = 0;
    for (std::int64_t row = y0; row < y1; ++row, ++rows) {
        // Rows and columns cut off at the top or left are skipped in the block too. With y at -2
        // and height 10, the first row read is row 2 and, given room below, 8 rows are reported.
        const std::uint16_t* in = bits + (row - y) * width;
        std::uint8_t* out = dc->bits + row * dc->pitch;
        for (std::int64_t col = x0; col < x1; ++col)
            pixels::WritePixel(out + col * bytes, bytes, to.FromArgb(from.ToArgb(in[col - x])));
    }
    return rows;
}

Result Surface::SetPalette(Palette* palette) {
    if (palette && !(desc_.pixelFormat.flags & pf::AnyPaletteIndexed)) return ErrNotPalettized;
    // The new palette is referenced before the old one is released, so setting the palette that is
    // already attached cannot drop its last reference. Null detaches on any format.
    if (palette) palette->AddRef();
    if (palette_) palette_->Release();
    palette_ = palette;
    return ResultOk;
}

Result Surface::GetPalette(Palette** palette) {
    if (!palette) return ErrInvalidParams;
    *palette = palette_;
    if (!palette_) return ErrNoPaletteAttached;
    palette_->AddRef();
    return ResultOk;
}

Result Surface::SetClipper(Clipper* clipper) {
    // Takes the new reference first for the same reason as SetPalette. Attaching a clipper also
    // changes Blt: destinations past the edges become valid and Present uses the clipper's window.
    if (clipper) clipper->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = clipper;
    return ResultOk;
}

Result Surface::SetColorKey(std::uint32_t flags, const ColorKey* key) {
    if (flags != ckey::SrcBlt) return ErrInvalidParams;
    // hasSrcKey_ alone says whether a key is set; removing it leaves the old value in srcKey_, so
    // test the flag before reading the key.
    hasSrcKey_ = key != nullptr;
    if (key) srcKey_ = *key;
    return ResultOk;
}

Result Surface::GetColorKey(std::uint32_t flags, ColorKey* key) {
    if (flags != ckey::SrcBlt || !key) return ErrInvalidParams;
    if (!hasSrcKey_) return ErrNoColorKey;
    *key = srcKey_;
    return ResultOk;
}

} // namespace platform
