// The pass drivers of the mesh renderer and the colour steps the per-mesh protocols share.
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace Zarngen {

namespace {

// The low 20 bits are worked out anew for each instance, so whatever a caller passes there is
// dropped; bits 20 and up pass through.
constexpr uint32_t LOW_FLAG_BITS = 0xFFFFF;

bool WhollyOutside(const CMeshPipeline& pipeline) {
    return (pipeline.commonCode & CODE_PLANES) != 0;
}

} // namespace

// Picks the diffuse source in a fixed order: lighting, then colours already in drawDiffuse, then
// the default array. The returned flags replace the caller's, as they record which colour streams
// are in use.
uint32_t CMeshRenderer::ShadeRigid(const CCamera& camera, const CTransform& node, const RenderMeshView& mesh,
                                   uint32_t flags) {
    if (colourMode != COLOUR_MODE_NONE) {
        // Runs before lighting so that the flags it adds reach the light steps.
        flags |= UseVertexColours(camera, node, mesh, flags);
        drawDiffuse = diffuseColours.Data();
    }
    if (flags & RF_LIGHT) {
        PrepareLights(camera, node, mesh, flags);
        if (flags & RF_LIGHT_SPECULAR) {
            drawSpecular = LightSpecular(camera, node, mesh, flags);
            flags |= RF_SPECULAR;
        }
        drawDiffuse = LightDiffuse(camera, node, mesh, flags);
        flags |= RF_DIFFUSE;
    } else if (drawDiffuse) {
        flags |= RF_DIFFUSE;
    } else if (flags & RF_DEFAULT_COLOURS) {
        drawDiffuse = diffuseColours.Data();
        flags |= RF_DIFFUSE;
    }
    // Comes last so that fog sees the final diffuse and specular flags.
    if (fogMode != FOG_NONE) flags |= ComputeFog(camera, node, mesh, flags);
    return flags;
}

// Lights are prepared against lightNode, while diffuse and fog use shadeNode. Unlike ShadeRigid it
// takes no vertex colours, points drawSpecular straight at the array, and calls ComputeFog
// whatever fogMode is.
uint32_t CMeshRenderer::ShadeSkinned(const CCamera& camera, const CTransform& lightNode,
                                     const CTransform& shadeNode, const RenderMeshView& mesh,
                                     uint32_t flags) {
    if (flags & RF_LIGHT) {
        PrepareLights(camera, lightNode, mesh, flags);
        if (flags & RF_LIGHT_SPECULAR) {
            drawSpecular = specularColours.Data();
            flags |= RF_SPECULAR;
        }
        drawDiffuse = LightDiffuse(camera, shadeNode, mesh, flags);
        flags |= RF_DIFFUSE;
    } else if (drawDiffuse) {
        flags |= RF_DIFFUSE;
    } else if (flags & RF_DEFAULT_COLOURS) {
        drawDiffuse = diffuseColours.Data();
        flags |= RF_DIFFUSE;
    }
    return flags | ComputeFog(camera, shadeNode, mesh, flags);
}

// Overrides last for one instance. Both drivers call this on every path, so a culled instance
// cannot pass its materials on to the next.
void CMeshRenderer::FinishInstance() {
    EndMesh();
    overrideMaterial = nullptr;
    overrideTextureMaterial = nullptr;
    overrideMaterials = nullptr;
    faceTextureMaterials = nullptr;
}

void CMeshRenderer::DrawRigidInstance(const CCamera& camera, const CTransform& transform,
                                      const CRenderMesh& mesh, uint32_t flags, uint32_t perDrawWord) {
    const RenderMeshView view = ViewOf(mesh);
    drawWord = perDrawWord;
    flags = (flags & ~LOW_FLAG_BITS) | DeformingFlags(mesh) | ProjectionFlags(camera.projectionKind);
    flags = WithLightsPresent(flags);
    Transform(camera, transform, view, flags);
    // Transform must run first, as the outside test reads the codes of this instance.
    if (!WhollyOutside(*this)) {
        BuildMaterialList(view);
        flags |= GenerateTexCoords(camera, transform, view, flags);
        // Tested again so that a plane bit set during the texture step also skips shading and
        // drawing.
        if (!WhollyOutside(*this)) {
            if (mesh.flags & MESH_LIT) flags = ShadeRigid(camera, transform, view, flags);
            Draw(camera, view, flags);
        }
    }
    // Reset even when nothing was drawn, so the word does not carry over to later draws.
    drawWord = 0;
    FinishInstance();
}

void CMeshRenderer::DrawSkinnedInstance(const CCamera& camera, const SkinnedInstance& instance,
                                        const CRenderMesh& mesh, uint32_t flags, uint32_t perDrawWord) {
    const CTransform& root = instance.root ? *instance.root : *RootTransform;
    // A missing light or shade node falls back to the root chosen above, which may itself be
    // RootTransform.
    const CTransform& lightNode = instance.lightNode ? *instance.lightNode : root;
    const CTransform& shadeNode = instance.shadeNode ? *instance.shadeNode : root;
    const RenderMeshView view = ViewOf(mesh);
    drawWord = perDrawWord;
    flags = (flags & ~LOW_FLAG_BITS) | RF_DEFORMING | ProjectionFlags(camera.projectionKind);
    flags = WithLightsPresent(flags);
    TransformSkinned(camera, root, view, flags);
    if (!WhollyOutside(*this)) {
        BuildMaterialList(view);
        // The texture step gets RootTransform, whatever root the instance names.
        flags |= GenerateTexCoords(camera, *RootTransform, view, flags);
        if (mesh.flags & MESH_LIT) flags = ShadeSkinned(camera, lightNode, shadeNode, view, flags);
        Draw(camera, view, flags);
    }
    drawWord = 0;
    FinishInstance();
}

} // namespace Zarngen
