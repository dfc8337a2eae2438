// Conversions between packed 0xAARRGGBB colour words and four-float colours.
#pragma once

#include <cstdint>

#include "engine/scene/color32.h"
#include "engine/scene/float4.h"

namespace Zarngen {

// 1/255 as the 32-bit float every unpacking multiplies by.
constexpr float UNPACK_SCALE = 0.003921569f;

// One float channel as a byte: times 255, truncated toward zero; anything above 255 in an unsigned
// comparison (so also a negative result) becomes 255. A value that is not a number gives 0.
inline uint32_t PackChannel(float value) {
    const float scaled = value * 255.0f;
    if (scaled != scaled) return 0;
    if (scaled <= -1.0f || scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFF;
}

// a << 24 | r << 16 | g << 8 | b from the four float channels.
inline uint32_t PackArgb(const Float4& colour) {
    return PackChannel(colour.a) << 24 | PackChannel(colour.r) << 16 | PackChannel(colour.g) << 8 |
           PackChannel(colour.b);
}

inline Color32 PackArgbColour(const Float4& colour) {
    Color32 packed;
    packed.argb = PackArgb(colour);
    return packed;
}

// Each byte times 1/255; packing the result gives back the same word.
inline Float4 UnpackArgb(uint32_t argb) {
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
