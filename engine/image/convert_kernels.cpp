// Pixel conversion kernels, specialised by source and destination pixel size.
#include "engine/image/convert_kernels.h"

#include <algorithm>

#include "engine/image/pixel_access.h"

namespace Zarngen {

namespace {

// One channel moved from the source mask to the destination mask: ((p & mask) >> right) << left,
// then ANDed with the destination mask. Shifts are fixed once per call.
struct Channel {
    uint32_t mask;
    // At most one of right and left is non-zero, because a channel moves in a single direction.
    uint32_t right;
    uint32_t left;
    uint32_t out;
};

// The shift is the distance between the bits just above each channel's top bit. For a source mask
// of 0xF800 that is 16 and for a destination mask of 0xFF0000 it is 24, so shift is -8 and the
// channel moves left by 8. Low destination bits the source can't supply stay 0, so full 5-bit red
// becomes 0xF8, not 0xFF.
Channel MakeChannel(uint32_t sourceMask, uint32_t destinationMask) {
    int32_t shift = int32_t(MaskShift(sourceMask) + MaskBitCount(sourceMask)) -
                    int32_t(MaskShift(destinationMask) + MaskBitCount(destinationMask));
    Channel c{sourceMask, 0, 0, destinationMask};
    // Shifting a 32-bit value by 32 or more is undefined, so such a channel gets an empty mask and
    // contributes 0.
    if (shift >= 32 || shift <= -32)
        c.mask = 0;
    else if (shift > 0)
        c.right = uint32_t(shift);
    else
        c.left = uint32_t(-shift);
    return c;
}

// The first AND keeps neighbouring channels out of the shift, and the last drops source bits that
// fall below the destination channel. For green from 0xFF00 to 0x07E0, 0xFF00 >> 5 is 0x07F8 and
// the final AND leaves 0x07E0.
inline uint32_t Move(const Channel& c, uint32_t p) {
    return (((p & c.mask) >> c.right) << c.left) & c.out;
}

struct Channels {
    Channel r, g, b, a;
    // Masks are paired by colour and not by position, so formats that order their channels
    // differently convert without extra work.
    Channels(const CPixelFormat& s, const CPixelFormat& d)
        : r(MakeChannel(s.maskR, d.maskR)), g(MakeChannel(s.maskG, d.maskG)),
          b(MakeChannel(s.maskB, d.maskB)), a(MakeChannel(s.maskA, d.maskA)) {}
    // Alpha is left out here so that each caller can convert it, force it or drop it.
    uint32_t Rgb(uint32_t p) const { return Move(r, p) | Move(g, p) | Move(b, p); }
};

// Passed as a template argument, so the choice is made at compile time and the pixel loop carries
// no test for it.
enum class Loop { WithAlpha, Plain, Keyed };

// Neither image is locked here; null bits on either side end the call with nothing written.
// alphaOr is already in destination format and is ORed into pixels by the Plain and Keyed loops
// only.
template <int S, int D, Loop L>
void RunRgb(CImage& dst, const CImage& src, const Channels& ch, uint32_t alphaOr, uint32_t key) {
    const uint32_t w = std::min(src.width, dst.width);
    const uint32_t h = std::min(src.height, dst.height);
    if (!src.bits || !dst.bits) return;
    // Pitch counts pixels, so it is scaled by the pixel size to give bytes. It can differ from the
    // width, which is why each row start is computed from y instead of running on from the
    // previous row.
    const std::ptrdiff_t srcStep = std::ptrdiff_t(src.pitch) * S;
    const std::ptrdiff_t dstStep = std::ptrdiff_t(dst.pitch) * D;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src.bits + std::ptrdiff_t(y) * srcStep;
        uint8_t* d = dst.bits + std::ptrdiff_t(y) * dstStep;
        for (uint32_t x = 0; x < w; ++x, s += S, d += D) {
            const uint32_t p = LoadPixel<S>(s);
            uint32_t out;
            if constexpr (L == Loop::WithAlpha) {
                out = ch.Rgb(p) | Move(ch.a, p);
            } else if constexpr (L == Loop::Keyed) {
                // The key is compared with the whole loaded source pixel before conversion, so it
                // must be given in the source format. The conditional binds loosest: alphaOr is
                // applied only to pixels that differ from the key.
                out = p == key ? 0 : ch.Rgb(p) | alphaOr;
            } else {
                out = ch.Rgb(p) | alphaOr;
            }
            StorePixel<D>(d, out);
        }
    }
}

// Picks the loop from the alpha flags first, so the key matters only for a source without alpha.
// With a 565 source, a 0xFF000000 destination alpha mask and a key, pixel 0xF800 becomes
// 0xFFF80000, or 0 if the key is 0xF800.
template <int S, int D> void ConvertRgb(CImage& dst, const CImage& src, bool keyed, uint32_t key) {
    const Channels ch(src.format, dst.format);
    const bool sourceAlpha = src.format.Has(PIXEL_ALPHA);
    if (sourceAlpha && dst.format.Has(PIXEL_ALPHA))
        RunRgb<S, D, Loop::WithAlpha>(dst, src, ch, 0, 0);
    else if (sourceAlpha)
        RunRgb<S, D, Loop::Plain>(dst, src, ch, 0, 0);
    else if (keyed)
        RunRgb<S, D, Loop::Keyed>(dst, src, ch, dst.format.maskA, key);
    else
        RunRgb<S, D, Loop::Plain>(dst, src, ch, dst.format.maskA, 0);
}

// The 256 possible outputs are fixed before the pixel loop: the entry unchanged when the
// palette is in the destination's format and no key is asked for; else the converted entry,
// opaque, and 0 for an index equal to the key when one is asked for.
template <int P, int D>
void ConvertPalette(CImage& dst, const CImage& src, const CImage& palette, bool keyed, uint32_t key) {
    const uint32_t w = std::min(src.width, dst.width);
    const uint32_t h = std::min(src.height, dst.height);
    if (!src.bits || !dst.bits) return;
    const Channels ch(palette.format, dst.format);
    // A palette without bits counts as having no entries, which turns the whole table, and so
    // every output pixel, to 0.
    const uint64_t entries = palette.bits ? uint64_t(palette.width) * palette.height : 0;
    const bool unchanged = palette.format.Equals(dst.format) && !keyed;
    // In this case the colour is stored with its alpha bits at 0 and the key isn't compared. It
    // can't coincide with unchanged, which requires that no key is asked for.
    const bool noAlpha = src.format.Has(PIXEL_ALPHA) && keyed;
    // A one-byte index can't exceed 255, so the pixel loop can look up any source byte without a
    // range check.
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        if (i >= entries) {
            table[i] = 0;
            continue;
        }
        // Entries are read as one continuous run; the palette's pitch plays no part.
        const uint32_t e = LoadPixel<P>(palette.bits + std::ptrdiff_t(i) * P);
        if (unchanged)
            table[i] = e;
        else if (noAlpha)
            table[i] = ch.Rgb(e);
        else
            table[i] = keyed && i == key ? 0 : ch.Rgb(e) | dst.format.maskA;
    }
    // Indices are one byte each, so the pitch in pixels is already the step in bytes.
    const std::ptrdiff_t srcStep = std::ptrdiff_t(src.pitch);
    const std::ptrdiff_t dstStep = std::ptrdiff_t(dst.pitch) * D;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src.bits + std::ptrdiff_t(y) * srcStep;
        uint8_t* d = dst.bits + std::ptrdiff_t(y) * dstStep;
        for (uint32_t x = 0; x < w; ++x, d += D)
            StorePixel<D>(d, table[s[x]]);
    }
}

