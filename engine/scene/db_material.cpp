/*
 * Reads and writes one material behind a version word. The seven names and four colours carry no
 * count in the file, so the array sizes in DbMaterial are part of the format.
 */
#include "engine/scene/db_material.h"

namespace Zarngen {

void ReadDbMaterial(std::istream& in, DbMaterial& material) {
    std::uint32_t r = 0;
    ReadValue(in, r);
    if (r >= 1) {
        for (std::string& name : material.names)
            ReadDbString(in, name);
        for (std::uint32_t& colour : material.colours)
            ReadValue(in, colour);
        ReadValue(in, material.valueA);
        ReadValue(in, material.transparency);
        ReadValue(in, material.flags);
    }
    // Versions 1 to 3 end at flags. The 1.0 replaces whatever valueB held, even for version 0,
    // which leaves the other members alone.
    if (r >= 4)
        ReadValue(in, material.valueB);
    else
        material.valueB = 1.0f;
}

void WriteDbMaterial(std::ostream& out, const DbMaterial& material) {
    WriteValue(out, std::uint32_t{11});
    for (const std::string& name : material.names)
        WriteDbString(out, name);
    for (std::uint32_t colour : material.colours)
        WriteValue(out, colour);
    WriteValue(out, material.valueA);
    WriteValue(out, material.transparency);
    WriteValue(out, material.flags);
    WriteValue(out, material.valueB);
}

} // namespace Zarngen
