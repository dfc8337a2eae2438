// CMeshPipeline: the software vertex pipeline for one mesh instance at a time (camera-space vertices,
// clip codes, culled faces, projected screen vertices) and the work arrays that lighting, texture
// coordinates, fog and the draw fill and read.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/vector3.h"
#include "engine/render/aligned_array.h"
#include "engine/render/float2.h"
#include "engine/render/prepared_light.h"
#include "engine/render/render_flags.h"
#include "engine/render/render_mesh_view.h"
#include "engine/render/vertex_batch.h"

namespace Zarngen {

class CCamera;
class CTransform;
class CDepthPyramid;
struct CLight;
struct Material;
struct RelativePose;
struct PipelineKernels;

// A camera-space vertex; stage 1 writes x, y, z and leaves the spare word alone.
struct ViewVertex {
    float x, y, z;
    uint32_t spare;
};

// A face normal of a deforming mesh or a rebuilt vertex normal (w: spare or touched word).
struct NormalEntry {
    float x, y, z, w;
};

// Capacities of the game's renderer at start-up; work arrays grow in steps of this size.
constexpr uint32_t PIPELINE_CAPACITY_STEP = 2048;

class CMeshPipeline {
  public:
    CMeshPipeline(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t lightCapacity);
    CMeshPipeline(const CMeshPipeline&) = delete;
    CMeshPipeline& operator=(const CMeshPipeline&) = delete;

    // Rebuilds the arrays of each capacity that changes (contents not kept); a light capacity of 0
    // keeps the light records.
    void Allocate(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t attributeCapacity,
                  uint32_t lightCapacity);
    // Grows the capacities to hold the mesh, to the next multiple of 2048 above each count.
    void FitCapacity(const RenderMeshView& mesh);

    // Stages 1 to 3 and the end stage for a mesh placed by one node. commonCode & 0x3F nonzero after
    // the call: nothing of the mesh is visible.
    void Transform(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh, uint32_t flags);
    // The same for a mesh whose vertex runs follow the children of the skeleton node.
    void TransformSkinned(const CCamera& camera, const CTransform& skeleton, const RenderMeshView& mesh,
                          uint32_t flags);
    // Resets the per-mesh inputs (colour arrays, texture modes and inputs, colour and fog modes).
    void EndMesh();

    // The same steps for a built render mesh.
    void FitCapacity(const CRenderMesh& mesh) { FitCapacity(ViewOf(mesh)); }
    void Transform(const CCamera& camera, const CTransform& node, const CRenderMesh& mesh, uint32_t flags) {
        Transform(camera, node, ViewOf(mesh), flags);
    }
    void TransformSkinned(const CCamera& camera, const CTransform& skeleton, const CRenderMesh& mesh,
                          uint32_t flags) {
        TransformSkinned(camera, skeleton, ViewOf(mesh), flags);
    }
    uint32_t GenerateTexCoords(const CCamera& camera, const CTransform& node, const CRenderMesh& mesh,
                               uint32_t flags) {
        return GenerateTexCoords(camera, node, ViewOf(mesh), flags);
    }

    // Reference stage 1.
    void TransformVertices(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                           uint32_t flags);
    void TransformTwoNode(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                          uint32_t flags);
    void TransformSkeleton(const CCamera& camera, const CTransform& skeleton, const RenderMeshView& mesh,
                           uint32_t flags);
    // True when the depth pyramid hides the placed box.
    bool IsInstanceOccluded(const CCamera& camera, const RelativePose& relative, const OrientedBox& box);

    // Reference stage 2.
    void CullFaces(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh);
    void CullFacesInside(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh);
    void CullFacesDeforming(const CCamera& camera, const RenderMeshView& mesh);
    void CullFacesDeformingInside(const CCamera& camera, const RenderMeshView& mesh);
    void CullFacesOrtho(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh);
    void CullFacesOrthoInside(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh);
    void CullFacesOrthoDeforming(const CCamera& camera, const RenderMeshView& mesh);
    void CullFacesOrthoDeformingInside(const CCamera& camera, const RenderMeshView& mesh);
    void CullFacesWindow(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh);
    void CullFacesWindowInside(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh);

    // Reference stage 3: the used vertices in front of the near plane.
    void ProjectVertices(const CCamera& camera, const RenderMeshView& mesh);
    void ProjectVerticesOrtho(const CCamera& camera, const RenderMeshView& mesh);
    void ProjectVerticesWindow(const CCamera& camera, const RenderMeshView& mesh);

