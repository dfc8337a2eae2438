// Model parts: MeshPart and BonePart transform nodes built from a scene's node hierarchy, their owners,
// the hierarchy walks that attach parts and collect per-node library entries, and the binding of a
// model's meshes to its bones.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/matrix3.h"
#include "engine/core/path_utils.h"
#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/render/material.h"
#include "engine/render/render_mesh.h"
#include "engine/scene/db_node.h"
#include "engine/scene/scene_db.h"

namespace Zarngen {

// Decides on a scene node alone whether a walk takes it.
using NodePredicate = std::function<bool(const DbNode&)>;

// A transform node of a model carrying a name, the scene node's flag word and its mesh.
class ModelPart : public CTransform {
  public:
    std::string name;
    uint32_t drawState = 0; // owned by the scene drawing
    uint32_t flags = 0;     // the scene node's flag word
    CRenderMesh* mesh = nullptr;

    // A child of parent with the rotation of the matrix (normalised through a quaternion), the
    // position and the scale.
    ModelPart(CRenderMesh* partMesh, CTransform& parentTransform, const std::string& partName,
              const CMatrix3& rotation, const CVector3& position, float scale, uint32_t partFlags);
    // A new node beside other (same parent and local values), with other's name, state, flags and mesh.
    ModelPart(const ModelPart& other) = default;
    ModelPart& operator=(const ModelPart&) = delete;
    const std::string& GetName() const { return name; }
    // The node's children pass to its parent with their world pose kept.
    ~ModelPart() = default;

  private:
    static CQuaternion RotationOf(const CMatrix3& rotation);
};

class MeshPart : public ModelPart {
  public:
    using ModelPart::ModelPart;
};

// Same fields and behaviour as MeshPart; a separate type so that bone and mesh lists never mix.
class BonePart : public ModelPart {
  public:
    using ModelPart::ModelPart;
};

// A transform with the ordered list of its parts. Parts never move while they are in the list.
template <typename Part> class PartOwner : public CTransform {
  public:
    std::deque<Part> parts;

    PartOwner() = default;
    PartOwner(const PartOwner&) = delete;
    PartOwner& operator=(const PartOwner&) = delete;
    ~PartOwner() { Clear(); }

    std::size_t Count() const { return parts.size(); }
    // The n-th part (0 the first), or null at or beyond the count.
    Part* GetNode(std::size_t n) { return n < parts.size() ? &parts[n] : nullptr; }
    const Part* GetNode(std::size_t n) const { return n < parts.size() ? &parts[n] : nullptr; }
    // Appends a copy of the part and returns the copy.
    Part& Append(const Part& part) { return parts.emplace_back(part); }
    // The first part of the name (list order), or null; an empty name never matches.
    Part* Find(const std::string& partName) {
        if (partName.empty()) return nullptr;
        for (Part& part : parts)
            if (part.name == partName) return &part;
        return nullptr;
    }
    // Erases every part, last first, so that no part's children pass to a part about to go.
    void Clear() {
        while (!parts.empty())
            parts.pop_back();
    }
};

// The named sub-object of a model: the first part in list order whose name equals the name with
// A-Z taken as a-z (other bytes compare as they are), or null.
template <typename Part> Part* FindSubObject(PartOwner<Part>& model, const std::string& name) {
    for (Part& part : model.parts)
        if (EqualsNoCase(part.name, name)) return &part;
    return nullptr;
}
template <typename Part> const Part* FindSubObject(const PartOwner<Part>& model, const std::string& name) {
    return FindSubObject(const_cast<PartOwner<Part>&>(model), name);
}
// The same search over the parts held by a scene or weapon node.
template <typename Part> Part* FindSubObjectOfNode(PartOwner<Part>& holder, const std::string& name) {
    return FindSubObject(holder, name);
}
template <typename Part>
const Part* FindSubObjectOfNode(const PartOwner<Part>& holder, const std::string& name) {
    return FindSubObject(holder, name);
}

using MeshOwner = PartOwner<MeshPart>;
using BoneOwner = PartOwner<BonePart>;
// A skinned instance: its own node followed by its named bones in list order.
using SkeletonNode = BoneOwner;

// Visits, in depth-first pre-order with siblings in ascending name order, every node below parentName
// (the nodes whose parent name equals it, then their children, and so on). A node is visited at most
// once, so parent cycles and nodes named after their own parent end the descent.
void WalkChildNodes(const CSceneDb& scene, const std::string& parentName,
                    const std::function<void(const DbNode&)>& visit);

// Appends a part for every accepted node of the walk below parentName: its mesh is the library's entry
// of the node's mesh name (or null); it hangs under the first part of the owner named after the node's
// parent, else under the owner.
void AttachChildMeshes(const CSceneDb& scene, const std::string& parentName, MeshLibrary& meshes,
                       MeshOwner& owner, const NodePredicate& accept);
void AttachChildBones(const CSceneDb& scene, const std::string& parentName, MeshLibrary& meshes,
                      BoneOwner& owner, const NodePredicate& accept);

// The same walk: for each accepted node, the library's entry of the node's name or null, so that the
// n-th entry belongs to the n-th part the attach walk appends.
template <typename Record>
void CollectChildNodes(const CSceneDb& scene, const std::string& parentName, NamedLibrary<Record>& library,
                       std::vector<Record*>& out, const NodePredicate& accept) {
    WalkChildNodes(scene, parentName, [&](const DbNode& node) {
        if (accept(node)) out.push_back(library.Find(node.name));
    });
}

// Places the bone owner at the origin with identity rotation and scale 1 in world terms, then binds the
// mesh of every mesh part that has one to the bones.
void BindModelMeshes(MeshOwner& meshOwner, BoneOwner& boneOwner);

} // namespace Zarngen
