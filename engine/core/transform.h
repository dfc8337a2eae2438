// CTransform: a node of the transform hierarchy under the one RootTransform, with a lazily computed
// world pose. Poses are read and written relative to a reference node R: the parent gives local values,
// RootTransform world values, the node itself identity.
#pragma once

#include <cstdint>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"

namespace Zarngen {

class CTransform {
  public:
    // Identity local values, invalid cache, linked as the first child of RootTransform.
    CTransform();
    // Local values from the arguments, linked as the first child of the parent.
    CTransform(CTransform& parent, const CVector3& position, const CQuaternion& rotation, const float& scale);
    // A sibling of other with the same local values and an invalid cache.
    CTransform(const CTransform& other);
    // Hands the children to this node's parent keeping their world pose, then unlinks.
    ~CTransform();

    // Unlinks and relinks beside other (under the root with identity values when other is the root),
    // taking other's local values; the children stay. Nothing on the root, on itself, or when other's
    // parent lies in this node's own subtree.
    CTransform& Assign(const CTransform& other);
    CTransform& operator=(const CTransform& other) { return Assign(other); }

    CTransform& SetPosition(const CTransform& reference, const CVector3& position);
    CVector3& GetPosition(CVector3& result, const CTransform& reference) const;
    CTransform& Translate(const CTransform& reference, const CVector3& offset);
    CTransform& SetRotation(const CTransform& reference, const CQuaternion& rotation);
    CQuaternion& GetRotation(CQuaternion& result, const CTransform& reference) const;
    CTransform& Rotate(const CTransform& reference, const CQuaternion& rotation);
    // Against the parent the scale is stored as given (0 included); other references use the scale rule.
    CTransform& SetScale(const CTransform& reference, const float& scale);
    float& GetScale(float& result, const CTransform& reference) const;
    // Multiplies the scale relative to the reference by the factor (for any reference, the node itself
    // included, this multiplies the local scale).
    CTransform& ScaleBy(const CTransform& reference, const float& factor);

    // Re-parents the node, keeping its world pose when asked. Nothing on the root, for the current
    // parent, for the node itself, or for a node of its own subtree (that would make a cycle).
    CTransform& SetParent(CTransform& newParent, bool keepWorldPose);
    // Moves the children to the parent (world pose kept), then the node under the root. Nothing when
    // the parent is already the root.
    CTransform& Detach(bool keepWorldPose);
    // Every child to the new parent, keeping its world pose.
    void ReparentChildren(CTransform& newParent);
    // Sets the parent and inserts the node at the front of its child list.
    void LinkToParent(CTransform& newParent);
    // Removes the node from its parent's child list; the parent pointer stays.
    void Unlink();
    // Local values that keep the world pose under the new parent; neither links nor flags change.
    void KeepWorldUnder(CTransform& newParent);
    // True when node is a descendant of this node or, with the flag, equal to or a descendant of one of
    // this node's following siblings.
    bool IsInSubtree(const CTransform& node, bool includeFollowingSiblings) const;

    // Recomputes the world cache when it is invalid.
    void UpdateWorld() const;
    // Called on the first node of a sibling chain: clears the flag of every valid node and of its valid
    // descendants.
    void InvalidateSubtree();

    bool IsRoot() const;

    // The world point of p given in t's local frame: world position + world rotation (world scale x p).
    static CVector3& TransformPoint(CVector3& result, const CTransform& t, const CVector3& p);
    // (b's world scale x factor, or 1 when that is 0) / a's world scale, or 1 when the quotient is 0.
    static float& RelativeScale(float& result, const CTransform& a, const CTransform& b, float factor);
    // A direction of b's frame expressed in a's frame: rotated by b's world rotation, then by the
    // inverse of a's.
    static CVector3& RotateBetween(CVector3& result, const CTransform& a, const CTransform& b,
                                   const CVector3& v);

    CQuaternion localRotation;
    CVector3 localPosition;
    float localScale;
    mutable CQuaternion worldRotation;
    mutable CVector3 worldPosition;
    mutable float worldScale;
    CTransform* parent;
    mutable uint8_t worldValid;
    uint32_t userWord;
    CTransform* previousSibling;
    CTransform* nextSibling;
    CTransform* firstChild;

  private:
    struct RootTag {};
    explicit CTransform(RootTag);
    void Invalidate();
    // Frame of a node cut loose from the tree: the identity, like the root's, but not the root.
    static const CTransform& DetachedFrame();
    friend void CreateRootTransform();
    friend void ReleaseRootTransform();
    friend void ResetRootTransform();
};

// The root of the hierarchy: identity, no parent, always world-valid, never modified.
extern CTransform* RootTransform;

// Counted use of the root: the first call creates it, each call is matched by one ReleaseRootTransform;
// the last release destroys it (nodes still below it are cut loose).
void CreateRootTransform();
void ReleaseRootTransform();
// Cuts loose every node still below the root and restores the root's values; the use count stays.
void ResetRootTransform();

// The node's world position.
CVector3& GetWorldPosition(CVector3& result, const CTransform& node);
// Point p of node b's frame expressed in node a's frame.
CVector3& TransformPointBetween(CVector3& result, const CTransform& a, const CTransform& b,
                                const CVector3& p);

namespace detail {
// Every file that uses transforms counts itself in, so the root exists before its static objects.
struct RootTransformUse {
    RootTransformUse() { CreateRootTransform(); }
    ~RootTransformUse() { ReleaseRootTransform(); }
    RootTransformUse(const RootTransformUse&) = delete;
    RootTransformUse& operator=(const RootTransformUse&) = delete;
};
static RootTransformUse rootTransformUse;
} // namespace detail

} // namespace Zarngen
