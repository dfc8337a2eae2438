/*
 * Draws a square texture pixel by pixel and returns it as the bytes of a TGA file. For each pixel
 * DrawTexture takes one grain value from a seeded generator, lets Shade turn position and grain
 * into a brightness near 1, and scales the three colour channels by it into a 5-5-5 pixel. The
 * generator is local to the call, so nothing carries over between textures.
 */
#include "tools/show/procedural_texture.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/image/memory_image.h"
#include "engine/image/pixel_format.h"
#include "engine/image/tga.h"

namespace BraskShow {

namespace {

// A small generator of the show's own, so that textures never depend on the
// C library.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    // -1 to 1.
    float Next() {
        // Relies on 32-bit wraparound. The top 24 bits fit a float exactly and give values from -1
        // to just below 1.
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / 8388608.0f - 1.0f;
    }

  private:
    std::uint32_t m_state;
};

// A wave of period 1 between -1 and 1, made of straight lines (no libm).
float Wave(float t) {
    // Taking off the floor keeps negative t in step: 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
    const float f = t - std::floor(t);
    return 4.0f * std::fabs(f - 0.5f) - 1.0f;
}

// Brightness of the pattern at a pixel, about 1.
float Shade(TexturePattern pattern, std::uint32_t x, std::uint32_t y, std::uint32_t size, float grain) {
    const float fx = static_cast<float>(x) / static_cast<float>(size);
    const float fy = static_cast<float>(y) / static_cast<float>(size);
    switch (pattern) {
    case TexturePattern::Tiles: {
        const std::uint32_t cell = size / 4;
        const bool grout = x % cell == 0 || y % cell == 0;
        const bool dark = ((x / cell) + (y / cell)) % 2 == 1;
        return grout ? 0.45f : (dark ? 0.8f : 1.0f) + 0.05f * grain;
    }
    case TexturePattern::Bricks: {
        // At size 64 rows are 8 high and bricks 16 wide; odd rows shift by 8, putting their joints
        // at x = 8, 24, 40 and 56.
        const std::uint32_t rowHeight = size / 8;
        const std::uint32_t row = y / rowHeight;
        const std::uint32_t shift = (row % 2) * (size / 8);
        const bool mortar = y % rowHeight == 0 || (x + shift) % (size / 4) == 0;
        return mortar ? 0.55f : 0.9f + 0.1f * grain;
    }
    case TexturePattern::Panels: {
        const float edge = std::min({fx, 1.0f - fx, fy, 1.0f - fy});
        return (edge < 0.04f ? 0.6f : (edge < 0.08f ? 1.15f : 0.95f)) + 0.03f * grain;
    }
    case TexturePattern::Wood:
        return 0.85f + 0.12f * Wave(fx * 6.0f + 0.4f * Wave(fy)) + 0.04f * grain;
    case TexturePattern::Metal:
        return 0.9f + 0.15f * (1.0f - fy) + 0.08f * grain;
    case TexturePattern::Mirror:
        return 0.75f + 0.35f * (fx + fy) * 0.5f + 0.01f * grain;
    case TexturePattern::Plaster:
        return 0.95f + 0.06f * grain;
    case TexturePattern::LightPool: {
        const float dx = fx - 0.5f, dy = fy - 0.5f;
        const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy) * 2.0f);
        return 1.0f - 0.7f * d + 0.02f * grain;
    }
    }
    return 1.0f;
}

std::uint32_t Channel(std::uint32_t colour, int shift, float shade) {
    const float value = static_cast<float>((colour >> shift) & 0xFF) * shade;
    // The clamp keeps a shade above 1 from spilling into the next channel: 128 at 1.15 is 147, or
    // 18 in five bits.
    return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 255.0f)) >> 3;
}

} // namespace

std::vector<std::uint8_t> DrawTexture(const TextureSpec& texture) {
    // Below 8, size / 8 in Shade would be zero and the brick pattern would divide by it.
    if (texture.size < 8 || texture.size > 1024 || (texture.size & (texture.size - 1)) != 0)
        throw std::invalid_argument("texture " + texture.fileName +
                                    ": size must be a power of two from 8 to 1024");
    Zarngen::CMemoryImage image(texture.size, texture.size, Zarngen::PixelFormatFromId(Zarngen::PF_R5G5B5));
    Noise noise(texture.seed);
    for (std::uint32_t y = 0; y < texture.size; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(image.Row(y));
        for (std::uint32_t x = 0; x < texture.size; ++x) {
            // Noise is drawn for every pixel, even where grout ignores it, so the grain depends on
            // pixel order and seed alone.
            const float shade = Shade(texture.pattern, x, y, texture.size, noise.Next());
            row[x] = static_cast<std::uint16_t>(Channel(texture.colour, 16, shade) << 10 |
                                                Channel(texture.colour, 8, shade) << 5 |
                                                Channel(texture.colour, 0, shade));
        }
    }
    std::ostringstream out;
    if (!Zarngen::WriteTga(out, image))
        throw std::runtime_error("texture " + texture.fileName + ": cannot write");
    const std::string bytes = out.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace BraskShow
