// Helpers shared by the rasterizer's source files: pixel packing, depth
// conversion and row addressing.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/display/rasterizer.h"

namespace platform::raster {

// Depth is interpolated as a fixed-point integer with 2^DEPTH_FRACTION units
// per 1.0 of z, then clamped to [0, 1] and cut to the buffer's width.
constexpr int DEPTH_FRACTION = 40;
constexpr int64_t DEPTH_ONE = int64_t{1} << DEPTH_FRACTION;

inline uint32_t DepthFromFixed(int64_t d, DepthFormat format) {
    if (d < 0) d = 0;
    if (format == DepthFormat::D16) {
        const int64_t v = d >> (DEPTH_FRACTION - 16);
        return static_cast<uint32_t>(v > 0xFFFF ? 0xFFFF : v);
    }
    const int64_t v = d >> (DEPTH_FRACTION - 32);
    return static_cast<uint32_t>(v > 0xFFFFFFFFll ? 0xFFFFFFFFll : v);
}

// z as the fixed-point depth, clamped to a range that keeps sums in 64 bits;
// NaN reads as far.
inline int64_t FixedFromZ(double z) {
    if (!(z >= -16.0)) z = std::isnan(z) ? 1.0 : -16.0;
    if (z > 17.0) z = 17.0;
    return static_cast<int64_t>(std::llround(z * static_cast<double>(DEPTH_ONE)));
}

inline uint32_t DepthFromZ(float z, DepthFormat format) {
    return DepthFromFixed(FixedFromZ(z), format);
}

// 0xAARRGGBB to the target's 16-bit format, channels cut to their width.
inline uint16_t PackColour(uint32_t argb, ColourFormat format) {
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (format == ColourFormat::R5G6B5)
        return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

inline uint32_t Widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline uint32_t Widen6(uint32_t v) {
    return (v << 2) | (v >> 4);
}

// A 16-bit pixel back to 0x00RRGGBB (the target has no alpha).
inline uint32_t UnpackColour(uint16_t p, ColourFormat format) {
    if (format == ColourFormat::R5G6B5)
        return (Widen5(p >> 11) << 16) | (Widen6((p >> 5) & 0x3F) << 8) | Widen5(p & 0x1F);
    return (Widen5((p >> 10) & 0x1F) << 16) | (Widen5((p >> 5) & 0x1F) << 8) | Widen5(p & 0x1F);
}

inline uint16_t* ColourRow(const RasterTarget& t, int y) {
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(t.colour) +
                                       static_cast<ptrdiff_t>(y) * t.colourPitch);
}
inline uint16_t* DepthRow16(const RasterTarget& t, int y) {
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(t.depth) +
                                       static_cast<ptrdiff_t>(y) * t.depthPitch);
}
inline uint32_t* DepthRow32(const RasterTarget& t, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(t.depth) +
                                       static_cast<ptrdiff_t>(y) * t.depthPitch);
}

// round(t / 255) for t in [0, 255 * 255].
inline uint32_t Div255(uint32_t t) {
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// round(a * b / 255) for 8-bit a and b.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
    return Div255(a * b);
}

} // namespace platform::raster
