// Color32: a colour as one 32-bit word 0xAARRGGBB.
#pragma once

#include <algorithm>
#include <cstdint>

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

} // namespace Zarngen
