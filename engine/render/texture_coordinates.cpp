// Texture coordinates per face corner for the draw, and the vertex-colour mode.
#include <algorithm>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/relative_pose.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_pipeline.h"
#include "engine/render/texture_generation.h"
#include "engine/render/vertex_lighting.h"
#include "engine/scene/light.h"
#include "engine/scene/point_geometry.h"

namespace Zarngen {

namespace {

// Camera-space normals of the environment mapping, shared by every mesh; grows to the largest mesh.
std::vector<CVector3>& EnvironmentScratch() {
    // One static buffer serves both sets and every call, so its contents hold only until the next
    // use, and two threads must not run the environment mode at once.
    static std::vector<CVector3> scratch;
    return scratch;
}

// A plane is four floats: the normal, then the distance that the dot product of the normal and a
// point on the plane gives.
CVector3 PlaneNormal(const float* plane) {
    CVector3 n;
    return n.Set(plane[0], plane[1], plane[2]);
}

} // namespace

// Each of the two sets picks its source, fills its own buffer with three entries per face where
// its mode generates coordinates, and leaves in drawTexCoords the array to draw from. The result
// has RF_TEX1 for set 0 and RF_TEX2 for set 1, each only when that pointer is not null.
uint32_t CMeshPipeline::GenerateTexCoords(const CCamera& camera, const CTransform& node,
                                          const RenderMeshView& mesh, uint32_t flags) {
    const uint32_t faceCount = std::min(mesh.faceCount, faceCapacity);
    uint8_t* const codes = drawFaceCodes ? drawFaceCodes : faceCodes.Data();
    uint32_t result = 0;
    for (int set = 0; set < 2; ++set) {
        const Float2* source = texCoordInput[set];
        if (!source && (mesh.flags & RenderMeshView::FLAG_TEXCOORDS)) source = mesh.texCoords;
        Float2* const out = generatedTexCoords[set].Data();

        switch (texGenMode[set]) {
        case TEXGEN_MESH:
            // No copy is made: the pointer refers to the caller's or the mesh's array, which must
            // outlive its use through drawTexCoords.
            drawTexCoords[set] = source;
            break;

        case TEXGEN_ENVIRONMENT:
            if (flags & RF_DEFORMING) {
                // The stored normals do not follow a deformed shape, so they are rebuilt before
                // vertexNormals is read.
                RebuildVertexNormals(mesh);
                const uint32_t limit = RebuiltNormalCount(mesh, attributeCapacity);
                for (uint32_t f = 0; f < faceCount && mesh.cornerNormals; ++f) {
                    if (codes[f] & CODE_CULLED) continue;
                    for (uint32_t k = 0; k < 3; ++k) {
                        const uint16_t index = mesh.cornerNormals[3 * f + k];
                        // An index past the rebuilt normals takes a zero normal instead of reading
                        // beyond them.
                        const NormalEntry n = index < limit ? vertexNormals[index] : NormalEntry{0, 0, 0, 0};
                        out[3 * f + k] = EnvironmentTexCoord(n.x, n.y);
                    }
                }
            } else if (mesh.normals && mesh.cornerVertices) {
                RelativePose rotation;
                rotation.RelativeTransform(camera.frame, node, RelativePose::MODE_ROTATION);
                std::vector<CVector3>& rotated = EnvironmentScratch();
                if (rotated.size() < mesh.outputVertexCount) rotated.resize(mesh.outputVertexCount);
                // Normals are rotated once per vertex, then looked up per corner, so a vertex
                // shared by several faces costs one transform. They are stored four floats apart.
                for (uint32_t j = 0; j < mesh.outputVertexCount; ++j) {
                    const float* n = mesh.normals + 4 * static_cast<std::size_t>(j);
                    CVector3 objectNormal;
                    rotation.matrix.Transform(rotated[j], objectNormal.Set(n[0], n[1], n[2]));
                }
                for (uint32_t f = 0; f < faceCount; ++f) {
                    // The three entries of a culled face keep whatever they held before.
                    if (codes[f] & CODE_CULLED) continue;
                    for (uint32_t k = 0; k < 3; ++k) {
                        const uint16_t j = mesh.cornerVertices[3 * f + k];
                        out[3 * f + k] = j < mesh.outputVertexCount
                                             ? EnvironmentTexCoord(rotated[j].x, rotated[j].y)
                                             : EnvironmentTexCoord(0.0f, 0.0f);
                    }
                }
            }
            drawTexCoords[set] = out;
            break;

        case TEXGEN_AFFINE:
            if (!source) {
                drawTexCoords[set] = nullptr; // nothing to transform
                break;
            }
            for (uint32_t f = 0; f < faceCount; ++f) {
                if (codes[f] & CODE_CULLED) continue;
                for (uint32_t k = 3 * f; k < 3 * f + 3; ++k)
                    out[k] = AffineTexCoord(texGenOffset[set], texGenScale[set], source[k]);
            }
            drawTexCoords[set] = out;
            break;

        case TEXGEN_LIGHT_SPOT:
            // This call can mark more faces as culled. The codes are shared by both sets, so a
            // face dropped for set 0 is skipped by set 1 as well.
            GenerateLightSpot(set, node, mesh, codes);
            drawTexCoords[set] = out;
            break;

        case TEXGEN_PLANAR:
            for (uint32_t f = 0; f < faceCount; ++f) {
                if (codes[f] & CODE_CULLED) continue;
                CVector3 T, B;
                PlanarAxes(PlaneNormal(mesh.facePlanes + 4 * static_cast<std::size_t>(f)), T, B);
                for (uint32_t k = 3 * f; k < 3 * f + 3; ++k)
                    out[k] = PlanarTexCoord(T, B, mesh.positions[mesh.faces[k]]);
            }
            drawTexCoords[set] = out;
            break;

        default:
            drawTexCoords[set] = nullptr;
            break;
        }
        if (drawTexCoords[set]) result |= set == 0 ? RF_TEX1 : RF_TEX2;
    }
    return result;
}

// Uses the first light only. The reach is tested for the whole mesh first, then face by face; an
// early return leaves this set's coordinates unwritten and drops the mesh through commonCode.
void CMeshPipeline::GenerateLightSpot(int set, const CTransform& node, const RenderMeshView& mesh,
                                      uint8_t* codes) {
    const CLight* light = lights.empty() ? nullptr : lights.front();
    if (!light) {
        commonCode = CODE_PLANES; // no light: the mesh is dropped
        return;
    }
    // Both frames must be brought up to date before their world values are read below.
    light->frame.UpdateWorld();
    node.UpdateWorld();
    CVector3 offset, rotated, p;
    // Undoes the node's translation, rotation and scale in that order, which brings the light into
    // the mesh's own space, where the box, planes and positions are. An offset of (4, 0, 0) with
    // no rotation and a scale of 2 gives p = (2, 0, 0).
    light->frame.worldPosition.Sub(offset, node.worldPosition);
    QuatInverseRotate(rotated, node.worldRotation, offset);
    DivideVector3(p, node.worldScale, rotated);

    const float R = texGenScale[set].u;
    if (!SpheresOverlap(p, 2.0f * R, mesh.box.centre, mesh.box.radius)) {
        commonCode = CODE_PLANES; // the spot cannot reach the mesh
        return;
    }
    Float2* const out = generatedTexCoords[set].Data();
    const uint32_t faceCount = std::min(mesh.faceCount, faceCapacity);
    for (uint32_t f = 0; f < faceCount; ++f) {
        if (codes[f] & CODE_CULLED) continue;
        const float* plane = mesh.facePlanes + 4 * static_cast<std::size_t>(f);
        const CVector3 q[3] = {mesh.positions[mesh.faces[3 * f]], mesh.positions[mesh.faces[3 * f + 1]],
                               mesh.positions[mesh.faces[3 * f + 2]]};
        if (!LightSpotTexCoords(PlaneNormal(plane), plane[3], p, R, texGenOffset[set], q,
                                out + 3 * static_cast<std::size_t>(f)))
            codes[f] = CODE_CULLED; // out of the spot's reach
    }
}

// Only colourMode decides the result; the unnamed arguments match those of GenerateTexCoords.
uint32_t CMeshPipeline::UseVertexColours(const CCamera&, const CTransform&, const RenderMeshView&, uint32_t) {
    return colourMode == COLOUR_MODE_VERTEX ? static_cast<uint32_t>(RF_DIFFUSE) : 0u;
}

} // namespace Zarngen
