// Little-endian 16- and 32-bit words in byte buffers.
#pragma once

#include <cstdint>

namespace Zarngen {

// Works byte by byte, so p may be unaligned and the host's byte order does not matter; bytes 34 12
// give 0x1234.
inline std::uint16_t LoadLe16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    // Widening before the shift keeps a top byte of 0x80 or more out of int's sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

} // namespace Zarngen
