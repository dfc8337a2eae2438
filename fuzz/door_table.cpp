// Fuzzes the saved door table: the first byte is the count, the records
// follow. An accepted image must write back to the same bytes and its poses
// must apply to a small level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/matrix3.h"
#include "game/combat/doors.h"
#include "game/data/level_scene.h"

namespace {

void BuildLevel() {
    Zarngen::CMatrix3 identity;
    identity.SetIdentity();
    const char* names[] = {"AA_ENC_BB", "AA_POR_BB", "CC_PCL_DD", "EE_PSR_FF"};
    for (const char* name : names) {
        Brask::LevelRenderRoot.Append(Zarngen::MeshPart(nullptr, Brask::LevelRenderRoot, name, identity,
                                                        {0, 0, 0}, 1.0f, Brask::TAG_COL));
        Brask::LevelCollisionRoot.Append(Brask::CollisionPart(nullptr, Brask::LevelCollisionRoot, name,
                                                              Zarngen::CQuaternion{}, {0, 0, 0}, 1.0f));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool built = (BuildLevel(), true);
    (void)built;
    if (size < 1) return 0;
    const int count = data[0] % (Brask::MAX_DOORS + 2);
    std::string error;
    Brask::TabObjAction.count = 0;
    if (!Brask::ReadDoorTableImage(data + 1, size - 1, count, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        std::uint8_t again[Brask::DOOR_RECORD_SIZE];
        Brask::WriteDoorRecord(Brask::TabObjAction.doors[i], again);
        if (std::memcmp(again, data + 1 + static_cast<std::size_t>(i) * Brask::DOOR_RECORD_SIZE,
                        Brask::DOOR_RECORD_SIZE) != 0)
            std::abort();
    }
    Brask::ApplyDoorPoses();
    return 0;
}
