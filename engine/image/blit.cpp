// Blit dispatch, depth conversion, rectangle copy and the debug view of an image.
#include "engine/image/blit.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/image/convert_kernels.h"
#include "engine/image/memory_image.h"
#include "platform/window/window.h"

namespace Zarngen {

namespace {

// Copies the shared top-left block byte for byte, so both images must have the same format, which
// BlitImage checks first. Pitch counts pixels, not bytes. Formats under 8 bits per pixel give
// pixelBytes 0 and copy nothing.
void StraightCopy(CImage& d, const CImage& s) {
    const uint32_t w = std::min(s.width, d.width);
    const uint32_t h = std::min(s.height, d.height);
    const size_t pixelBytes = s.format.bitsPerPixel / 8;
    if (!s.bits || !d.bits || w == 0 || h == 0 || pixelBytes == 0) return;
    // With both pitches equal to the copied width the rows lie end to end, and one copy does: 640
    // x 480 at 16 bits is 614400 bytes.
    if (d.pitch == int32_t(d.width) && s.pitch == int32_t(d.width) && w == d.width) {
        std::memcpy(d.bits, s.bits, pixelBytes * h * w);
        return;
    }
    const std::ptrdiff_t dStep = std::ptrdiff_t(d.pitch) * std::ptrdiff_t(d.format.bitsPerPixel / 8);
    const std::ptrdiff_t sStep = std::ptrdiff_t(s.pitch) * std::ptrdiff_t(pixelBytes);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(d.bits + std::ptrdiff_t(y) * dStep, s.bits + std::ptrdiff_t(y) * sStep, w * pixelBytes);
}

// Truncation toward zero into 32 bits; out-of-range and NaN values are held at the ends.
uint32_t TruncateToU32(double v) {
    // The negated test also catches NaN, for which v > 0.0 is false.
    if (!(v > 0.0)) return 0;
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32_t(v);
}

// Packs v as a small float: e, the index of the highest set bit (0 to 31), fills the top five
// bits, and the 11 bits below that bit follow. For v = 3, e is 1 and the mantissa 1024, giving
// 3072. A larger v never gives a smaller result, so depth order holds, though close values may
// merge.
uint16_t FloatingDepth16(uint32_t v) {
    if (v == 0) return 0;
    const int e = std::bit_width(v) - 1;
    const uint32_t mantissa = e >= 11 ? (v >> (e - 11)) & 0x7FF : (v << (11 - e)) & 0x7FF;
    return uint16_t(uint32_t(e) << 11 | mantissa);
}

float LoadFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Right and bottom are inclusive: a span of -5 to 120 in a 100-wide image becomes 0 to 99. The
// 64-bit arithmetic makes a width of 0 give -1, hence an empty result, instead of wrapping round.
bool Intersect(const ClipRect& r, const CImage& image, ClipRect& out) {
    out.left = std::max(r.left, 0);
    out.top = std::max(r.top, 0);
    out.right = int32_t(std::min<int64_t>(r.right, int64_t(image.width) - 1));
    out.bottom = int32_t(std::min<int64_t>(r.bottom, int64_t(image.height) - 1));
    return out.left <= out.right && out.top <= out.bottom;
}

} // namespace

void LockAndBlit(CImage& destination, CImage& source, bool keyed, uint32_t key) {
    const bool lockedDestination = LockImageIfNeeded(destination, IMAGE_LOCK_WRITE);
    const bool lockedSource = LockImageIfNeeded(source, IMAGE_LOCK_READ);
    BlitImage(destination, source, nullptr, keyed, key);
    UnlockLockedImage(destination, lockedDestination);
    UnlockLockedImage(source, lockedSource);
}

void CopyImage(CImage& destination, CImage& source) {
    LockAndBlit(destination, source, false, 0);
}

void CopyImageKeyed(CImage& destination, CImage& source, uint32_t key) {
    LockAndBlit(destination, source, true, key);
}

void LockAndBlitPaletted(CImage& destination, CImage& source, CImage& palette, bool keyed, uint32_t key) {
    const bool lockedDestination = LockImageIfNeeded(destination, IMAGE_LOCK_WRITE);
    const bool lockedSource = LockImageIfNeeded(source, IMAGE_LOCK_READ);
    const bool lockedPalette = LockImageIfNeeded(palette, IMAGE_LOCK_READ);
    BlitImage(destination, source, &palette, keyed, key);
    UnlockLockedImage(destination, lockedDestination);
    UnlockLockedImage(source, lockedSource);
    UnlockLockedImage(palette, lockedPalette);
}

void CopyImagePaletted(CImage& destination, CImage& source, CImage& palette) {
    LockAndBlitPaletted(destination, source, palette, false, 0);
}

void CopyImagePalettedKeyed(CImage& destination, CImage& source, CImage& palette, uint32_t key) {
    LockAndBlitPaletted(destination, source, palette, true, key);
}

// The order of tests decides the route. Equal formats with a key skip the straight copy, which
// cannot leave out pixels, and reach the colour kernel if they are rgb. Once a pair of kinds
// matches, its branch returns even when no kernel fits the bit depths, and nothing is copied.
void BlitImage(CImage& d, const CImage& s, const CImage* palette, bool keyed, uint32_t key) {
    if (s.format.Equals(d.format) && !keyed) {
        StraightCopy(d, s);
        return;
    }
    if (s.format.Has(PIXEL_RGB) && d.format.Has(PIXEL_RGB)) {
        if (RgbKernel kernel = FindRgbKernel(s.format.bitsPerPixel, d.format.bitsPerPixel))
            kernel(d, s, keyed, key);
        return;
    }
    if (palette && palette->format.Has(PIXEL_RGB) && s.format.Has(PIXEL_PALETTED) &&
        d.format.Has(PIXEL_RGB)) {
        if (s.format.bitsPerPixel != 8) return;
        if (PaletteKernel kernel = FindPaletteKernel(palette->format.bitsPerPixel, d.format.bitsPerPixel))
            kernel(d, s, *palette, keyed, key);
        return;
    }
    if (s.format.Has(PIXEL_DEPTH) && d.format.Has(PIXEL_DEPTH)) ConvertDepthImage(d, s);
}

void ConvertDepthImage(CImage& d, const CImage& s) {
    const bool sourceInteger = s.format.Has(PIXEL_INTEGER);
    const bool destinationInteger = d.format.Has(PIXEL_INTEGER);
    if ((sourceInteger && destinationInteger) || s.format.bitsPerPixel != 32) return;
    const uint32_t destinationBits = d.format.bitsPerPixel;
    if (destinationBits != 16 && (destinationBits != 32 || !destinationInteger)) return;
    const uint32_t w = std::min(s.width, d.width);
    const uint32_t h = std::min(s.height, d.height);
    if (!s.bits || !d.bits) return;
    const std::ptrdiff_t sStep = std::ptrdiff_t(s.pitch) * 4;
    const std::ptrdiff_t dStep = std::ptrdiff_t(d.pitch) * std::ptrdiff_t(destinationBits / 8);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* sp = s.bits + std::ptrdiff_t(y) * sStep;
        uint8_t* dp = d.bits + std::ptrdiff_t(y) * dStep;
        for (uint32_t x = 0; x < w; ++x, sp += 4) {
            // A double holds the products below exactly, so truncation is the sole loss.
            const double depth = LoadFloat(sp);
            if (destinationInteger && destinationBits == 32) {
                const uint32_t v = TruncateToU32(depth * 2147483648.0);
                std::memcpy(dp + x * 4, &v, 4);
            } else if (destinationInteger) {
                // 1.0 reaches the full 65535 and 0.5 gives 32767; the minimum holds depths above
                // 1.0, which would otherwise wrap in 16 bits.
                const uint16_t v = uint16_t(std::min<uint32_t>(TruncateToU32(depth * 65535.0), 0xFFFF));
                std::memcpy(dp + x * 2, &v, 2);
            } else {
                // Halving the depth lowers the exponent by one: 1.0 gives 0xF800 and 0.5 gives
                // 0xF000.
                const uint16_t v = FloatingDepth16(TruncateToU32(depth * 2147483648.0));
                std::memcpy(dp + x * 2, &v, 2);
            }
        }
    }
}

