// Vertex lighting and fog of the mesh pipeline. Until the lighting stage is built, lit vertices are
// white, nothing is specular and no fog array is made.
#include "engine/render/mesh_pipeline.h"

namespace Zarngen {

void CMeshPipeline::PrepareLights(const CCamera&, const CTransform&, const RenderMeshView&, uint32_t) {}

uint32_t* CMeshPipeline::LightDiffuse(const CCamera&, const CTransform&, const RenderMeshView& mesh,
                                      uint32_t) {
    for (uint32_t j = 0; j < mesh.outputVertexCount; ++j)
        diffuseColours[j] = 0xFFFFFFFF;
    return diffuseColours.Data();
}

uint32_t* CMeshPipeline::LightSpecular(const CCamera&, const CTransform&, const RenderMeshView& mesh,
                                       uint32_t) {
    for (uint32_t j = 0; j < mesh.outputVertexCount; ++j)
        specularColours[j] = 0xFF000000;
    return specularColours.Data();
}

uint32_t CMeshPipeline::ComputeFog(const CCamera&, const CTransform&, const RenderMeshView&, uint32_t) {
    return 0;
}

} // namespace Zarngen