    // The end stage: applies and consumes faceMask, publishes drawFaceCodes.
    void FinishFaces(const RenderMeshView& mesh, uint32_t flags);
    // Culls kept faces hidden by the depth pyramid (callers run it after stage 3).
    void OcclusionCullFaces(const CCamera& camera, const RenderMeshView& mesh);

    // Texture coordinates of both sets for the draw; RF_TEX1 / RF_TEX2 for the sets that got them.
    uint32_t GenerateTexCoords(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                               uint32_t flags);
    // RF_DIFFUSE when colourMode is 1.
    uint32_t UseVertexColours(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                              uint32_t flags);
    // Appends a borrowed light; a full list first raises the light capacity by 8.
    void AddLight(CLight* light);
    // Removes the first occurrence of the light, keeping the others in order.
    void RemoveLight(CLight* light);
    void ClearLights();
    // Vertex normals of a deforming mesh from its camera-space face normals into vertexNormals.
    void RebuildVertexNormals(const RenderMeshView& mesh);

    // Per-mesh light records from the light list.
    void PrepareLights(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                       uint32_t flags);
    // Diffuse colour of every output vertex into diffuseColours; returns the array, or drawDiffuse
    // unchanged when no light is prepared and it is set.
    const uint32_t* LightDiffuse(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                                 uint32_t flags);
    // Specular colour of every output vertex into specularColours; returns the array.
    uint32_t* LightSpecular(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                            uint32_t flags);
    // Fog factors into the specular alphas; RF_SPECULAR for fog modes 1 and 2, else 0.
    uint32_t ComputeFog(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                        uint32_t flags);

    AlignedArray<ViewVertex> viewVertices;
    AlignedArray<ProjectedPoint> screenVertices;
    AlignedArray<uint8_t> vertexCodes;
    AlignedArray<uint8_t> faceCodes;
    AlignedArray<uint8_t> maskedFaceCodes;
    uint8_t* drawFaceCodes = nullptr;
    AlignedArray<NormalEntry> faceNormals;
    CVector3 eyeInObject{};
    CVector3 viewDirInObject{};
    AlignedArray<NormalEntry> vertexNormals;
    std::vector<Material*> drawMaterials;
    std::vector<CLight*> lights;
    AlignedArray<PreparedLight> preparedLights;
    uint32_t preparedLightCount = 0; // records of preparedLights in use
    AlignedArray<uint32_t> diffuseColours;
    const uint32_t* drawDiffuse = nullptr;
    AlignedArray<uint32_t> specularColours;
    const uint32_t* drawSpecular = nullptr;
    uint32_t texGenMode[2] = {TEXGEN_MESH, TEXGEN_NONE};
    const Float2* texCoordInput[2] = {nullptr, nullptr};
    Float2 texGenOffset[2];
    Float2 texGenScale[2];
    AlignedArray<Float2> generatedTexCoords[2];
    const Float2* drawTexCoords[2] = {nullptr, nullptr};
    uint32_t colourMode = COLOUR_MODE_NONE;
    uint32_t fogMode = FOG_NONE;
    uint32_t objectCode = 0;
    uint32_t commonCode = 0;
    CDepthPyramid* depthPyramid = nullptr;
    const uint8_t* faceMask = nullptr;
    uint32_t faceCapacity = 0;
    uint32_t vertexCapacity = 0;
    uint32_t lightCapacity = 0;
    uint32_t attributeCapacity = 0;
    float fogNear = 0.0f;
    float fogFar = 0.0f;
    float fogScale = 0.0f;

  private:
    // Light-spot coordinates of one texture set: culls the faces the first light's spot cannot reach, or
    // rejects the whole mesh through commonCode.
    void GenerateLightSpot(int set, const CTransform& node, const RenderMeshView& mesh, uint8_t* codes);
    // Transforms every vertex with the relative pose, codes it by the camera's kind and accumulates
    // objectCode and commonCode over the vertex range.
    void TransformCoded(const CCamera& camera, const RelativePose& relative, const RenderMeshView& mesh,
                        uint32_t first, uint32_t count);
    void RunStages(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh, uint32_t flags,
                   bool skinned);
    // Rigid stage 2 with the eye or direction already in object space.
    template <bool Inside, int Test> void CullRigid(const RenderMeshView& mesh, const CVector3& eye);
    template <bool Inside, bool Ortho> void CullDeforming(const RenderMeshView& mesh);
};

// Query of the depth pyramid (none is ever built yet): nonzero when the rectangle may be visible.
int QueryDepthPyramid(const CDepthPyramid* pyramid, float x0, float y0, float x1, float y1, float largestRhw);

} // namespace Zarngen
