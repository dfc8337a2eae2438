// DbNode: one node of a .db scene hierarchy, with its versioned file form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
#include "engine/scene/binary_writer.h"

namespace Zarngen {

struct DbNode {
    std::string name;
    std::string meshName;   // key of the mesh placed at this node
    std::string parentName; // empty at the top of the hierarchy
    std::string kindName;   // "skeleton" for a model's skeleton
    CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    CVector3 position{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    std::uint32_t flags = 0; // 1 also marks the skeleton node
    std::vector<std::uint32_t> listE;
    std::vector<DbPair> listF;
    std::vector<std::string> listG;
    std::vector<std::uint16_t> listH;
};

// Reads one record of any version; flags become 0 below version 7.
void ReadDbNode(std::istream& in, DbNode& node);
void WriteDbNode(std::ostream& out, const DbNode& node);

} // namespace Zarngen