void BlitImageRect(CImage& d, const ClipRect& dRect, const CImage& s, const ClipRect& sRect) {
    ClipRect dc, sc;
    if (!Intersect(dRect, d, dc) || !Intersect(sRect, s, sc)) return;
    if (!s.format.Equals(d.format) || !s.bits || !d.bits) return;
    const size_t pixelBytes = s.format.bitsPerPixel / 8;
    if (pixelBytes == 0) return;
    // The larger cut at the left (top) of either rectangle moves both starts.
    const int64_t shiftX = std::max(int64_t(dc.left) - dRect.left, int64_t(sc.left) - sRect.left);
    const int64_t shiftY = std::max(int64_t(dc.top) - dRect.top, int64_t(sc.top) - sRect.top);
    // A destination starting at -10 and a source starting at 5 give a shift of 10, so dx is 0 and
    // sx is 15: the ten source columns that would land outside are skipped.
    const int64_t dx = dRect.left + shiftX, dy = dRect.top + shiftY;
    const int64_t sx = sRect.left + shiftX, sy = sRect.top + shiftY;
    // Counted from the moved starts to the nearer clipped end, plus one as both ends are included.
    // If that destination ends at 19 and the source at 24, they leave 20 and 10 columns, so 10 are
    // copied.
    const int64_t w = std::min(int64_t(dc.right) - dx + 1, int64_t(sc.right) - sx + 1);
    const int64_t h = std::min(int64_t(dc.bottom) - dy + 1, int64_t(sc.bottom) - sy + 1);
    // A shift can carry a start past the other rectangle's end. The test must come before w is
    // cast to size_t, where a negative count would become huge.
    if (w <= 0 || h <= 0) return;
    const std::ptrdiff_t dStep = d.RowBytes(), sStep = s.RowBytes();
    for (int64_t y = 0; y < h; ++y)
        std::memcpy(d.bits + (dy + y) * dStep + dx * std::ptrdiff_t(pixelBytes),
                    s.bits + (sy + y) * sStep + sx * std::ptrdiff_t(pixelBytes), size_t(w) * pixelBytes);
}

