// The mesh pipeline's arrays, capacities and per-mesh front end.
#include "engine/render/mesh_pipeline.h"

#include "engine/core/cpu.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/pipeline_kernels.h"

namespace Zarngen {

// The capacities start at 0, so Allocate builds the arrays of each nonzero count. The
// output-vertex arrays begin at the vertex count, and FitCapacity can grow them separately later.
CMeshPipeline::CMeshPipeline(uint32_t vertices, uint32_t faces, uint32_t lightCount) {
    Allocate(vertices, faces, vertices, lightCount);
    texGenMode[0] = TEXGEN_MESH;
    texGenMode[1] = TEXGEN_NONE;
    texCoordInput[0] = texCoordInput[1] = nullptr;
    colourMode = COLOUR_MODE_NONE;
}

// Each group of arrays is compared with its own recorded capacity, so a new face count leaves the
// vertex arrays and their contents alone. A smaller count rebuilds as well; it is FitCapacity that
// keeps sizes from shrinking.
void CMeshPipeline::Allocate(uint32_t vertices, uint32_t faces, uint32_t attributes, uint32_t lightCount) {
    if (vertices != vertexCapacity) {
        viewVertices.Rebuild(vertices, ViewVertex{0.0f, 0.0f, 0.0f, 0});
        screenVertices.Rebuild(vertices, ProjectedPoint{0.0f, 0.0f, 0.0f, 0.0f});
        vertexCodes.Rebuild(vertices, 0);
    }
    if (faces != faceCapacity) {
        faceCodes.Rebuild(faces, 0);
        maskedFaceCodes.Rebuild(faces, 0);
        faceNormals.Rebuild(faces, NormalEntry{0.0f, 0.0f, 1.0f, 0.0f});
        // Generated coordinates are stored per face corner, not per vertex: 2048 faces need 6144
        // entries in each set.
        for (auto& set : generatedTexCoords)
            set.Rebuild(3 * static_cast<std::size_t>(faces), Float2{});
        // The draw's face codes may point into an array just rebuilt.
        drawFaceCodes = nullptr;
    }
    if (attributes != attributeCapacity) {
        diffuseColours.Rebuild(attributes, 0);
        specularColours.Rebuild(attributes, 0);
        vertexNormals.Rebuild(attributes, NormalEntry{0.0f, 0.0f, 0.0f, 0.0f});
    }
    if (lightCount != 0 && lightCount != lightCapacity) {
        PreparedLight blank{};
        preparedLights.Rebuild(lightCount, blank);
    }
    // The new capacities are recorded last because the tests above compare against the old ones.
    vertexCapacity = vertices;
    faceCapacity = faces;
    attributeCapacity = attributes;
    if (lightCount != 0) lightCapacity = lightCount;
}

namespace {

// A count that fits returns the old capacity. Otherwise 2049 gives (2049 / 2048 + 1) * 2048 =
// 4096, and an exact multiple moves one step further: 4096 over a capacity of 2048 gives 6144.
uint32_t Grown(uint32_t count, uint32_t capacity) {
    return count > capacity ? (count / PIPELINE_CAPACITY_STEP + 1) * PIPELINE_CAPACITY_STEP : capacity;
}

} // namespace

void CMeshPipeline::FitCapacity(const RenderMeshView& mesh) {
    const uint32_t vertices = Grown(mesh.vertexCount, vertexCapacity);
    const uint32_t faces = Grown(mesh.faceCount, faceCapacity);
    const uint32_t attributes = Grown(mesh.outputVertexCount, attributeCapacity);
    // Passing the current light capacity back makes the light test in Allocate fail, so the
    // prepared light records survive a larger mesh.
    if (vertices != vertexCapacity || faces != faceCapacity || attributes != attributeCapacity)
        Allocate(vertices, faces, attributes, lightCapacity);
}

void CMeshPipeline::Transform(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                              uint32_t flags) {
    RunStages(camera, node, mesh, flags, false);
}

void CMeshPipeline::TransformSkinned(const CCamera& camera, const CTransform& skeleton,
                                     const RenderMeshView& mesh, uint32_t flags) {
    RunStages(camera, skeleton, mesh, flags, true);
}

void CMeshPipeline::RunStages(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                              uint32_t flags, bool skinned) {
    // Sizing comes before the kernels get the pipeline, since it may replace the arrays they
    // write. When it does, earlier contents are lost.
    FitCapacity(mesh);
    const PipelineKernels& kernels = KernelsFor(CpuFeatureWord);
    if (kernels.reset) kernels.reset(*this);

    // Without RF_TRANSFORM the three stages are skipped and FinishFaces works on the face codes
    // already stored, so a new faceMask can be applied without transforming again.
    if (flags & RF_TRANSFORM) {
        // A stage that cannot run leaves the mesh rejected rather than the previous mesh's codes.
        commonCode = CODE_PLANES;
        if (mesh.vertexCount != 0 && mesh.faceCount != 0) {
            // These bits choose the stage 1 routine: zero takes the kernel from the table, a
            // single projection flag takes the pipeline's own method. A combination with no branch
            // runs nothing and leaves commonCode at CODE_PLANES.
            const uint32_t stageOne = flags & 0x80E00;
            if (skinned) {
                if (stageOne == 0)
                    kernels.transformSkeleton(*this, camera, node, mesh, flags);
                else if (stageOne == RF_PROJ_ORTHO || stageOne == RF_PROJ_PLANE)
                    TransformSkeleton(camera, node, mesh, flags);
            } else {
                if (stageOne == 0)
                    kernels.transform(*this, camera, node, mesh, flags);
                else if (stageOne == RF_PROJ_ORTHO || stageOne == RF_PROJ_PLANE)
                    TransformVertices(camera, node, mesh, flags);
                else if (stageOne == RF_TWO_NODE || stageOne == (RF_TWO_NODE | RF_PROJ_ORTHO) ||
                         stageOne == (RF_TWO_NODE | RF_PROJ_PLANE))
                    TransformTwoNode(camera, node, mesh, flags);
            }
        }
        if (!(commonCode & CODE_PLANES)) {
            if (objectCode == 0) flags |= RF_INSIDE;
            // A skinned mesh ignores RF_NO_CULL here and RF_NO_PROJECT below; those flags count
            // for meshes placed by one node.
            if (skinned || !(flags & RF_NO_CULL)) {
                // The rigid cases work in the object space of a single node, which a skinned mesh
                // does not have, so it is culled through the RF_DEFORMING cases.
                switch (flags & 0x1004E00) {
                case 0:
                    if (!skinned) kernels.cull[0](*this, camera, node, mesh);
                    break;
                case RF_INSIDE:
                    if (!skinned) kernels.cull[PipelineKernels::CULL_INSIDE](*this, camera, node, mesh);
                    break;
                case RF_DEFORMING:
                    kernels.cull[PipelineKernels::CULL_DEFORMING](*this, camera, node, mesh);
                    break;
                case RF_DEFORMING | RF_INSIDE:
                    kernels.cull[PipelineKernels::CULL_DEFORMING | PipelineKernels::CULL_INSIDE](
                        *this, camera, node, mesh);
                    break;
                case RF_PROJ_ORTHO:
                    if (!skinned) CullFacesOrtho(camera, node, mesh);
                    break;
                case RF_PROJ_ORTHO | RF_INSIDE:
                    if (!skinned) CullFacesOrthoInside(camera, node, mesh);
                    break;
                case RF_PROJ_ORTHO | RF_DEFORMING:
                    CullFacesOrthoDeforming(camera, mesh);
                    break;
                case RF_PROJ_ORTHO | RF_DEFORMING | RF_INSIDE:
                    CullFacesOrthoDeformingInside(camera, mesh);
                    break;
                case RF_PROJ_PLANE:
                    if (!skinned) CullFacesWindow(camera, node, mesh);
                    break;
                case RF_PROJ_PLANE | RF_INSIDE:
                    if (!skinned) CullFacesWindowInside(camera, node, mesh);
                    break;
                default:
                    break;
                }
            }
            if (skinned || !(flags & RF_NO_PROJECT)) {
                switch (flags & 0xE00) {
                case 0:
                    // The condition covers the whole || expression: skinned or deforming meshes
                    // take project[1], others project[0].
                    kernels.project[skinned || (flags & RF_DEFORMING) ? 1 : 0](*this, camera, mesh);
                    break;
                case RF_PROJ_ORTHO:
                    ProjectVerticesOrtho(camera, mesh);
                    break;
                case RF_PROJ_PLANE:
                    ProjectVerticesWindow(camera, mesh);
                    break;
                default:
                    break;
                }
            }
        }
    }
    // This runs for a rejected mesh too, so its faceMask is consumed and cannot reach the next
    // mesh. Stage 2 wrote no codes in that case, so test commonCode before drawing.
    FinishFaces(mesh, flags);
}

void CMeshPipeline::EndMesh() {
    drawDiffuse = nullptr;
    drawSpecular = nullptr;
    texGenMode[0] = texGenMode[1] = TEXGEN_MESH;
    texCoordInput[0] = texCoordInput[1] = nullptr;
    colourMode = COLOUR_MODE_NONE;
    fogMode = FOG_NONE;
}

void CMeshPipeline::FinishFaces(const RenderMeshView& mesh, uint32_t) {
    if (faceMask) {
        const uint32_t count = mesh.faceCount < faceCapacity ? mesh.faceCount : faceCapacity;
        // Masked codes go to a second array, so faceCodes keeps the culling result. A nonzero mask
        // byte keeps the face's own code, clip bits included.
        for (uint32_t f = 0; f < count; ++f)
            maskedFaceCodes[f] = faceMask[f] ? faceCodes[f] : CODE_CULLED;
        drawFaceCodes = maskedFaceCodes.Data();
    } else {
        drawFaceCodes = faceCodes.Data();
    }
    // The mask is borrowed and serves one call; dropping the pointer frees nothing.
    faceMask = nullptr;
}

} // namespace Zarngen