// Gives the row or column used by the kernel tables below, so the order here and the order there
// must change together.
int SizeIndex(uint32_t bits) {
    switch (bits) {
    case 8:
        return 0;
    case 16:
        return 1;
    case 24:
        return 2;
    case 32:
        return 3;
    default:
        return -1;
    }
}

} // namespace

// Wraps the file-local template in an ordinary function with the name declared in the header. The
// macro takes bits and the template takes bytes, so 24 becomes 3.
#define ZARNGEN_RGB_KERNEL(S, D)                                                                             \
    void ConvertRgb##S##To##D(CImage& dst, const CImage& src, bool keyed, uint32_t key) {                    \
        ConvertRgb<S / 8, D / 8>(dst, src, keyed, key);                                                      \
    }
#define ZARNGEN_PALETTE_KERNEL(P, D)                                                                         \
    void ConvertPalette##P##To##D(CImage& dst, const CImage& src, const CImage& palette, bool keyed,         \
                                  uint32_t key) {                                                            \
        ConvertPalette<P / 8, D / 8>(dst, src, palette, keyed, key);                                         \
    }

ZARNGEN_RGB_KERNEL(8, 8)
ZARNGEN_RGB_KERNEL(8, 16)
ZARNGEN_RGB_KERNEL(8, 24)
ZARNGEN_RGB_KERNEL(8, 32)
ZARNGEN_RGB_KERNEL(16, 8)
ZARNGEN_RGB_KERNEL(16, 16)
ZARNGEN_RGB_KERNEL(16, 24)
ZARNGEN_RGB_KERNEL(16, 32)
ZARNGEN_RGB_KERNEL(24, 8)
ZARNGEN_RGB_KERNEL(24, 16)
ZARNGEN_RGB_KERNEL(24, 24)
ZARNGEN_RGB_KERNEL(24, 32)
ZARNGEN_RGB_KERNEL(32, 8)
ZARNGEN_RGB_KERNEL(32, 16)
ZARNGEN_RGB_KERNEL(32, 24)
ZARNGEN_RGB_KERNEL(32, 32)
ZARNGEN_PALETTE_KERNEL(16, 8)
ZARNGEN_PALETTE_KERNEL(16, 16)
ZARNGEN_PALETTE_KERNEL(16, 24)
ZARNGEN_PALETTE_KERNEL(16, 32)
ZARNGEN_PALETTE_KERNEL(24, 8)
ZARNGEN_PALETTE_KERNEL(24, 16)
ZARNGEN_PALETTE_KERNEL(24, 24)
ZARNGEN_PALETTE_KERNEL(24, 32)
ZARNGEN_PALETTE_KERNEL(32, 8)
ZARNGEN_PALETTE_KERNEL(32, 16)
ZARNGEN_PALETTE_KERNEL(32, 24)
ZARNGEN_PALETTE_KERNEL(32, 32)

