// Fuzz target: .db scene files through CSceneDb::Load, then every mesh built as a render mesh with the
// loaders' build flags, the node hierarchy turned into model parts and the meshes bound to the bones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/binary_stream.h"
#include "engine/core/exception.h"
#include "engine/render/anim_track_library.h"
#include "engine/render/mesh_part.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/scene_db.h"

using namespace Zarngen;

namespace {

// Used as it stands for bones and negated for meshes, so a node passes exactly one of the two
// filters.
bool IsBone(const DbNode& node) {
    return node.flags == 1 || node.kindName == "skeleton";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const std::uint32_t buildFlags[] = {0, 2, 3, 0x12, 0x13};
    // The first byte picks the flags, and the scene starts at the second: 8 % 5 = 3 gives 0x12.
    const std::uint32_t flags = buildFlags[data[0] % 5];
    CSceneDb db;
    try {
        CMemoryInputStream in(data + 1, size - 1);
        db.Load(in);
    } catch (const CException&) {
        return 0;
    }

    MeshLibrary meshes;
    MaterialLibrary materials;
    // The library must be filled before the meshes are built against it. The key is the record's
    // first name, not the key of the map.
    for (const auto& [name, record] : db.materials)
        materials.Insert(record.names[0]);
    for (const auto& [name, record] : db.meshes) {
        auto [entry, inserted] = meshes.Insert(record.name, CRenderMesh{});
        // A second record of the same name gets the existing entry, and building it again would
        // overwrite the finished mesh.
        if (!inserted) continue;
        CRenderMesh& mesh = entry->second;
        BuildRenderMeshFromDb(record, mesh, materials, flags);
        // What the kernels rely on.
        if (mesh.positions.size() != mesh.vertexCount + std::size_t{1}) std::abort();
        // Three corners for each face plus one extra entry: 12 faces need 37.
        if (mesh.faces.size() != 3 * std::size_t{mesh.faceCount} + 1) std::abort();
        // Stops before the extra entry, which need not be a valid vertex; c + 1 also keeps an
        // empty array from wrapping below zero.
        for (std::size_t c = 0; c + 1 < mesh.faces.size(); ++c)
            if (mesh.faces[c] >= mesh.vertexCount) std::abort();
        if (mesh.groupCount > mesh.materials.size()) std::abort();
        // An output count of zero skips the range check.
        for (std::size_t c = 0; c < mesh.cornerVertices.size() && mesh.outputVertexCount; ++c)
            if (mesh.cornerVertices[c] >= mesh.outputVertexCount) std::abort();
    }

    MeshOwner parts;
    BoneOwner bones;
    AttachChildMeshes(db, "", meshes, parts, [](const DbNode& node) { return !IsBone(node); });
    AttachChildBones(db, "", meshes, bones, IsBone);
    AnimTrackLibrary tracks;
    std::vector<CAnimTrack*> collected;
    CollectChildNodes(db, "", tracks, collected, IsBone);
    // Tracks and bones are gathered with the same filter, so their counts must agree.
    if (collected.size() != bones.Count()) std::abort();
    // Needs both owners filled, so it follows the two attach calls.
    BindModelMeshes(parts, bones);
    for (const auto& [name, mesh] : meshes) {
        // The counts per bone must add up to the vertex count: 3 + 5 fits a mesh of 8 vertices. A
        // mesh without such counts is passed over.
        std::size_t total = 0;
        for (std::uint16_t count : mesh.boneVertexCounts)
            total += count;
        if (!mesh.boneVertexCounts.empty() && total != mesh.vertexCount) std::abort();
    }
    return 0;
}
