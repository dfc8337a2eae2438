// The per-mesh drawing protocol of the scene passes: models at a transform, in one colour, and
// skinned meshes, all through the game's one mesh renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/mesh_part.h"
#include "engine/render/mesh_renderer.h"

namespace Zarngen {
class CCamera;
class CTransform;
} // namespace Zarngen

namespace Brask {

// 1 while the view being drawn has fog: the passes then give each object a fog mode.
extern int FogOn;

// One colour per vertex of a tinted mesh; starts with 1024 entries and grows for larger meshes.
extern std::vector<std::uint32_t> TintColours;

// Render flags of the model drawers and of the skinned protocol, before the renderer's additions.
constexpr std::uint32_t MODEL_DRAW_FLAGS = 0x6700000;
constexpr std::uint32_t TINTED_DRAW_FLAGS = 0x300000;
constexpr std::uint32_t SKINNED_DRAW_FLAGS = 0x7700000;

// The first node of the model that carries a mesh, or none.
Zarngen::MeshPart* FirstMeshNode(Zarngen::MeshOwner& model);

// With fog on: fog mode 2 for an object whose flag word has 0x200, else 1.
void SetFogModeFor(std::uint32_t objectFlags);

// The first mesh-bearing node of the model drawn at the transform, fully lit.
void DrawMeshInstanceList(const Zarngen::CCamera& camera, const Zarngen::CTransform& transform,
                          Zarngen::MeshOwner& model);
// The same at that node's own transform.
void DrawModelInstance(const Zarngen::CCamera& camera, Zarngen::MeshOwner& model);
// The same at the transform in one colour; the colour's alpha becomes the draw's alpha.
void DrawMeshInstanceTinted(const Zarngen::CCamera& camera, const Zarngen::CTransform& transform,
                            Zarngen::MeshOwner& model, std::uint32_t colour);
// The rigid protocol for one mesh at the transform; the mesh's own shading, or the lights and
// colours whatever the mesh asks when shade is set.
void DrawRigidMesh(const Zarngen::CCamera& camera, const Zarngen::CTransform& transform,
                   const Zarngen::CRenderMesh& mesh, std::uint32_t flags, bool shade);
// The skinned protocol of the passes: the mesh on the skeleton, lit and fogged at the light node.
void DrawSkinnedMesh(const Zarngen::CCamera& camera, const Zarngen::CTransform& skeleton,
                     const Zarngen::CTransform& lightNode, const Zarngen::CRenderMesh& mesh,
                     std::uint32_t flags = SKINNED_DRAW_FLAGS);
// The same for a mesh bound to a bone list: the renderer takes one vertex run per child of the
// skeleton node, so the bones' world poses are copied onto a flat stand-in skeleton whose children
// follow the list (a nested skeleton would leave every run below its first level on the root).
// A mesh bound to no bone is drawn at the skeleton node itself. Every skinned model goes through here.
void DrawSkinnedBones(const Zarngen::CCamera& camera, const Zarngen::BoneOwner& bones,
                      const Zarngen::CTransform& lightNode, const Zarngen::CRenderMesh& mesh,
                      std::uint32_t flags = SKINNED_DRAW_FLAGS);

} // namespace Brask
