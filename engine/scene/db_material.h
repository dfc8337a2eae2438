// DbMaterial: one named material of a .db file, with its versioned file form.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/binary_writer.h"

namespace Zarngen {

// Bits of DbMaterial::flags; other bits are kept as stored.
enum DbMaterialFlags : std::uint32_t {
    DBMAT_OPACITY = 0x1,
    DBMAT_ADDITIVE = 0x2,
    DBMAT_SUBSTRACTIVE = 0x4,
    DBMAT_TILE = 0x8,
    DBMAT_CLAMP = 0x10,
    DBMAT_MIRROR = 0x20,
    DBMAT_MIPMAP = 0x40000,
};

struct DbMaterial {
    std::string names[7];                    // 0 the material's own name, 2 the texture name
    std::uint32_t colours[4] = {0, 0, 0, 0}; // packed 0xAARRGGBB
    float valueA = 0.0f;
    float transparency = 0.0f; // 0 opaque to 1 clear
    std::uint32_t flags = 0;   // DbMaterialFlags
    float valueB = 0.0f;
};

// Reads one record of any version; value B becomes 1.0 below version 4.
void ReadDbMaterial(std::istream& in, DbMaterial& material);
void WriteDbMaterial(std::ostream& out, const DbMaterial& material);

} // namespace Zarngen
