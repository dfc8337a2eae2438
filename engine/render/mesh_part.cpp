// Model parts and the hierarchy walks that build them.
#include "engine/render/mesh_part.h"

#include <map>
#include <set>
#include <utility>

namespace Zarngen {

// Static because the constructor calls it for the CTransform base, before the part's own members
// exist.
CQuaternion ModelPart::RotationOf(const CMatrix3& rotation) {
    CQuaternion q;
    return q.FromMatrix(rotation);
}

ModelPart::ModelPart(CRenderMesh* partMesh, CTransform& parentTransform, const std::string& partName,
                     const CMatrix3& rotation, const CVector3& position, float scale, uint32_t partFlags)
    : CTransform(parentTransform, position, RotationOf(rotation), scale), name(partName), drawState(0),
      flags(partFlags), mesh(partMesh) {}

// Uses its own stack instead of recursion, so a deep hierarchy does not deepen the call stack. It
// holds pointers into scene.nodes, so visit must not add or remove nodes.
void WalkChildNodes(const CSceneDb& scene, const std::string& parentName,
                    const std::function<void(const DbNode&)>& visit) {
    // Children of each parent name, in ascending name order (the node map's order).
    std::map<std::string, std::vector<const DbNode*>> children;
    for (const auto& [key, node] : scene.nodes)
        children[node.parentName].push_back(&node);

    std::set<const DbNode*> visited;
    struct Level {
        const std::vector<const DbNode*>* nodes;
        std::size_t next;
    };
    // A shared empty list lets a leaf push a level like any other node; the level is popped on the
    // next turn.
    static const std::vector<const DbNode*> none;
    auto childrenOf = [&](const std::string& name) -> const std::vector<const DbNode*>* {
        auto it = children.find(name);
        return it == children.end() ? &none : &it->second;
    };
    std::vector<Level> stack{{childrenOf(parentName), 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.nodes->size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below, which may reallocate the stack and leave the
        // level reference dangling.
        const DbNode* node = (*level.nodes)[level.next++];
        // Tracked by node address, not by name, so two nodes sharing a name are both visited.
        if (!visited.insert(node).second) continue;
        visit(*node);
        stack.push_back({childrenOf(node->name), 0});
    }
}

namespace {

template <typename Part>
void AttachChildParts(const CSceneDb& scene, const std::string& parentName, MeshLibrary& meshes,
                      PartOwner<Part>& owner, const NodePredicate& accept) {
    WalkChildNodes(scene, parentName, [&](const DbNode& node) {
        // A rejected node gets no part, but the walk still goes on to its children.
        if (!accept(node)) return;
        CRenderMesh* mesh = meshes.Find(node.meshName);
        // The walk visits parents before children, so an accepted parent is already in the owner
        // by now.
        Part* parentPart = owner.Find(node.parentName);
        CTransform& parentTransform = parentPart ? static_cast<CTransform&>(*parentPart) : owner;
        CMatrix3 rotation;
        rotation.FromQuaternion(node.rotation);
        const Part part(mesh, parentTransform, node.name, rotation, node.position, node.scale, node.flags);
        // The owner keeps a copy; the local part is destroyed when the callback returns.
        owner.Append(part);
    });
}

} // namespace

void AttachChildMeshes(const CSceneDb& scene, const std::string& parentName, MeshLibrary& meshes,
                       MeshOwner& owner, const NodePredicate& accept) {
    AttachChildParts(scene, parentName, meshes, owner, accept);
}

void AttachChildBones(const CSceneDb& scene, const std::string& parentName, MeshLibrary& meshes,
                      BoneOwner& owner, const NodePredicate& accept) {
    AttachChildParts(scene, parentName, meshes, owner, accept);
}

// The bone owner is reset before the first bind, since each mesh is bound against it, and it keeps
// that pose afterwards.
void BindModelMeshes(MeshOwner& meshOwner, BoneOwner& boneOwner) {
    const CVector3 origin{0.0f, 0.0f, 0.0f};
    const CQuaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
    const float one = 1.0f;
    boneOwner.SetPosition(*RootTransform, origin);
    boneOwner.SetRotation(*RootTransform, identity);
    boneOwner.SetScale(*RootTransform, one);
    for (MeshPart& part : meshOwner.parts)
        if (part.mesh) part.mesh->BindToBones(part, boneOwner);
}

} // namespace Zarngen
