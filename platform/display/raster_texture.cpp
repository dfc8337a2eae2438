// Texture decoding into the rasterizer's 32-bit texel cache.
#include <algorithm>
#include <cstring>

#include "platform/display/raster_internal.h"
#include "platform/display/rasterizer.h"

namespace platform {

namespace {

// Reads the low byte first, one byte at a time, so p may be unaligned and the host byte order does
// not matter: bytes 0x34, 0x12 give 0x1234.
uint32_t Read16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}

uint32_t DecodeOne(const uint8_t* p, TexelFormat format) {
    using raster::Widen5;
    using raster::Widen6;
    switch (format) {
    case TexelFormat::R5G6B5: {
        const uint32_t v = Read16(p);
        // Red needs no mask because v has only 16 bits. Pure red 0xF800 gives 31, which widens to
        // 255, so the result is 0xFFFF0000.
        return 0xFF000000u | (Widen5(v >> 11) << 16) | (Widen6((v >> 5) & 0x3F) << 8) | Widen5(v & 0x1F);
    }
    case TexelFormat::R5G5B5:
    case TexelFormat::A1R5G5B5: {
        const uint32_t v = Read16(p);
        // Both formats share the colour layout and differ only in the top bit, which counts as
        // alpha for A1R5G5B5 alone.
        const uint32_t a = (format == TexelFormat::R5G5B5 || (v & 0x8000)) ? 0xFFu : 0u;
        return (a << 24) | (Widen5((v >> 10) & 0x1F) << 16) | (Widen5((v >> 5) & 0x1F) << 8) |
               Widen5(v & 0x1F);
    }
    case TexelFormat::A4R4G4B4: {
        const uint32_t v = Read16(p);
        // Multiplying by 0x11 repeats the four bits, so 0xF becomes 0xFF and 0x8421 becomes
        // 0x88442211.
        return (((v >> 12) & 0xF) * 0x11u) << 24 | (((v >> 8) & 0xF) * 0x11u) << 16 |
               (((v >> 4) & 0xF) * 0x11u) << 8 | ((v & 0xF) * 0x11u);
    }
    case TexelFormat::A8R8G8B8:
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    // Reached only by a value outside the enum, which reads as opaque white.
    return 0xFFFFFFFFu;
}

int TexelBytes(TexelFormat format) {
    return format == TexelFormat::A8R8G8B8 ? 4 : 2;
}

} // namespace

void DecodeTexels(const void* pixels, int pitch, TexelFormat format, int width, int height, uint32_t* dst,
                  int dstPitch) {
    if (pixels == nullptr || dst == nullptr || width <= 0 || height <= 0) return;
    const int bytes = TexelBytes(format);
    for (int y = 0; y < height; ++y) {
        // The source steps in bytes and the destination in 32-bit words, so the two pitches are
        // not interchangeable.
        const uint8_t* src = static_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
        uint32_t* out = dst + static_cast<ptrdiff_t>(y) * dstPitch;
        for (int x = 0; x < width; ++x)
            out[x] = DecodeOne(src + x * bytes, format);
    }
}

void RasterTexture::Decode(const void* pixels, int pitch, TexelFormat format, int w, int h) {
    // Bad input empties the cache and zeroes the size together, keeping texels.size() equal to
    // width * height.
    if (pixels == nullptr || w <= 0 || h <= 0) {
        width = height = 0;
        texels.clear();
        return;
    }
    width = w;
    height = h;
    texels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    DecodeTexels(pixels, pitch, format, w, h, texels.data(), w);
}

void RasterTexture::DecodeRect(const void* pixels, int pitch, TexelFormat format, int x0, int y0, int x1,
                               int y1) {
    // A partial refresh needs a cache that matches the stated size, or the writes below could run
    // past its end.
    if (pixels == nullptr || texels.size() != static_cast<size_t>(width) * height) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x0 >= x1 || y0 >= y1) return;
    // Source and cache must start at the same texel. For x0 = 2, y0 = 3 in an 8-wide 16-bit
    // texture with pitch 16, that is byte 52 here and word 26 in the cache.
    const uint8_t* first =
        static_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(y0) * pitch + x0 * TexelBytes(format);
    DecodeTexels(first, pitch, format, x1 - x0, y1 - y0,
                 texels.data() + static_cast<ptrdiff_t>(y0) * width + x0, width);
}

} // namespace platform
