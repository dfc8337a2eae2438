// Square-root mantissa tables.
#include "engine/core/sqrt_tables.h"

#include <cmath>

namespace Zarngen {

uint16_t SqrtTable[SQRT_TABLE_SIZE];
uint16_t InvSqrtTable[SQRT_TABLE_SIZE];

namespace {

bool tablesBuilt = false;

uint16_t MantissaBits(float value) {
    return static_cast<uint16_t>((std::bit_cast<uint32_t>(value) >> 7) & 0xFFFFu);
}

} // namespace

void BuildSqrtTables() {
    for (uint32_t i = 0; i < SQRT_TABLE_SIZE; ++i) {
        const uint32_t exponent = i < 2048 ? 128u : 127u;
        const uint32_t mantissa = (i & 2047u) << 12;
        const float base = std::bit_cast<float>((exponent << 23) | mantissa);
        const float root = std::sqrt(base);
        SqrtTable[i] = MantissaBits(root);
        InvSqrtTable[i] = MantissaBits(1.0f / root);
    }
    // The reader gives every reciprocal root the exponent of a value in [0.5, 1); only the base 1.0
    // has its reciprocal root outside that range, which would halve the result for arguments whose
    // index is 2048 (1.0, 4.0, ...). That entry holds the mantissa of the largest float below 1.
    InvSqrtTable[2048] = 0xFFFFu;
    tablesBuilt = true;
}

void InitSqrtTables() {
    if (!tablesBuilt) BuildSqrtTables();
}

} // namespace Zarngen
