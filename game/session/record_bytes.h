// Little-endian 32-bit words of the records the game saves byte for byte.
#pragma once

#include <bit>
#include <cstdint>

namespace Brask {

// Converts 32-bit integers and floats to and from four bytes, lowest byte first. Shifts do the
// work, so the layout doesn't depend on the host's byte order, and the float pair passes its bit
// pattern through the integer pair.
inline void PutLe32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint32_t GetLe32(const std::uint8_t* in) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}
inline void PutLeFloat(std::uint8_t* out, float v) {
    PutLe32(out, std::bit_cast<std::uint32_t>(v));
}
inline float GetLeFloat(const std::uint8_t* in) {
    return std::bit_cast<float>(GetLe32(in));
}

} // namespace Brask
