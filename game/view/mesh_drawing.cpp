// The per-mesh drawing protocol of the scene passes.
#include "game/view/mesh_drawing.h"

#include <algorithm>
#include <deque>

#include "engine/render/camera.h"

namespace Brask {

using Zarngen::CCamera;
using Zarngen::CRenderMesh;
using Zarngen::CTransform;
using Zarngen::MeshOwner;
using Zarngen::MeshPart;
using Zarngen::MeshRenderer;
using Zarngen::RenderMeshView;

int FogOn = 0;
std::vector<std::uint32_t> TintColours(1024, 0);

namespace {

constexpr std::uint32_t FOG_CLEAR_BIT = 0x200;

bool WhollyOutside() {
    return (MeshRenderer.commonCode & Zarngen::CODE_PLANES) != 0;
}

// Transform, material list, texture coordinates, colours and the draw of one rigid mesh; the caller
// has set the per-draw word and the diffuse array.
void DrawRigid(const CCamera& camera, const CTransform& transform, const CRenderMesh& mesh,
               std::uint32_t flags, bool shadeUnlit) {
    Zarngen::CMeshRenderer& r = MeshRenderer;
    const RenderMeshView view = Zarngen::ViewOf(mesh);
    flags |= Zarngen::CMeshRenderer::DeformingFlags(mesh) | Zarngen::ProjectionFlags(camera.projectionKind);
    flags = r.WithLightsPresent(flags);
    r.Transform(camera, transform, view, flags);
    if (!WhollyOutside()) {
        r.BuildMaterialList(view);
        flags |= r.GenerateTexCoords(camera, transform, view, flags);
        if (!WhollyOutside()) {
            if ((mesh.flags & Zarngen::MESH_LIT) || shadeUnlit)
                flags = r.ShadeRigid(camera, transform, view, flags);
            r.Draw(camera, view, flags);
        }
    }
    r.drawWord = 0;
    r.FinishInstance();
}

} // namespace

MeshPart* FirstMeshNode(MeshOwner& model) {
    for (MeshPart& part : model.parts)
        if (part.mesh) return &part;
    return nullptr;
}

void SetFogModeFor(std::uint32_t objectFlags) {
    if (FogOn != 1) return;
    MeshRenderer.fogMode = (objectFlags & FOG_CLEAR_BIT) ? Zarngen::FOG_CLEAR : Zarngen::FOG_BY_DEPTH;
}

void DrawRigidMesh(const CCamera& camera, const CTransform& transform, const CRenderMesh& mesh,
                   std::uint32_t flags, bool shade) {
    DrawRigid(camera, transform, mesh, flags, shade);
}

void DrawMeshInstanceList(const CCamera& camera, const CTransform& transform, MeshOwner& model) {
    MeshPart* node = FirstMeshNode(model);
    if (!node) return;
    SetFogModeFor(node->flags);
    MeshRenderer.drawWord = 0;
    DrawRigid(camera, transform, *node->mesh, MODEL_DRAW_FLAGS, false);
}

void DrawModelInstance(const CCamera& camera, MeshOwner& model) {
    MeshPart* node = FirstMeshNode(model);
    if (!node) return;
    DrawMeshInstanceList(camera, *node, model);
}

void DrawMeshInstanceTinted(const CCamera& camera, const CTransform& transform, MeshOwner& model,
                            std::uint32_t colour) {
    MeshPart* node = FirstMeshNode(model);
    if (!node) return;
    const CRenderMesh& mesh = *node->mesh;
    const std::size_t count = std::max<std::size_t>(mesh.vertexCount, mesh.outputVertexCount);
    if (TintColours.size() < count) TintColours.resize(count);
    std::fill(TintColours.begin(), TintColours.begin() + static_cast<std::ptrdiff_t>(count), colour);
    MeshRenderer.drawDiffuse = TintColours.data();
    MeshRenderer.drawWord = colour & 0xFF000000u;
    DrawRigid(camera, transform, mesh, TINTED_DRAW_FLAGS, true);
}

void DrawSkinnedMesh(const CCamera& camera, const CTransform& skeleton, const CTransform& lightNode,
                     const CRenderMesh& mesh, std::uint32_t flags) {
    const Zarngen::SkinnedInstance instance{&skeleton, &lightNode, &lightNode};
    MeshRenderer.DrawSkinnedInstance(camera, instance, mesh, flags, 0);
}

void DrawSkinnedBones(const CCamera& camera, const Zarngen::BoneOwner& bones, const CTransform& lightNode,
                      const CRenderMesh& mesh, std::uint32_t flags) {
    // A mesh bound to no bone keeps its positions in the skeleton node's own frame.
    if (mesh.boneVertexCounts.empty()) {
        DrawSkinnedMesh(camera, bones, lightNode, mesh, flags);
        return;
    }
    // Kept from draw to draw: the renderer may read the nodes again when it flushes its deferred
    // faces at the end of the view.
    static CTransform flat;
    static std::deque<CTransform> children;
    // A reset of the world root leaves its children without a parent.
    if (flat.parent != Zarngen::RootTransform) {
        flat.parent = nullptr;
        flat.LinkToParent(*Zarngen::RootTransform);
        flat.localPosition = Zarngen::CVector3{0.0f, 0.0f, 0.0f};
        flat.localRotation = Zarngen::CQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
        flat.localScale = 1.0f;
        flat.worldValid = 0;
        children.clear();
    }
    // The stand-ins only grow: the renderer reads one child per bone run, so spare ones at the end of
    // the list are never reached. Each new child goes to the front of both the list and the deque, so
    // the deque reads in list order.
    while (children.size() < bones.parts.size())
        children.emplace_front(flat, Zarngen::CVector3{0.0f, 0.0f, 0.0f},
                               Zarngen::CQuaternion{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    auto child = children.begin();
    for (const Zarngen::BonePart& bone : bones.parts) {
        bone.UpdateWorld();
        child->SetPosition(flat, bone.worldPosition);
        child->SetRotation(flat, bone.worldRotation);
        child->SetScale(flat, bone.worldScale);
        ++child;
    }
    DrawSkinnedMesh(camera, flat, lightNode, mesh, flags);
}

} // namespace Brask
