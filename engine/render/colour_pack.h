// Packing four-float colours into 0xAARRGGBB colour words; UnpackArgb, the way back, is in color32.h.
#pragma once

#include <cstdint>

#include "engine/scene/color32.h"
#include "engine/scene/float4.h"

namespace Zarngen {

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

} // namespace Zarngen