#undef ZARNGEN_RGB_KERNEL
#undef ZARNGEN_PALETTE_KERNEL

RgbKernel FindRgbKernel(uint32_t sourceBits, uint32_t destinationBits) {
    // Rows are source sizes and columns destination sizes, both in SizeIndex order.
    static const RgbKernel kernels[4][4] = {
        {ConvertRgb8To8, ConvertRgb8To16, ConvertRgb8To24, ConvertRgb8To32},
        {ConvertRgb16To8, ConvertRgb16To16, ConvertRgb16To24, ConvertRgb16To32},
        {ConvertRgb24To8, ConvertRgb24To16, ConvertRgb24To24, ConvertRgb24To32},
        {ConvertRgb32To8, ConvertRgb32To16, ConvertRgb32To24, ConvertRgb32To32},
    };
    int s = SizeIndex(sourceBits), d = SizeIndex(destinationBits);
    return s < 0 || d < 0 ? nullptr : kernels[s][d];
}

PaletteKernel FindPaletteKernel(uint32_t paletteBits, uint32_t destinationBits) {
    // There is no row for 8-bit entries, so the row is SizeIndex - 1: 24-bit entries have index 2
    // and use row 1. The p < 1 test below rejects both 8 bits and unknown sizes.
    static const PaletteKernel kernels[3][4] = {
        {ConvertPalette16To8, ConvertPalette16To16, ConvertPalette16To24, ConvertPalette16To32},
        {ConvertPalette24To8, ConvertPalette24To16, ConvertPalette24To24, ConvertPalette24To32},
        {ConvertPalette32To8, ConvertPalette32To16, ConvertPalette32To24, ConvertPalette32To32},
    };
    int p = SizeIndex(paletteBits), d = SizeIndex(destinationBits);
    return p < 1 || d < 0 ? nullptr : kernels[p - 1][d];
}

} // namespace Zarngen
