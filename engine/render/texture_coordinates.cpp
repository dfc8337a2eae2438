// Texture coordinates per face corner for the draw, and the vertex-colour mode.
#include "engine/render/mesh_pipeline.h"

namespace Zarngen {

uint32_t CMeshPipeline::GenerateTexCoords(const CCamera&, const CTransform&, const RenderMeshView& mesh,
                                          uint32_t) {
    uint32_t result = 0;
    for (int set = 0; set < 2; ++set) {
        const Float2* source = texCoordInput[set];
        if (!source && (mesh.flags & RenderMeshView::FLAG_TEXCOORDS)) source = mesh.texCoords;
        switch (texGenMode[set]) {
        case TEXGEN_MESH:
            drawTexCoords[set] = source;
            break;
        default:
            // Generated coordinates (environment, affine, light spot, planar) come with the lighting
            // stage; until then such a set has none.
            drawTexCoords[set] = nullptr;
            break;
        }
        if (drawTexCoords[set]) result |= set == 0 ? RF_TEX1 : RF_TEX2;
    }
    return result;
}

uint32_t CMeshPipeline::UseVertexColours(const CCamera&, const CTransform&, const RenderMeshView&, uint32_t) {
    return colourMode == COLOUR_MODE_VERTEX ? static_cast<uint32_t>(RF_DIFFUSE) : 0u;
}

} // namespace Zarngen
