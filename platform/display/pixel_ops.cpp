// Pixel layouts of the display layer.
#include "platform/display/pixel_ops.h"

namespace platform::pixels {

namespace {
// The first character goes in the lowest byte, so "DXT1" becomes 0x31545844. The casts through
// uint8_t keep a negative char from setting the bits above its own byte.
constexpr std::uint32_t FourCCCode(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
} // namespace

bool IsCompressed(const PixelFormatDesc& f) {
    if (!(f.flags & pf::FourCC)) return false;
    for (char n = '1'; n <= '5'; ++n)
        if (f.fourCC == FourCCCode('D', 'X', 'T', n)) return true;
    return false;
}

std::uint32_t CompressedSize(const PixelFormatDesc& f, std::uint32_t width, std::uint32_t height) {
    // Every code other than DXT1 counts as 16 bytes a block, so the result means something only
    // for formats that pass IsCompressed.
    const std::uint32_t block = f.fourCC == FourCCCode('D', 'X', 'T', '1') ? 8 : 16;
    // Partial blocks count whole: 5 x 4 pixels of DXT1 take 2 * 1 * 8 = 16 bytes.
    return ((width + 3) / 4) * ((height + 3) / 4) * block;
}

std::uint32_t BytesPerPixel(const PixelFormatDesc& f) {
    if (f.flags & pf::FourCC) return 0;
    if (f.flags & (pf::PaletteIndexed1 | pf::PaletteIndexed2 | pf::PaletteIndexed4)) return 0;
    switch (f.bitCount) {
    case 8:
        return 1;
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

bool HasColorChannels(const PixelFormatDesc& f) {
    // An 8-bit palette index has a byte size but holds no colour, so it is turned away here.
    if (f.flags & (pf::FourCC | pf::AnyPaletteIndexed | pf::ZBuffer | pf::StencilBuffer)) return false;
    return (f.flags & (pf::Rgb | pf::Luminance)) != 0 && BytesPerPixel(f) != 0;
}

bool SameLayout(const PixelFormatDesc& a, const PixelFormatDesc& b) {
    return a.flags == b.flags && a.fourCC == b.fourCC && a.bitCount == b.bitCount && a.redMask == b.redMask &&
           a.greenMask == b.greenMask && a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

Channel MakeChannel(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    // Without this return the search below would never find a set bit.
    if (!mask) return c;
    while (!((mask >> c.shift) & 1))
        ++c.shift;
    // 0x07E0 gives shift 5 and bits 6. Only the lowest run of set bits counts, and the bound of 32
    // stops a mask that reaches the top bit.
    while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1))
        ++c.bits;
    return c;
}

Codec::Codec(const PixelFormatDesc& f) {
    if (f.flags & pf::Luminance) {
        luminance_ = true;
        // All three channels read the red mask, so ToArgb yields grey.
        r_ = g_ = b_ = MakeChannel(f.redMask);
    } else {
        r_ = MakeChannel(f.redMask);
        g_ = MakeChannel(f.greenMask);
        b_ = MakeChannel(f.blueMask);
    }
    if (f.flags & (pf::AlphaPixels | pf::Alpha)) a_ = MakeChannel(f.alphaMask);
}

// Needs bits > 0, or the loop would not advance; ToArgb checks that first. Five bits 10101 become
// 10101000, then 10101101 (0xAD), so full scale widens to 0xFF.
std::uint32_t Codec::Widen(std::uint32_t v, std::uint32_t bits) {
    if (bits >= 8) return v >> (bits - 8);
    std::uint32_t out = v << (8 - bits);
    for (std::uint32_t s = bits; s < 8; s += bits)
        out |= out >> s;
    return out & 0xFF;
}

std::uint32_t Codec::ToArgb(std::uint32_t p) const {
    auto get = [p](const Channel& c) { return c.bits ? Widen((p & c.mask) >> c.shift, c.bits) : 0u; };
    const std::uint32_t a = a_.bits ? get(a_) : 0xFF;
    return a << 24 | get(r_) << 16 | get(g_) << 8 | get(b_);
}

std::uint32_t Codec::FromArgb(std::uint32_t argb) const {
    auto put = [](const Channel& c, std::uint32_t v8) -> std::uint32_t {
        if (!c.bits) return 0;
        const std::uint32_t v = c.bits >= 8 ? v8 << (c.bits - 8) : v8 >> (8 - c.bits);
        return (v << c.shift) & c.mask;
    };
    if (luminance_) {
        const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        // The weights add up to 256, so white stays 255. One put is enough, as the three channels
        // share a mask.
        return put(r_, (r * 77 + g * 150 + b * 29) >> 8) | put(a_, argb >> 24);
    }
    return put(r_, (argb >> 16) & 0xFF) | put(g_, (argb >> 8) & 0xFF) | put(b_, argb & 0xFF) |
           put(a_, argb >> 24);
}

} // namespace platform::pixels
