// The pipeline's view of a render mesh.
#include "engine/render/render_mesh_view.h"

#include <algorithm>

#include "engine/render/render_mesh.h"

namespace Zarngen {

// Turns a render mesh into plain pointers and counts, copying none of its vectors. The counts are
// settled first, because the size tests further down measure the optional arrays against them; an
// optional array that is too short leaves its pointer null. The pointers lead straight into the
// mesh's vectors, so a view holds only until one of those is resized or destroyed. The size
// asserts back the casts to float pointers, whose readers step four floats per plane or normal.
static_assert(sizeof(DbPlane) == 4 * sizeof(float));
static_assert(sizeof(Vector3Slot) == 4 * sizeof(float));

RenderMeshView ViewOf(const CRenderMesh& mesh) {
    RenderMeshView v;
    v.flags = mesh.flags;
    // Counts the arrays cannot hold make the mesh empty: the pipeline rejects it.
    const bool fits = mesh.vertexCount <= mesh.positions.size() && mesh.faceCount <= mesh.faces.size() / 3 &&
                      mesh.faceCount <= mesh.facePlanes.size();
    const uint32_t faces = fits ? mesh.faceCount : 0;
    v.vertexCount = fits ? mesh.vertexCount : 0;
    v.faceCount = faces;
    // Held to the entries that exist, so a walk over the groups stays inside groupFaceCounts.
    v.groupCount = std::min<uint32_t>(mesh.groupCount, static_cast<uint32_t>(mesh.groupFaceCounts.size()));
    v.outputVertexCount = mesh.outputVertexCount;
    v.box.centre = mesh.centre;
    v.box.radius = mesh.radius;
    for (int i = 0; i < 3; ++i) {
        v.box.axis[i] = mesh.axes[i];
        v.box.halfExtent[i] = mesh.halfExtents[i];
    }
    v.positions = mesh.positions.data();
    v.facePlanes = reinterpret_cast<const float*>(mesh.facePlanes.data());
    v.faces = mesh.faces.data();
    // 2 faces ask for 6 entries in each per-corner array.
    const std::size_t corners = 3 * static_cast<std::size_t>(faces);
    if (mesh.cornerVertices.size() >= corners) v.cornerVertices = mesh.cornerVertices.data();
    if (mesh.cornerNormals.size() >= corners) v.cornerNormals = mesh.cornerNormals.data();
    v.groupFaceCounts = mesh.groupFaceCounts.data();
    if (mesh.outputPositions.size() >= mesh.outputVertexCount)
        v.outputPositions = mesh.outputPositions.data();
    if (mesh.normals.size() >= mesh.outputVertexCount)
        v.normals = reinterpret_cast<const float*>(mesh.normals.data());
    if (mesh.outputNormals.size() >= mesh.outputVertexCount) v.outputNormals = mesh.outputNormals.data();
    // With a count of 0 an empty vector passes the size test, and its data() need not be null; the
    // emptiness test keeps null as the sign for "none".
    if (mesh.groupVertexCounts.size() >= v.groupCount && !mesh.groupVertexCounts.empty())
        v.groupVertexCounts = mesh.groupVertexCounts.data();
    v.normalCount = mesh.normalCount;
    // Lit output needs these three together; outputNormals is not among them and may be null in a
    // lit view.
    if (!v.cornerVertices || !v.outputPositions || !v.normals) {
        v.outputVertexCount = 0;
        v.flags &= ~RenderMeshView::FLAG_LIT;
    }
    if (mesh.secondNodeFlags.size() >= v.vertexCount && !mesh.secondNodeFlags.empty())
        v.secondNodeFlags = mesh.secondNodeFlags.data();
    v.boneCount = static_cast<uint32_t>(mesh.boneVertexCounts.size());
    v.boneVertexCounts = mesh.boneVertexCounts.empty() ? nullptr : mesh.boneVertexCounts.data();
    if (mesh.texCoords.size() >= corners && !mesh.texCoords.empty())
        v.texCoords = mesh.texCoords.data();
    else
        v.flags &= ~RenderMeshView::FLAG_TEXCOORDS;
    if (mesh.materials.size() >= v.groupCount && !mesh.materials.empty()) v.materials = mesh.materials.data();
    // The SSE kernels' blocks, when they cover the counts (two blocks per eight vertices, one per four
    // faces).
    static_assert(sizeof(PositionBlock) == 12 * sizeof(float) && sizeof(PlaneBlock) == 16 * sizeof(float));
    // 9 vertices round up to two groups of eight, so 4 blocks; 5 faces need 2 plane blocks.
    if (v.vertexCount && mesh.positionBlocks.size() >= 2 * ((std::size_t{v.vertexCount} + 7) / 8))
        v.positionBlocks = reinterpret_cast<const float*>(mesh.positionBlocks.data());
    if (v.faceCount && mesh.planeBlocks.size() >= (std::size_t{v.faceCount} + 3) / 4)
        v.planeBlocks = reinterpret_cast<const float*>(mesh.planeBlocks.data());
    return v;
}

} // namespace Zarngen