void LockAndBlitRect(CImage& destination, const ClipRect& destinationRect, CImage& source,
                     const ClipRect& sourceRect) {
    const bool lockedDestination = LockImageIfNeeded(destination, IMAGE_LOCK_WRITE);
    const bool lockedSource = LockImageIfNeeded(source, IMAGE_LOCK_READ);
    BlitImageRect(destination, destinationRect, source, sourceRect);
    UnlockLockedImage(destination, lockedDestination);
    UnlockLockedImage(source, lockedSource);
}

namespace {

// Presents a locked image (with its palette, if any) at the client area's top-left corner, 1:1:
// 16-bit colour images as they are, others converted to r5g6b5 first.
void PresentImage(void* window, const CImage& image, const CImage* palette) {
    if (!platform::IsWindow(window) || !image.bits || image.width == 0 || image.height == 0) return;
    const CImage* shown = &image;
    // Declared outside the branch because shown may point to it until the frame is presented.
    CMemoryImage converted;
    if (image.format.bitsPerPixel != 16 || !image.format.Has(PIXEL_RGB)) {
        converted.Create(image.width, image.height, PixelFormatFromId(PF_R5G6B5));
        BlitImage(converted, image, palette, false, 0);
        shown = &converted;
    }
    const CPixelFormat& f = shown->format;
    const platform::FrameSource source{shown->bits,
                                       int32_t(shown->width),
                                       int32_t(shown->height),
                                       int32_t(shown->RowBytes()),
                                       f.maskR,
                                       f.maskG,
                                       f.maskB};
    const platform::WindowPoint origin = platform::ClientToScreen(window, platform::WindowPoint{0, 0});
    // The right and bottom ends are exclusive here, unlike those of ClipRect, and the rectangle
    // has the source's size, so nothing is scaled.
    const platform::WindowRect rect{origin.x, origin.y, origin.x + source.width, origin.y + source.height};
    platform::PresentToWindow(source, nullptr, &rect);
}

uint32_t BitmapFormatId(uint16_t bitCount) {
    switch (bitCount) {
    case 8:
        return PF_PALETTE8;
    case 16:
        return PF_R5G5B5;
    case 24:
        return PF_R8G8B8;
    case 32:
        return PF_X8R8G8B8;
    default:
        return PF_UNKNOWN;
    }
}

} // namespace

void ShowPlainImageInWindow(void* window, CImage& image) {
    const bool locked = LockImageIfNeeded(image, IMAGE_LOCK_READ);
    PresentImage(window, image, nullptr);
    UnlockLockedImage(image, locked);
}

void ShowImageInWindow(void* window, CImage& image, const BitmapInfo& info) {
    const BitmapHeader& header = info.header;
    const uint32_t formatId = BitmapFormatId(header.bitCount);
    if (formatId == PF_UNKNOWN || header.bitCount != image.format.bitsPerPixel || header.width <= 0 ||
        header.height == 0)
        return;
    const bool locked = LockImageIfNeeded(image, IMAGE_LOCK_READ);
    if (image.bits) {
        const uint32_t width = std::min(uint32_t(header.width), image.width);
        // Widened before the sign change, since the lowest int32_t has no positive counterpart in
        // 32 bits.
        const uint32_t rows = header.height < 0 ? uint32_t(-int64_t(header.height)) : uint32_t(header.height);
        const uint32_t height = std::min(rows, image.height);
        CMemoryImage view;
        view.Wrap(width, height, PixelFormatFromId(formatId), image.bits);
        // Wrap is given no pitch, so the image's own is set afterwards; otherwise the rows of a
        // padded image would start in the wrong place.
        view.pitch = image.pitch;
        if (header.height > 0) {
            // Bottom-up rows: the first row in memory is the bottom one.
            view.bits = image.Row(height - 1);
            // The negative pitch steps up from the row chosen above: with height 3 the view's rows
            // are the image's rows 2, 1, 0.
            view.pitch = -image.pitch;
        }
        // Presents the colour table as a 256 x 1 image whose format matches its 0x00RRGGBB
        // entries. The cast drops const for the constructor, but the palette is handed on as a
        // const image.
        CMemoryImage palette(256, 1, PixelFormatFromId(PF_X8R8G8B8),
                             const_cast<uint32_t*>(static_cast<const uint32_t*>(info.colours)));
        PresentImage(window, view, formatId == PF_PALETTE8 ? &palette : nullptr);
    }
    // The view points into the image's bits, so the lock is held until presenting is done.
    UnlockLockedImage(image, locked);
}

} // namespace Zarngen
