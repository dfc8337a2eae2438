// Color32: a colour as one 32-bit word 0xAARRGGBB, and its four-float form.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/scene/float4.h"

namespace Zarngen {

struct Color32 {
    std::uint32_t argb = 0;

    // Transparent black.
    static void Clear(Color32& colour) { colour.argb = 0; }
    static void Copy(Color32& destination, const Color32& source) { destination.argb = source.argb; }

    // a << 24 | r << 16 | g << 8 | b, each component above 255 taken as 255.
    Color32& PackColor(unsigned r, unsigned g, unsigned b, unsigned a) {
        auto c = [](unsigned v) { return std::min(v, 255u); };
        argb = c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
        return *this;
    }
};

// 1/255 as the 32-bit float every unpacking multiplies by.
constexpr float UNPACK_SCALE = 0.003921569f;

// Each byte times 1/255; PackArgb (colour_pack.h) of the result gives back the same word.
inline Float4 UnpackArgb(std::uint32_t argb) {
    Float4 colour;
    colour.Set(static_cast<float>((argb >> 16) & 0xFF) * UNPACK_SCALE,
               static_cast<float>((argb >> 8) & 0xFF) * UNPACK_SCALE,
               static_cast<float>(argb & 0xFF) * UNPACK_SCALE, static_cast<float>(argb >> 24) * UNPACK_SCALE);
    return colour;
}

inline Float4 UnpackArgb(const Color32& colour) {
    return UnpackArgb(colour.argb);
}

} // namespace Zarngen
