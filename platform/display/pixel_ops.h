// Pixel layouts of the display layer: sizes, single pixels and rows moved
// between two mask layouts.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/display/display_types.h"

namespace platform::pixels {

// Bytes of one pixel (1 to 4), or 0 for a layout the layer cannot address
// by pixel (compressed, below 8 bits, no size).
std::uint32_t BytesPerPixel(const PixelFormatDesc& format);
// True for the block-compressed layouts ("DXT1" to "DXT5").
bool IsCompressed(const PixelFormatDesc& format);
// Bytes of a compressed surface (4 x 4 blocks of 8 or 16 bytes).
std::uint32_t CompressedSize(const PixelFormatDesc& format, std::uint32_t width, std::uint32_t height);
// True when colour channels can be read from the layout.
bool HasColorChannels(const PixelFormatDesc& format);
// The same layout: flags, fourCC, bit count and masks equal.
bool SameLayout(const PixelFormatDesc& a, const PixelFormatDesc& b);

inline std::uint32_t ReadPixel(const std::uint8_t* p, std::uint32_t bytes) {
    switch (bytes) {
    case 1:
        return p[0];
    case 2:
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    case 3:
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    default: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

inline void WritePixel(std::uint8_t* p, std::uint32_t bytes, std::uint32_t v) {
    switch (bytes) {
    case 1:
        p[0] = std::uint8_t(v);
        break;
    case 2:
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        break;
    case 3:
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
        break;
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

// One channel of a layout: where it sits and how wide it is.
struct Channel {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t bits = 0;
};
Channel MakeChannel(std::uint32_t mask);

// Unpacks pixels of one layout to 0xAARRGGBB and packs them back.
class Codec {
  public:
    explicit Codec(const PixelFormatDesc& format);
    // Channels widen by repeating their top bits; no alpha reads as 0xFF.
    std::uint32_t ToArgb(std::uint32_t pixel) const;
    // Channels narrow by dropping low bits.
    std::uint32_t FromArgb(std::uint32_t argb) const;

  private:
    static std::uint32_t Widen(std::uint32_t v, std::uint32_t bits);
    Channel r_, g_, b_, a_;
    bool luminance_ = false;
};

} // namespace platform::pixels
