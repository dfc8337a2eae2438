// Transform hierarchy: nodes, poses relative to reference nodes, re-parenting and the root.
#include "engine/core/transform.h"

#include "engine/core/math_helpers.h"

namespace Zarngen {

CTransform* RootTransform = nullptr;

namespace {

// Calls of CreateRootTransform not yet matched by ReleaseRootTransform; the root exists while this
// is above 0.
int32_t rootUseCount = 0;

// rotate(R.worldRotation, R.worldScale x v) + R.worldPosition: a point of R's frame in the world.
CVector3 FromFrame(const CTransform& r, const CVector3& v) {
    // Reads the cached world pose without checking worldValid, so callers bring the node up to
    // date first. The same holds for ToFrame.
    CVector3 scaled, rotated, result;
    v.Scale(scaled, r.worldScale);
    QuatRotate(rotated, r.worldRotation, scaled);
    return rotated.Add(result, r.worldPosition);
}

// (1 / R.worldScale) x rotate(conjugate(R.worldRotation), w - R.worldPosition): a world point in R's frame.
CVector3 ToFrame(const CTransform& r, const CVector3& w) {
    // Undoes FromFrame's steps in reverse order. For an unrotated frame at (4, 0, 0) with scale 2,
    // the world point (10, 0, 0) gives offset 6 and result (3, 0, 0). The world scale must not be
    // 0.
    CVector3 offset, rotated, result;
    w.Sub(offset, r.worldPosition);
    QuatInverseRotate(rotated, r.worldRotation, offset);
    return rotated.Scale(result, 1.0f / r.worldScale);
}

void BringUpToDate(const CTransform& node) {
    if (!node.worldValid) node.UpdateWorld();
}

void SetIdentityValues(CTransform& node) {
    node.localRotation.Set(0.0f, 0.0f, 0.0f, 1.0f);
    node.localPosition.Set(0.0f, 0.0f, 0.0f);
    node.localScale = 1.0f;
    node.worldRotation.Set(0.0f, 0.0f, 0.0f, 1.0f);
    node.worldPosition.Set(0.0f, 0.0f, 0.0f);
    node.worldScale = 1.0f;
}

} // namespace

// ---- construction -------------------------------------------------------------------------------

CTransform::CTransform(RootTag)
    : parent(nullptr), worldValid(1), userWord(0), previousSibling(nullptr), nextSibling(nullptr),
      firstChild(nullptr) {
    // Local and world values are both the identity, which is why this constructor may start with
    // worldValid at 1 and no parent.
    SetIdentityValues(*this);
}

CTransform::CTransform()
    : parent(nullptr), worldValid(0), userWord(0), previousSibling(nullptr), nextSibling(nullptr),
      firstChild(nullptr) {
    SetIdentityValues(*this);
    // Dereferences the root, so CreateRootTransform must have run before a node is built this way.
    LinkToParent(*RootTransform);
}

CTransform::CTransform(CTransform& newParent, const CVector3& position, const CQuaternion& rotation,
                       const float& scale)
    : parent(nullptr), worldValid(0), userWord(0), previousSibling(nullptr), nextSibling(nullptr),
      firstChild(nullptr) {
    SetIdentityValues(*this);
    localPosition = position;
    localRotation = rotation;
    localScale = scale;
    LinkToParent(newParent);
}

// Delegating first gives a node properly linked under the root, which Assign can then unlink and
// move. The copy gets the other's parent and local pose, but not its children or userWord.
CTransform::CTransform(const CTransform& other) : CTransform() {
    Assign(other);
}

CTransform::~CTransform() {
    if (parent) {
        // The children move up to this node's parent and keep their world pose, so destroying a
        // middle node does not shift them.
        ReparentChildren(*parent);
        Unlink();
        return;
    }
    // The root or a node cut loose: nothing to hand the children to.
    if (firstChild) firstChild->InvalidateSubtree();
    // The cached world poses were dropped first, while the sibling links still held. A child left
    // without a parent has its local pose read as its world pose from now on.
    for (CTransform* child = firstChild; child;) {
        CTransform* next = child->nextSibling;
        child->parent = nullptr;
        child->previousSibling = nullptr;
        child->nextSibling = nullptr;
        child = next;
    }
    firstChild = nullptr;
}

CTransform& CTransform::Assign(const CTransform& other) {
    if (IsRoot() || &other == this) return *this;
    // Refuses a parent that is this node or lies below it, which would close a loop. The node
    // itself needs its own test because IsInSubtree does not count it.
    if (!other.IsRoot() && other.parent && (other.parent == this || IsInSubtree(*other.parent, false)))
        return *this;
    Unlink();
    // A source that is the root or has no parent gives an identity pose under the root; its own
    // local values are not taken over.
    if (other.IsRoot() || !other.parent) {
        LinkToParent(*RootTransform);
        localRotation.Set(0.0f, 0.0f, 0.0f, 1.0f);
        localPosition.Set(0.0f, 0.0f, 0.0f);
        localScale = 1.0f;
    } else {
        LinkToParent(*other.parent);
        localRotation = other.localRotation;
        localPosition = other.localPosition;
        localScale = other.localScale;
    }
    Invalidate();
    return *this;
}

bool CTransform::IsRoot() const {
    return this == RootTransform;
}

// Stands in for the parent of a node that has none, so the pose methods need no separate formulas.
// It is built as valid and unlinked, so BringUpToDate leaves it alone.
const CTransform& CTransform::DetachedFrame() {
    static const CTransform identity{RootTag{}};
    return identity;
}

// ---- poses relative to a reference node ---------------------------------------------------------

CVector3& CTransform::GetPosition(CVector3& result, const CTransform& r) const {
    if (IsRoot()) {
        if (r.IsRoot()) return result = localPosition;
        BringUpToDate(r);
        return result = ToFrame(r, localPosition);
    }
    if (&r == this) return result.Set(0.0f, 0.0f, 0.0f);
    // Answered from the local value alone, with no world update.
    if (&r == parent) return result = localPosition;
    if (r.IsRoot()) {
        BringUpToDate(*this);
        return result = worldPosition;
    }
    // Goes through the parent's world pose, so this node's own cache need not be filled. With an
    // unrotated parent at (10, 0, 0), scale 2, and local (1, 0, 0), the world point is (12, 0, 0);
    // an unrotated r at (4, 0, 0) with scale 4 sees it at (2, 0, 0).
    const CTransform& p = parent ? *parent : DetachedFrame();
    BringUpToDate(r);
    BringUpToDate(p);
    return result = ToFrame(r, FromFrame(p, localPosition));
}

CTransform& CTransform::SetPosition(const CTransform& r, const CVector3& v) {
    if (IsRoot()) return *this;
    const CTransform& p = parent ? *parent : DetachedFrame();
    if (&r == parent) {
        localPosition = v;
    } else if (r.IsRoot()) {
        BringUpToDate(p);
        localPosition = ToFrame(p, v);
    } else {
        // Both poses are read before anything changes, so when r is this node, v is a point in its
        // frame as it was before the move.
        BringUpToDate(p);
        BringUpToDate(r);
        localPosition = ToFrame(p, FromFrame(r, v));
    }
    Invalidate();
    return *this;
}

CTransform& CTransform::Translate(const CTransform& r, const CVector3& v) {
    if (IsRoot()) return *this;
    const CTransform& p = parent ? *parent : DetachedFrame();
    if (&r == parent) {
        localPosition.Add(localPosition, v);
    } else if (&r == this) {
        // Turns v into a world offset and applies that in the root's frame. For an unrotated node
        // at (5, 0, 0) with scale 2, v = (1, 0, 0) maps to (7, 0, 0), an offset of (2, 0, 0). The
        // nested call cannot come back here, since the root is not this node.
        BringUpToDate(*this);
        const CVector3 start = worldPosition;
        CVector3 offset;
        FromFrame(*this, v).Sub(offset, start);
        Translate(*RootTransform, offset);
    } else {
        BringUpToDate(p);
        BringUpToDate(r);
        CVector3 moved;
        // The position is taken into r's frame, moved there, and carried back through the world
        // into the parent's frame.
        ToFrame(r, FromFrame(p, localPosition)).Add(moved, v);
        localPosition = ToFrame(p, FromFrame(r, moved));
    }
    Invalidate();
    return *this;
}

CQuaternion& CTransform::GetRotation(CQuaternion& result, const CTransform& r) const {
    if (IsRoot()) {
        if (r.IsRoot()) return result = localRotation;
        BringUpToDate(r);
        return r.worldRotation.MultiplyConjugate(result, localRotation);
    }
    if (&r == this) return result.Set(0.0f, 0.0f, 0.0f, 1.0f);
    if (&r == parent) return result = localRotation;
    if (r.IsRoot()) {
        BringUpToDate(*this);
        return result = worldRotation;
    }
    const CTransform& p = parent ? *parent : DetachedFrame();
    BringUpToDate(r);
    BringUpToDate(p);
    CQuaternion world;
    // The world rotation is the parent's times the local one; the next step takes it into r's
    // frame.
    p.worldRotation.Multiply(world, localRotation);
    return r.worldRotation.MultiplyConjugate(result, world);
}

CTransform& CTransform::SetRotation(const CTransform& r, const CQuaternion& q) {
    if (IsRoot()) return *this;
    const CTransform& p = parent ? *parent : DetachedFrame();
    if (&r == parent) {
        localRotation = q;
    } else if (r.IsRoot()) {
        BringUpToDate(p);
        p.worldRotation.MultiplyConjugate(localRotation, q);
    } else {
        BringUpToDate(p);
        BringUpToDate(r);
        CQuaternion world;
        // The inverse path of GetRotation: from r's frame to the world, then into the parent's
        // frame.
        r.worldRotation.Multiply(world, q);
        p.worldRotation.MultiplyConjugate(localRotation, world);
    }
    Invalidate();
    return *this;
}

CTransform& CTransform::Rotate(const CTransform& r, const CQuaternion& q) {
    if (IsRoot()) return *this;
    const CTransform& p = parent ? *parent : DetachedFrame();
    if (&r == parent) {
        CQuaternion rotated;
        // Multiplying q on the left turns the node about its parent's axes; the branch for r ==
        // this multiplies on the right and so turns it about its own. Only localRotation changes,
        // so the node turns in place.
        q.Multiply(rotated, localRotation);
        localRotation = rotated;
    } else if (&r == this) {
        CQuaternion rotated;
        localRotation.Multiply(rotated, q);
        localRotation = rotated;
    } else {
        BringUpToDate(p);
        BringUpToDate(r);
        CQuaternion world, inFrame, turned, back;
        // Takes the rotation to the world and into r's frame, applies q on the left there, then
        // goes back to the world and into the parent's frame.
        p.worldRotation.Multiply(world, localRotation);
        r.worldRotation.MultiplyConjugate(inFrame, world);
        q.Multiply(turned, inFrame);
        r.worldRotation.Multiply(back, turned);
        p.worldRotation.MultiplyConjugate(localRotation, back);
    }
    Invalidate();
    return *this;
}

float& CTransform::GetScale(float& result, const CTransform& r) const {
    if (IsRoot()) {
        if (r.IsRoot()) return result = localScale;
        BringUpToDate(r);
        return DivideScale(result, r.worldScale, localScale);
    }
    if (&r == this) return result = 1.0f;
    if (&r == parent) return result = localScale;
    if (r.IsRoot()) {
        BringUpToDate(*this);
        return result = worldScale;
    }
    const CTransform& p = parent ? *parent : DetachedFrame();
    BringUpToDate(r);
    BringUpToDate(p);
    float world;
    // With parent scale 2 and local scale 3 the world scale is 6; against an r of scale 4 the
    // answer is 1.5. DivideScale takes the divisor before the value.
    MultiplyScale(world, p.worldScale, localScale);
    return DivideScale(result, r.worldScale, world);
}

CTransform& CTransform::SetScale(const CTransform& r, const float& s) {
    if (IsRoot()) return *this;
    const CTransform& p = parent ? *parent : DetachedFrame();
    if (&r == parent) {
        localScale = s;
    } else if (r.IsRoot()) {
        BringUpToDate(p);
        DivideScale(localScale, p.worldScale, s);
    } else {
        BringUpToDate(p);
        BringUpToDate(r);
        float world;
        // For r of scale 2 and s = 3 the world scale is 6; under a parent of scale 4 the local
        // scale becomes 1.5.
        MultiplyScale(world, r.worldScale, s);
        DivideScale(localScale, p.worldScale, world);
    }
    Invalidate();
    return *this;
}

CTransform& CTransform::ScaleBy(const CTransform& r, const float& f) {
    if (IsRoot()) return *this;
    const CTransform& p = parent ? *parent : DetachedFrame();
    // Scale is one uniform factor, so scaling in the node's own frame or in its parent's is the
    // same product.
    if (&r == parent || &r == this) {
        MultiplyScale(localScale, localScale, f);
    } else {
        BringUpToDate(p);
        BringUpToDate(r);
        float w, g;
        // w holds the world scale and g the scale seen from r. With parent 2, local 3, r 4 and f
        // 2: w is 6, g goes from 1.5 to 3, w becomes 12 and the local scale 6.
        MultiplyScale(w, p.worldScale, localScale);
        DivideScale(g, r.worldScale, w);
        MultiplyScale(g, g, f);
        MultiplyScale(w, g, r.worldScale);
        DivideScale(localScale, p.worldScale, w);
    }
    Invalidate();
    return *this;
}

// ---- hierarchy ----------------------------------------------------------------------------------

CTransform& CTransform::SetParent(CTransform& newParent, bool keepWorldPose) {
    if (IsRoot() || &newParent == this || &newParent == parent) return *this;
    // Moving under a descendant would cut the branch off in a loop, so the call changes nothing.
    if (IsInSubtree(newParent, false)) return *this;
    // Must come before the relinking, because it reads the old parent's pose. Without it the local
    // values stay and the world pose follows the new parent.
    if (keepWorldPose) KeepWorldUnder(newParent);
    Unlink();
    LinkToParent(newParent);
    Invalidate();
    return *this;
}

CTransform& CTransform::Detach(bool keepWorldPose) {
    if (IsRoot() || !parent || parent->IsRoot()) return *this;
    // The children stay behind with the old parent, so the node goes to the root alone. A node
    // already under the root, or without a parent, returned above and keeps its children.
    ReparentChildren(*parent);
    SetParent(*RootTransform, keepWorldPose);
    return *this;
}

void CTransform::ReparentChildren(CTransform& newParent) {
    for (CTransform* child = firstChild; child;) {
        // Read before SetParent, which rewrites the child's sibling links. Each child is linked at
        // the head of the new list, so A, B, C end up as C, B, A.
        CTransform* next = child->nextSibling;
        child->SetParent(newParent, true);
        child = next;
    }
}

// Puts the node at the head of the child list. The old sibling links are overwritten, so a linked
// node must go through Unlink first, and callers with a cached world pose must invalidate it.
void CTransform::LinkToParent(CTransform& newParent) {
    if (IsRoot()) return;
    parent = &newParent;
    previousSibling = nullptr;
    nextSibling = newParent.firstChild;
    if (nextSibling) nextSibling->previousSibling = this;
    newParent.firstChild = this;
}

// Takes the node out of the sibling list but leaves parent as it was; LinkToParent sets the new
// one.
void CTransform::Unlink() {
    if (previousSibling)
        previousSibling->nextSibling = nextSibling;
    else if (parent && parent->firstChild == this)
        parent->firstChild = nextSibling;
    if (nextSibling) nextSibling->previousSibling = previousSibling;
    previousSibling = nullptr;
    nextSibling = nullptr;
}

// Solves for the local pose that gives the same world pose under newParent. Unrotated, with the
// old parent at (10, 0, 0), scale 1, and local (2, 0, 0), the world point is (12, 0, 0); under a
// parent at (4, 0, 0) with scale 2 the local position becomes (4, 0, 0).
void CTransform::KeepWorldUnder(CTransform& newParent) {
    const CTransform& p = parent ? *parent : DetachedFrame();
    BringUpToDate(newParent);
    BringUpToDate(p);
    float world;
    MultiplyScale(world, p.worldScale, localScale);
    DivideScale(localScale, newParent.worldScale, world);
    localPosition = ToFrame(newParent, FromFrame(p, localPosition));
    CQuaternion rotation;
    p.worldRotation.Multiply(rotation, localRotation);
    newParent.worldRotation.MultiplyConjugate(localRotation, rotation);
}

bool CTransform::IsInSubtree(const CTransform& node, bool includeFollowingSiblings) const {
    // Walk up from the node: it is in this subtree when this node is one of its ancestors, and in a
    // following sibling's when its ancestor chain (itself included) meets one of them.
    const CTransform* sibling = nullptr;
    for (const CTransform* n = &node; n; n = n->parent) {
        // The starting node is left out, so a node does not count as part of its own subtree.
        if (n != &node && n == this) return true;
        if (n->parent == parent && n != this) sibling = n;
    }
    if (!includeFollowingSiblings || !sibling || !parent) return false;
    // The chain met some sibling; walking forward from this node tells whether it follows or
    // precedes.
    for (const CTransform* s = nextSibling; s; s = s->nextSibling)
        if (s == sibling) return true;
    return false;
}

void CTransform::UpdateWorld() const {
    if (worldValid) return;
    const CTransform* p = parent;
    // The root's pose is taken as the identity, so a node directly below it, or one without a
    // parent, has equal local and world values.
    if (!p || p->IsRoot()) {
        worldRotation = localRotation;
        worldPosition = localPosition;
        worldScale = localScale;
        worldValid = 1;
        return;
    }
    // Recurses up to the nearest valid ancestor. Filling parents before children keeps the rule
    // that a valid node has valid ancestors, on which the early exits of the invalidation methods
    // rest.
    if (!p->worldValid) p->UpdateWorld();
    p->worldRotation.Multiply(worldRotation, localRotation);
    worldPosition = FromFrame(*p, localPosition);
    MultiplyScale(worldScale, p->worldScale, localScale);
    worldValid = 1;
}

// Covers this node and the siblings after it, each with its descendants; called on a first child,
// it reaches all the children of one parent.
void CTransform::InvalidateSubtree() {
    for (CTransform* n = this; n; n = n->nextSibling) {
        // Nothing below an invalid node is valid, so its whole branch can be skipped.
        if (!n->worldValid) continue;
        if (n->firstChild) n->firstChild->InvalidateSubtree();
        n->worldValid = 0;
    }
}

// Unlike InvalidateSubtree, leaves this node's siblings alone.
void CTransform::Invalidate() {
    if (!worldValid) return;
    if (firstChild) firstChild->InvalidateSubtree();
    worldValid = 0;
}

// ---- the root -----------------------------------------------------------------------------------

void CreateRootTransform() {
    if (rootUseCount++ == 0) RootTransform = new CTransform(CTransform::RootTag{});
}

void ReleaseRootTransform() {
    // Surplus releases are ignored, and only the last matching one deletes the root. Nodes still
    // below it are cut loose by the destructor, not deleted.
    if (rootUseCount <= 0 || --rootUseCount > 0) return;
    delete RootTransform;
    RootTransform = nullptr;
}

void ResetRootTransform() {
    if (!RootTransform) return;
    CTransform& root = *RootTransform;
    // Runs while the sibling links still hold, since it walks them. The children survive without a
    // parent, and the use count is unchanged.
    if (root.firstChild) root.firstChild->InvalidateSubtree();
    for (CTransform* child = root.firstChild; child;) {
        CTransform* next = child->nextSibling;
        child->parent = nullptr;
        child->previousSibling = nullptr;
        child->nextSibling = nullptr;
        child = next;
    }
    root.firstChild = nullptr;
    SetIdentityValues(root);
    root.worldValid = 1;
}

// ---- world-pose helpers -------------------------------------------------------------------------

CVector3& GetWorldPosition(CVector3& result, const CTransform& node) {
    return node.GetPosition(result, *RootTransform);
}

CVector3& TransformPointBetween(CVector3& result, const CTransform& a, const CTransform& b,
                                const CVector3& p) {
    // Goes from b's frame to the world and from there into a's frame.
    BringUpToDate(a);
    BringUpToDate(b);
    return result = ToFrame(a, FromFrame(b, p));
}

CVector3& CTransform::TransformPoint(CVector3& result, const CTransform& t, const CVector3& p) {
    BringUpToDate(t);
    CVector3 scaled, rotated;
    p.Scale(scaled, t.worldScale);
    QuatRotate(rotated, t.worldRotation, scaled);
    return rotated.Add(result, t.worldPosition);
}

float& CTransform::RelativeScale(float& result, const CTransform& a, const CTransform& b, float factor) {
    BringUpToDate(a);
    BringUpToDate(b);
    float s = b.worldScale * factor;
    // A zero product is replaced by 1: with b at 2, factor 3 and a at 4 the result is 1.5, but
    // with b at 0 it is 1 / 4 = 0.25. The second test catches a quotient that comes out as 0.
    if (s == 0.0f) s = 1.0f;
    result = s / a.worldScale;
    if (result == 0.0f) result = 1.0f;
    return result;
}

CVector3& CTransform::RotateBetween(CVector3& result, const CTransform& a, const CTransform& b,
                                    const CVector3& v) {
    BringUpToDate(a);
    BringUpToDate(b);
    CVector3 world;
    // Only the rotations take part, so v is treated as a direction and keeps its length whatever
    // the nodes' scales and positions.
    QuatRotate(world, b.worldRotation, v);
    return QuatInverseRotate(result, a.worldRotation, world);
}

} // namespace Zarngen
