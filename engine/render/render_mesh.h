// CRenderMesh: a scene mesh turned into the flat arrays, planes, box forms and SIMD blocks that the
// per-mesh pipeline walks; its building from a DbMesh and its binding to a model's bones.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/render/float2.h"
#include "engine/render/material.h"
#include "engine/scene/binary_writer.h"
#include "engine/scene/db_mesh.h"

namespace Zarngen {

class BonePart;
template <typename Part> class PartOwner;

// Bits of CRenderMesh::flags.
enum RenderMeshFlags : uint32_t {
    MESH_FACE_GROUPS = 0x1, // faceGroups and edgePlanes exist
    MESH_VERTEX_DATA = 0x2, // texture coordinates, bones, group counts and output vertices exist
    MESH_DEFORMING = 0x10,  // set by the scene drawing, never by Build
    MESH_LIT = 0x20,        // output vertices exist: lit per vertex
    MESH_TEXCOORDS = 0x100, // texCoords is not empty
};

// Bits of the build-flags argument.
enum RenderMeshBuildFlags : uint32_t {
    BUILD_FACE_GROUPS = 0x1,
    BUILD_VERTEX_DATA = 0x2,
    BUILD_SECOND_NODE = 0x10,
};

// Terminators of the arrays the kernels walk.
constexpr uint16_t INDEX_TERMINATOR = 0xFFFF;
constexpr uint32_t FLOAT_TERMINATOR_BITS = 0xFFFFFFFFu;
// d of a filler lane of a plane block: never faces the camera.
constexpr float FILLER_PLANE_D = 3.4028235e38f;

// True when the float holds the terminator's bit pattern (never compare terminators as floats).
inline bool IsFloatTerminator(float value) {
    return std::bit_cast<uint32_t>(value) == FLOAT_TERMINATOR_BITS;
}
inline float FloatTerminator() {
    return std::bit_cast<float>(FLOAT_TERMINATOR_BITS);
}

// Three floats and a spare, for arrays the kernels read four floats at a time.
struct Vector3Slot {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float spare = 0.0f;
};

// Four positions: x of the four, y of the four, z of the four.
struct alignas(16) PositionBlock {
    float x[4];
    float y[4];
    float z[4];
};

// Four face planes: nx, ny, nz and d of the four faces.
struct alignas(16) PlaneBlock {
    float nx[4];
    float ny[4];
    float nz[4];
    float d[4];
};

static_assert(sizeof(PositionBlock) == 48);
static_assert(sizeof(PlaneBlock) == 64);
static_assert(sizeof(Vector3Slot) == 16);

class CRenderMesh {
  public:
    std::string name;
    CVector3 centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    CVector3 axes[3]{};
    float halfExtents[3]{};
    uint32_t flags = 0; // RenderMeshFlags
    // Row k = (centre[k], halfExtents[0] axes[0][k], halfExtents[1] axes[1][k], halfExtents[2] axes[2][k]).
    float boxFrame[3][4]{};
    // halfExtents[i] axes[i], then a spare.
    float scaledAxes[3][4]{};
    // centre, then a spare.
    float boxCentre[4]{};
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint32_t cornerCount = 0;
    uint32_t outputVertexCount = 0;
    uint32_t normalCount = 0;
    uint32_t groupCount = 0;
    // vertexCount positions, then the terminator position (x bits 0xFFFFFFFF, 0, 0).
    std::vector<CVector3> positions;
    // One per position: 1 = follows the second node of a two-node mesh.
    std::vector<uint8_t> secondNodeFlags;
    // One per position: the bone that carries it (an index into boneNames, or after binding into the
    // owner's bone list).
    std::vector<uint8_t> vertexBones;
    std::vector<uint16_t> groupFaceCounts;
    std::vector<uint32_t> auxWords;
    // Per face (unit normal, d = n . first corner), then the terminator plane (bits 0xFFFFFFFF, 0, 1, 0).
    std::vector<DbPlane> facePlanes;
    std::vector<uint16_t> faceGroups;
    // Three position indices per face, then 0xFFFF.
    std::vector<uint16_t> faces;
    std::vector<uint16_t> cornerVertices;
    // Normal index of each corner, then 0xFFFF.
    std::vector<uint16_t> cornerNormals;
    std::vector<Float2> texCoords;
    // Three per face, edges 0->1, 1->2, 2->0: unit normals in the face's plane pointing into the face.
    std::vector<DbPlane> edgePlanes;
    std::vector<uint16_t> groupVertexCounts;
    std::vector<uint16_t> outputPositions;
    std::vector<uint16_t> outputNormals;
    // The vertex normal of each output vertex.
    std::vector<Vector3Slot> normals;
    std::vector<std::string> boneNames;
    std::vector<uint16_t> boneVertexCounts;
    std::vector<PositionBlock> positionBlocks;
    std::vector<PlaneBlock> planeBlocks;
    // One per face group; null where the material library lacks the name. Never owned.
    std::vector<Material*> materials;

    CRenderMesh() = default;
    CRenderMesh(const CRenderMesh&) = default;
    CRenderMesh& operator=(const CRenderMesh&) = default;
    ~CRenderMesh() = default;

    // Frees every array and the name, but not materials.
    void DestroyArrays();
    // Builds every array from the record. A record whose counts or indexes do not fit its lists gives an
    // empty mesh (no positions, faces or groups; terminators in place) and a trace line naming it.
    void Build(const DbMesh& source, uint32_t buildFlags);
    static void BuildFromDb(const DbMesh& source, CRenderMesh& mesh, uint32_t buildFlags) {
        mesh.Build(source, buildFlags);
    }
    // boxFrame, scaledAxes and boxCentre from centre, axes and halfExtents.
    void UpdateBounds();
    // Re-expresses every position in the frame of the bone that carries it and sorts the positions by
    // bone in the owner's list order; fills boneVertexCounts and empties boneNames. Nothing happens
    // without bone parts, bone bytes or bone names.
    void BindToBones(const CTransform& partTransform, const PartOwner<BonePart>& boneOwner);
};

using MeshLibrary = NamedLibrary<CRenderMesh>;

// Why the record cannot be built with these flags, or an empty string when it can.
std::string CheckDbMesh(const DbMesh& source, uint32_t buildFlags);

// Build, then one material per material name of the record, in order (null when absent).
void BuildRenderMeshFromDb(const DbMesh& source, CRenderMesh& mesh, MaterialLibrary& library,
                           uint32_t buildFlags);

// Loader entry of CRenderMesh::BindToBones.
inline void BindMeshToBones(CRenderMesh& mesh, const CTransform& partTransform,
                            const PartOwner<BonePart>& boneOwner) {
    mesh.BindToBones(partTransform, boneOwner);
}

} // namespace Zarngen
