// RenderMeshView: what the mesh pipeline reads of one render mesh, as plain pointers into the mesh's
// arrays. The pipeline never writes through it; the arrays must outlive the draw.
#pragma once

#include <cstdint>

#include "engine/core/oriented_box.h"
#include "engine/core/vector3.h"
#include "engine/render/float2.h"

namespace Zarngen {

class CRenderMesh;
struct Material;

struct RenderMeshView {
    // Mesh flag bits the pipeline reads.
    static constexpr uint32_t FLAG_LIT = 0x20;        // output vertices and normals exist
    static constexpr uint32_t FLAG_TEXCOORDS = 0x100; // texCoords holds three pairs per face

    uint32_t flags = 0;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint32_t outputVertexCount = 0;
    uint32_t groupCount = 0;
    uint32_t normalCount = 0; // distinct normal indices (cornerNormals, outputNormals)
    uint32_t boneCount = 0;   // entries of boneVertexCounts
    OrientedBox box{};
    const CVector3* positions = nullptr;         // vertexCount
    const float* facePlanes = nullptr;           // nx, ny, nz, d per face: the plane n . p = d
    const uint16_t* faces = nullptr;             // three position indices per face
    const uint16_t* cornerVertices = nullptr;    // output vertex of each corner
    const uint16_t* cornerNormals = nullptr;     // normal index of each corner
    const uint16_t* groupFaceCounts = nullptr;   // groupCount; the groups follow one another in faces
    const uint16_t* outputPositions = nullptr;   // position of each output vertex
    const uint16_t* outputNormals = nullptr;     // normal index of each output vertex
    const uint16_t* groupVertexCounts = nullptr; // groupCount; the groups' output vertices follow one another
    const float* normals = nullptr;              // x, y, z, spare per output vertex
    const uint8_t* secondNodeFlags = nullptr;    // one per position (bit 0: follows the second node), or none
    const uint16_t* boneVertexCounts = nullptr;  // positions carried by each child of the skeleton
    const Float2* texCoords = nullptr;           // three pairs per face, or none
    Material* const* materials = nullptr;        // groupCount, entries may be null
};

// The view of a built render mesh. Optional arrays shorter than the counts say are left out, and counts
// that the positions, faces or planes cannot hold give an empty view, so that no stage reads past them.
RenderMeshView ViewOf(const CRenderMesh& mesh);

} // namespace Zarngen
