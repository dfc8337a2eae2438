// The two 4096-entry mantissa tables of the fast square root and reciprocal square root, and their
// readers. Built once by InitSqrtTables; read-only afterwards.
#pragma once

#include <bit>
#include <cstdint>

namespace Zarngen {

constexpr int SQRT_TABLE_SIZE = 4096;

// Entry i holds the top 16 mantissa bits of the root (or reciprocal root) of the base value of index
// i: 2 (1 + m / 2048) for i = m below 2048, 1 + m / 2048 for i = 2048 + m.
extern uint16_t SqrtTable[SQRT_TABLE_SIZE];
extern uint16_t InvSqrtTable[SQRT_TABLE_SIZE];

// Fills both tables. Always rebuilds; start-up code calls InitSqrtTables instead.
void BuildSqrtTables();
// Builds the tables on the first call; later calls do nothing.
void InitSqrtTables();

// Table index of a float: its lowest exponent bit followed by its top 11 mantissa bits.
inline uint32_t SqrtTableIndex(uint32_t bits) {
    return (bits >> 12) & 4095u;
}

// Square root of a positive float from the table; 0 for 0.
inline float FastSqrt(float x) {
    if (x == 0.0f) return 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t exponent = ((bits + 0x3F800000u) >> 1) & 0x7F800000u;
    return std::bit_cast<float>(exponent | (static_cast<uint32_t>(SqrtTable[SqrtTableIndex(bits)]) << 7));
}

// Reciprocal square root of a positive float from the table; 0 for 0.
inline float InverseSqrt(float x) {
    if (x == 0.0f) return 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t exponent = (0x5F000000u - ((bits >> 23) << 22)) & 0xFF800000u;
    return std::bit_cast<float>(exponent | (static_cast<uint32_t>(InvSqrtTable[SqrtTableIndex(bits)]) << 7));
}

} // namespace Zarngen
