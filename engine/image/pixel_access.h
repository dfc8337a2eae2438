// Loads and stores of one pixel of N bytes (1 to 4), little-endian, at any alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace Zarngen {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

template <int N> inline uint32_t LoadPixel(const uint8_t* p) {
    if constexpr (N == 1) {
        return p[0];
    } else if constexpr (N == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (N == 3) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// Stores the low N bytes of the value.
template <int N> inline void StorePixel(uint8_t* p, uint32_t v) {
    if constexpr (N == 1) {
        p[0] = uint8_t(v);
    } else if constexpr (N == 2) {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (N == 3) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

} // namespace Zarngen
