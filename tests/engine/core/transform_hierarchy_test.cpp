// Transform hierarchy: poses relative to reference nodes, re-parenting, destruction and the root.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/transform.h"
#include "math_expect.h"

namespace Zarngen {
namespace {

using test::AxisAngle;
using test::PI;
using test::Quat;
using test::QuatNear;
using test::SameRotation;
using test::Vec;
using test::VectorNear;

// A pose as seen from the root, held by value so that it can be compared after the tree has
// changed.
struct WorldPose {
    CVector3 position;
    CQuaternion rotation;
    float scale;
};

// Uses the getters instead of the cached world fields, which may be out of date while worldValid
// is 0. It works for the root too, where it gives the identity pose.
WorldPose WorldOf(const CTransform& node) {
    WorldPose pose;
    node.GetPosition(pose.position, *RootTransform);
    node.GetRotation(pose.rotation, *RootTransform);
    node.GetScale(pose.scale, *RootTransform);
    return pose;
}

// Tolerance relative to the size of the values compared.
float Tol(const CVector3& v, float relative) {
    // The largest component sets the size, with a floor of 1. For (0, -8, 3) and 1e-5 the result
    // is 8e-5; for a vector near zero it stays 1e-5 instead of shrinking to nothing.
    return relative * std::fmax(1.0f, std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))));
}

::testing::AssertionResult SamePose(const WorldPose& a, const WorldPose& b, float relative) {
    // Position, rotation and scale are tested in that order and the first mismatch is reported.
    // The second pose sets the size of the position and scale tolerances; a relative value of 0
    // asks for an exact match.
    if (!VectorNear(a.position, b.position, Tol(b.position, relative)))
        return VectorNear(a.position, b.position, Tol(b.position, relative)) << " (position)";
    if (!SameRotation(a.rotation, b.rotation, relative))
        return SameRotation(a.rotation, b.rotation, relative) << " (rotation)";
    // Written as a negated <= so that a NaN scale fails: comparing with NaN is false, which the
    // negation turns into a mismatch.
    if (!(std::fabs(a.scale - b.scale) <= relative * std::fmax(1.0f, std::fabs(b.scale))))
        return ::testing::AssertionFailure() << "scale " << a.scale << " vs " << b.scale;
    return ::testing::AssertionSuccess();
}

// The pose of a world pose w expressed in the frame of a reference world pose r.
WorldPose InFrame(const WorldPose& r, const WorldPose& w) {
    // Undoes the reference pose in reverse order: subtract its origin, turn back, divide by its
    // scale. With r at (10, 0, 0), unrotated and scale 2, a pose at (14, 0, 0) with scale 3
    // becomes (2, 0, 0) with scale 1.5. The scale of r must not be zero.
    WorldPose out;
    CVector3 offset, rotated;
    w.position.Sub(offset, r.position);
    QuatInverseRotate(rotated, r.rotation, offset);
    rotated.Scale(out.position, 1.0f / r.scale);
    // The left operand is conjugated, so this is the inverse of r's rotation times w's.
    r.rotation.MultiplyConjugate(out.rotation, w.rotation);
    out.scale = w.scale / r.scale;
    return out;
}

// Follows the sibling links from the first child, so the result shows the list order as well as
// its members.
std::vector<CTransform*> ChildrenOf(const CTransform& node) {
    std::vector<CTransform*> list;
    for (CTransform* c = node.firstChild; c; c = c->nextSibling)
        list.push_back(c);
    return list;
}

// Every node's links agree with its parent's list.
void ExpectListsConsistent(const CTransform& node) {
    // The child before the current one; it starts as null because the first child must have no
    // previous sibling.
    const CTransform* previous = nullptr;
    for (const CTransform* c = node.firstChild; c; c = c->nextSibling) {
        EXPECT_EQ(c->parent, &node);
        EXPECT_EQ(c->previousSibling, previous);
        previous = c;
        // Goes down the whole subtree, so a call on the root covers the nodes linked below it.
        ExpectListsConsistent(*c);
    }
}

// Gives a test a fresh root and checks afterwards that no node is left under it and that the root
// still has the identity pose.
class TransformTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetRootTransform(); }
    void TearDown() override {
        // The owned nodes have to go before the checks, since they unlink themselves on
        // destruction. Their order does not matter: a node destroyed before its children hands
        // them to its own parent.
        nodes.clear();
        ASSERT_NE(RootTransform, nullptr);
        EXPECT_EQ(RootTransform->firstChild, nullptr) << "nodes left under the root";
        EXPECT_TRUE(SamePose(WorldOf(*RootTransform), WorldPose{Vec(0, 0, 0), Quat(0, 0, 0, 1), 1}, 0));
    }

    // A random tree of count nodes under the root, each with random local values.
    void BuildRandomTree(int count, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1, 1);
        // Kept well away from zero, because InFrame divides by the scale of the reference.
        std::uniform_real_distribution<float> s(0.5f, 2.0f);
        for (int i = 0; i < count; ++i) {
            CTransform* parent = RootTransform;
            // The first node must go under the root: nodes is still empty, and the modulo by its
            // size would divide by zero. Later ones pick an earlier node about three times in
            // four, so a parent exists before its child.
            if (i > 0 && rng() % 4 != 0) parent = nodes[rng() % nodes.size()].get();
            const CQuaternion rotation = AxisAngle(Vec(u(rng), u(rng), u(rng)), u(rng) * PI);
            nodes.push_back(std::make_unique<CTransform>(*parent, Vec(2 * u(rng), 2 * u(rng), 2 * u(rng)),
                                                         rotation, s(rng)));
        }
    }

    // Owns the random tree. The nodes live on the heap, so pointers and links to them stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<CTransform>> nodes;
};

TEST_F(TransformTest, NewNodesAreLinkedFirstUnderTheirParentWithAnInvalidCache) {
    CTransform a;
    EXPECT_EQ(a.parent, RootTransform);
    // A new node is put at the head of the child list, so it is the first child straight after
    // construction.
    EXPECT_EQ(RootTransform->firstChild, &a);
    EXPECT_EQ(a.worldValid, 0);
    EXPECT_EQ(a.userWord, 0u);
    EXPECT_TRUE(SamePose(WorldOf(a), WorldPose{Vec(0, 0, 0), Quat(0, 0, 0, 1), 1}, 0));
    a.UpdateWorld();
    EXPECT_EQ(a.worldValid, 1);

    CTransform b(*RootTransform, Vec(1, 2, 3), Quat(0, 0, 0, 1), 1.0f);
    CVector3 p;
    EXPECT_TRUE(VectorNear(b.GetPosition(p, *RootTransform), Vec(1, 2, 3), 0));
    // Against itself a node has zero offset, no rotation and scale 1, and the tolerance of 0 asks
    // for exactly these values.
    EXPECT_TRUE(VectorNear(b.GetPosition(p, b), Vec(0, 0, 0), 0));
    CQuaternion q;
    EXPECT_TRUE(QuatNear(b.GetRotation(q, b), Quat(0, 0, 0, 1), 0));
    float s = 0;
    EXPECT_EQ(b.GetScale(s, b), 1.0f);

    CTransform c(a, Vec(0, 1, 0), Quat(0, 0, 0, 1), 3.0f);
    EXPECT_EQ(c.parent, &a);
    EXPECT_EQ(a.firstChild, &c);
    EXPECT_EQ(c.userWord, 0u);
}

TEST_F(TransformTest, WorkedExampleParentRotatedAndScaled) {
    // The quarter turn about y takes +x to -z. The child's offset (1, 0, 0) is scaled to (2, 0,
    // 0), turned to (0, 0, -2) and moved to (10, 0, -2).
    CTransform parent(*RootTransform, Vec(10, 0, 0), AxisAngle(Vec(0, 1, 0), PI / 2), 2.0f);
    CTransform child(parent, Vec(1, 0, 0), Quat(0, 0, 0, 1), 1.5f);
    CVector3 p;
    EXPECT_TRUE(VectorNear(child.GetPosition(p, *RootTransform), Vec(10, 0, -2), 1e-5f));
    EXPECT_TRUE(VectorNear(GetWorldPosition(p, child), Vec(10, 0, -2), 1e-5f));
    float s;
    // Scales multiply down the chain: 2 * 1.5 = 3.
    EXPECT_FLOAT_EQ(child.GetScale(s, *RootTransform), 3.0f);
    CQuaternion q;
    EXPECT_TRUE(QuatNear(child.GetRotation(q, *RootTransform), AxisAngle(Vec(0, 1, 0), PI / 2), 1e-7f));

    // The reverse of the example above: the world position has to come back as the local offset
    // (1, 0, 0).
    child.SetPosition(*RootTransform, Vec(10, 0, -2));
    EXPECT_TRUE(VectorNear(child.localPosition, Vec(1, 0, 0), 1e-6f));
    // The offset from the parent is (0, 4, 0). The turn about y leaves it alone and the parent's
    // scale 2 halves it.
    child.SetPosition(*RootTransform, Vec(10, 4, 0));
    EXPECT_TRUE(VectorNear(child.localPosition, Vec(0, 2, 0), 1e-6f));
}

TEST_F(TransformTest, PosesRelativeToEveryReferenceNode) {
    BuildRandomTree(14, 1);
    // The references include the node itself, its ancestors, its descendants and unrelated
    // branches.
    std::vector<CTransform*> references{RootTransform};
    for (auto& n : nodes)
        references.push_back(n.get());
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-1, 1);
    for (auto& owned : nodes) {
        CTransform& node = *owned;
        for (CTransform* r : references) {
            // Worked out anew for each pair from the two world poses, because the setters below
            // have changed the node since the previous reference.
            const WorldPose expected = InFrame(WorldOf(*r), WorldOf(node));
            CVector3 p;
            CQuaternion q;
            float s;
            node.GetPosition(p, *r);
            node.GetRotation(q, *r);
            node.GetScale(s, *r);
            EXPECT_TRUE(SamePose(WorldPose{p, q, s}, expected, 2e-5f));

            // A value set against r reads back against r; the setters leave r where it was.
            const WorldPose before = WorldOf(*r);
            const CVector3 position = Vec(u(rng), u(rng), u(rng));
            const CQuaternion rotation = AxisAngle(Vec(u(rng), u(rng), u(rng)), u(rng) * PI);
            // Lies between 0.5 and 2.5, so the node never gets a zero or negative scale.
            const float scale = 1.5f + u(rng);
            node.SetPosition(*r, position);
            node.SetRotation(*r, rotation);
            node.SetScale(*r, scale);
            // The setters have still run for these references; only reading back is skipped, since
            // r is carried along by the node.
            if (r == &node || node.IsInSubtree(*r, false)) continue; // the frame moved with the node
            EXPECT_TRUE(VectorNear(node.GetPosition(p, *r), position, 5e-5f));
            EXPECT_TRUE(SameRotation(node.GetRotation(q, *r), rotation, 2e-5f));
            EXPECT_NEAR(node.GetScale(s, *r), scale, 5e-6f);
            EXPECT_TRUE(SamePose(WorldOf(*r), before, 0));
        }
    }
    // Against the parent the values are stored as given.
    CTransform& node = *nodes.back();
    // No conversion happens against the parent, so the checks below can use a tolerance of 0.
    node.SetPosition(*node.parent, Vec(0.1f, 0.2f, 0.3f));
    node.SetRotation(*node.parent, Quat(0, 0.6f, 0, 0.8f));
    node.SetScale(*node.parent, 0.7f);
    EXPECT_TRUE(VectorNear(node.localPosition, Vec(0.1f, 0.2f, 0.3f), 0));
    EXPECT_TRUE(QuatNear(node.localRotation, Quat(0, 0.6f, 0, 0.8f), 0));
    EXPECT_EQ(node.localScale, 0.7f);
}

TEST_F(TransformTest, TranslateRotateAndScaleByAgainstReferences) {
    CTransform parent(*RootTransform, Vec(10, 0, 0), AxisAngle(Vec(0, 1, 0), PI / 2), 2.0f);
    CTransform node(parent, Vec(1, 0, 0), AxisAngle(Vec(0, 0, 1), PI / 2), 1.0f);
    CTransform other(*RootTransform, Vec(0, 5, 0), AxisAngle(Vec(1, 0, 0), 0.3f), 0.5f);
    CVector3 p, before;

    // The parent's frame is the one the local position is stored in, so the offset is simply
    // added.
    node.Translate(parent, Vec(0, 1, 0));
    EXPECT_TRUE(VectorNear(node.localPosition, Vec(1, 1, 0), 0));

    // Along the node's own axes, scaled by its own world scale: its x axis is world +y (after the z
    // quarter turn) turned about y, which leaves y alone.
    node.GetPosition(before, *RootTransform);
    node.Translate(node, Vec(1, 0, 0));
    CVector3 moved;
    node.GetPosition(p, *RootTransform).Sub(moved, before);
    // The parent's scale 2 times the node's 1 makes one step along its own axis two world units
    // long.
    EXPECT_TRUE(VectorNear(moved, Vec(0, 2, 0), 1e-5f));

    // Against any other node, the position in that node's frame moves by the offset.
    node.GetPosition(before, other);
    node.Translate(other, Vec(0.5f, -1, 2));
    node.GetPosition(p, other).Sub(moved, before);
    EXPECT_TRUE(VectorNear(moved, Vec(0.5f, -1, 2), 1e-5f));
    node.Translate(*RootTransform, Vec(1, 1, 1));
    node.GetPosition(p, *RootTransform);

    const CQuaternion q = AxisAngle(Vec(0.3f, 0.4f, -0.2f), 0.9f);
    CQuaternion expected, got, old;
    old = node.localRotation;
    // In the parent's frame the new turn comes after the old one, so q is the left factor.
    node.Rotate(parent, q);
    q.Multiply(expected, old);
    EXPECT_TRUE(QuatNear(node.localRotation, expected, 0));
    old = node.localRotation;
    // In the node's own frame the new turn comes first, so q is the right factor.
    node.Rotate(node, q);
    old.Multiply(expected, q);
    EXPECT_TRUE(QuatNear(node.localRotation, expected, 0));
    CQuaternion inOther;
    node.GetRotation(inOther, other);
    node.Rotate(other, q);
    q.Multiply(expected, inOther);
    // Compared as rotations, because the conversion through another frame may give the quaternion
    // with the opposite sign.
    EXPECT_TRUE(SameRotation(node.GetRotation(got, other), expected, 2e-6f));

    // The scale relative to any reference is multiplied by the factor; against the node itself the
    // local scale is multiplied as well.
    float s0, s1;
    // The factor is a ratio, so the reference makes no difference to the result. The rounds build
    // on one another: after four of them the local scale has grown by 1.25 to the fourth power,
    // about 2.44.
    for (const CTransform* r :
         {static_cast<const CTransform*>(&parent), static_cast<const CTransform*>(&node),
          static_cast<const CTransform*>(&other), static_cast<const CTransform*>(RootTransform)}) {
        const float local = node.localScale;
        node.GetScale(s0, other);
        node.ScaleBy(*r, 1.25f);
        EXPECT_NEAR(node.GetScale(s1, other), s0 * 1.25f, 1e-5f);
        EXPECT_NEAR(node.localScale, local * 1.25f, 1e-5f);
    }
}

TEST_F(TransformTest, ChildrenAreListedNewestFirst) {
    CTransform parent;
    CTransform a(parent, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform b(parent, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform c(parent, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    EXPECT_EQ(ChildrenOf(parent), (std::vector<CTransform*>{&c, &b, &a}));
    ExpectListsConsistent(*RootTransform);
    // Unlink takes the node out of the sibling list but keeps its parent pointer, so the two
    // disagree until LinkToParent is called.
    b.Unlink();
    EXPECT_EQ(ChildrenOf(parent), (std::vector<CTransform*>{&c, &a}));
    EXPECT_EQ(b.parent, &parent); // left as it was
    EXPECT_EQ(b.nextSibling, nullptr);
    b.LinkToParent(parent);
    // Linking again puts the node at the front, not back in its old place between c and a.
    EXPECT_EQ(ChildrenOf(parent), (std::vector<CTransform*>{&b, &c, &a}));
    ExpectListsConsistent(*RootTransform);
}

TEST_F(TransformTest, SetParentKeepsOrDropsTheWorldPoseOnRandomTrees) {
    // Fresh trees: rotations are never renormalised, so long chains of re-parenting drift on their own.
    for (unsigned trial = 0; trial < 40; ++trial) {
        // Destroys the previous tree first; otherwise the picks below would mix nodes of both
        // trees.
        nodes.clear();
        BuildRandomTree(20, 100 + trial);
        std::mt19937 rng(trial);
        for (int step = 0; step < 6; ++step) {
            CTransform& node = *nodes[rng() % nodes.size()];
            // The target may be the node itself or one of its descendants, so the refused case
            // comes up as well.
            CTransform& target = rng() % 5 == 0 ? *RootTransform : *nodes[rng() % nodes.size()];
            const bool keep = rng() % 2 == 0;
            const WorldPose before = WorldOf(node);
            const CTransform* oldParent = node.parent;
            const CVector3 local = node.localPosition;
            // Has to be worked out before the call, which changes the tree it depends on.
            const bool refused = &target == &node || node.IsInSubtree(target, false);
            node.SetParent(target, keep);
            if (refused) {
                EXPECT_EQ(node.parent, oldParent);
                // A refused call leaves the pose untouched, hence the exact comparison.
                EXPECT_TRUE(SamePose(WorldOf(node), before, 0));
                continue;
            }
            EXPECT_EQ(node.parent, &target);
            // When the target is already the parent, the node's place in the list is left open.
            if (&target != oldParent) {
                EXPECT_EQ(target.firstChild, &node);
            }
            if (keep) {
                EXPECT_TRUE(SamePose(WorldOf(node), before, 1e-5f)) << trial << " " << step;
            } else {
                // Without keeping the pose the local position is left alone, and the node moves in
                // the world with its new parent.
                EXPECT_TRUE(VectorNear(node.localPosition, local, 0));
            }
        }
        ExpectListsConsistent(*RootTransform);
    }
}

TEST_F(TransformTest, SetParentIntoOwnSubtreeIsRefused) {
    CTransform a;
    CTransform b(a, Vec(1, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform c(b, Vec(0, 1, 0), Quat(0, 0, 0, 1), 1.0f);
    // Each of the three calls would close a cycle, whether the world pose is to be kept or not.
    a.SetParent(c, true);
    a.SetParent(b, false);
    a.SetParent(a, true);
    EXPECT_EQ(a.parent, RootTransform);
    EXPECT_EQ(c.parent, &b);
    ExpectListsConsistent(*RootTransform);
    // Moving the chain's end up is fine.
    c.SetParent(a, true);
    // The moved node goes in front of b. Its position stays at (1, 0, 0) + (0, 1, 0) = (1, 1, 0).
    EXPECT_EQ(ChildrenOf(a), (std::vector<CTransform*>{&c, &b}));
    CVector3 p;
    EXPECT_TRUE(VectorNear(c.GetPosition(p, *RootTransform), Vec(1, 1, 0), 1e-6f));
}

TEST_F(TransformTest, DestroyedNodeHandsItsChildrenToItsParent) {
    CTransform grand(*RootTransform, Vec(3, 0, 0), AxisAngle(Vec(0, 0, 1), 0.4f), 2.0f);
    CTransform sibling(grand, Vec(0, 0, 1), Quat(0, 0, 0, 1), 1.0f);
    WorldPose before1, before2;
    CTransform* first;
    CTransform* second;
    {
        CTransform middle(grand, Vec(1, 2, 3), AxisAngle(Vec(1, 1, 0), 1.1f), 0.5f);
        // Allocated on the heap so that both children outlive middle. As locals of this block they
        // would be destroyed before it, and nothing would be left to hand over.
        first = new CTransform(middle, Vec(1, 0, 0), AxisAngle(Vec(0, 1, 0), 0.2f), 3.0f);
        second = new CTransform(middle, Vec(0, -1, 0), Quat(0, 0, 0, 1), 1.0f);
        before1 = WorldOf(*first);
        before2 = WorldOf(*second);
    }
    EXPECT_EQ(first->parent, &grand);
    EXPECT_EQ(second->parent, &grand);
    // The local values are converted to the new parent, so the world pose survives within rounding
    // although middle's turn and scale are gone.
    EXPECT_TRUE(SamePose(WorldOf(*first), before1, 1e-5f));
    EXPECT_TRUE(SamePose(WorldOf(*second), before2, 1e-5f));
    ExpectListsConsistent(*RootTransform);
    delete first;
    delete second;
    // Deleting the two leaves only the child that was there from the start.
    EXPECT_EQ(ChildrenOf(grand), std::vector<CTransform*>{&sibling});
}

TEST_F(TransformTest, TheRootCannotBeChanged) {
    CTransform& root = *RootTransform;
    CTransform node(root, Vec(1, 2, 3), AxisAngle(Vec(0, 1, 0), 1), 2.0f);
    const float two = 2.0f;
    // The calls below use both the root itself and a child as reference or target, and none of
    // them may have an effect.
    root.SetPosition(root, Vec(1, 1, 1));
    root.SetPosition(node, Vec(1, 1, 1));
    root.Translate(root, Vec(1, 1, 1));
    root.Translate(node, Vec(1, 1, 1));
    root.SetRotation(root, AxisAngle(Vec(1, 0, 0), 1));
    root.Rotate(node, AxisAngle(Vec(1, 0, 0), 1));
    root.SetScale(root, two);
    root.ScaleBy(node, two);
    // Would hang the root under its own child.
    root.SetParent(node, true);
    root.Detach(true);
    root.Assign(node);
    root.LinkToParent(node);
    EXPECT_TRUE(SamePose(WorldOf(root), WorldPose{Vec(0, 0, 0), Quat(0, 0, 0, 1), 1}, 0));
    EXPECT_TRUE(VectorNear(root.localPosition, Vec(0, 0, 0), 0));
    EXPECT_EQ(root.localScale, 1.0f);
    EXPECT_EQ(root.parent, nullptr);
    EXPECT_EQ(root.worldValid, 1);
    // Shows that neither SetParent nor LinkToParent entered the root in the node's child list.
    EXPECT_EQ(node.firstChild, nullptr);
    // The root's pose against another node is the inverse of that node's.
    CVector3 p;
    // With the node's scale at 2, the root seen from it has scale 1 / 2 = 0.5, and its position is
    // the node's offset negated, turned back and halved.
    const WorldPose expected = InFrame(WorldOf(node), WorldOf(root));
    CQuaternion q;
    float s;
    EXPECT_TRUE(
        SamePose(WorldPose{root.GetPosition(p, node), root.GetRotation(q, node), root.GetScale(s, node)},
                 expected, 1e-6f));
}

TEST_F(TransformTest, DetachMovesChildrenUpAndTheNodeUnderTheRoot) {
    CTransform top(*RootTransform, Vec(0, 0, 5), AxisAngle(Vec(0, 1, 0), 0.5f), 2.0f);
    CTransform child(top, Vec(1, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    // Directly under the root: nothing, children included.
    top.Detach(true);
    EXPECT_EQ(child.parent, &top);
    EXPECT_EQ(top.parent, RootTransform);

    CTransform middle(top, Vec(0, 3, 0), AxisAngle(Vec(1, 0, 0), 0.7f), 0.5f);
    CTransform leaf(middle, Vec(2, 0, 0), Quat(0, 0, 0, 1), 4.0f);
    const WorldPose middleBefore = WorldOf(middle), leafBefore = WorldOf(leaf);
    // The leaf goes to the old parent, top, rather than along with middle, and both keep their
    // world pose.
    middle.Detach(true);
    EXPECT_EQ(middle.parent, RootTransform);
    EXPECT_EQ(middle.firstChild, nullptr);
    EXPECT_EQ(leaf.parent, &top);
    EXPECT_TRUE(SamePose(WorldOf(middle), middleBefore, 1e-5f));
    EXPECT_TRUE(SamePose(WorldOf(leaf), leafBefore, 1e-5f));

    // Without keeping the pose the local values stay and become world values.
    const CVector3 local = child.localPosition;
    child.Detach(false);
    EXPECT_EQ(child.parent, RootTransform);
    CVector3 p;
    // The local (1, 0, 0), until now turned and scaled by top, is read directly as a world
    // position.
    EXPECT_TRUE(VectorNear(child.GetPosition(p, *RootTransform), local, 0));
}

TEST_F(TransformTest, ZeroScaleAgainstTheParentIsStored) {
    const float zero = 0.0f;
    CTransform top(*RootTransform, Vec(1, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform child(top, Vec(0, 2, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform grandchild(child, Vec(0, 0, 3), Quat(0, 0, 0, 1), 5.0f);
    top.SetScale(*RootTransform, zero); // the parent is the root
    EXPECT_EQ(top.localScale, 0.0f);
    float s;
    EXPECT_EQ(top.GetScale(s, *RootTransform), 0.0f);   // copied for a child of the root
    EXPECT_EQ(child.GetScale(s, *RootTransform), 1.0f); // 0 x 1 becomes 1
    // The child's world scale counts as 1 by the rule above, so the product here is 1 * 5.
    EXPECT_EQ(grandchild.GetScale(s, *RootTransform), 5.0f);
    CVector3 p;
    // The position still uses top's stored scale of 0: (1, 0, 0) + 0 * (0, 2, 0) = (1, 0, 0).
    EXPECT_TRUE(VectorNear(child.GetPosition(p, *RootTransform), Vec(1, 0, 0), 0)); // collapsed on top
    // One level further down the parent's world scale is 1 again, so the offset (0, 0, 3) counts
    // in full.
    EXPECT_TRUE(VectorNear(grandchild.GetPosition(p, *RootTransform), Vec(1, 0, 3), 0));

    child.SetScale(top, zero);
    EXPECT_EQ(child.localScale, 0.0f);
    EXPECT_EQ(child.GetScale(s, *RootTransform), 1.0f); // deeper: the product rule
    // Against other references the scale rule applies to what is stored.
    grandchild.SetScale(*RootTransform, zero);
    // The value worked out for the local scale is 0 and is replaced by 1, unlike the direct case
    // against the parent, where 0 is kept.
    EXPECT_EQ(grandchild.localScale, 1.0f);
}

TEST_F(TransformTest, WorldCacheIsLazyAndInvalidatedDownwards) {
    CTransform a(*RootTransform, Vec(1, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform b(a, Vec(0, 1, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform c(b, Vec(0, 0, 1), Quat(0, 0, 0, 1), 1.0f);
    CTransform d(a, Vec(2, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform other(*RootTransform, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    EXPECT_EQ(c.worldValid, 0);
    c.UpdateWorld();
    EXPECT_EQ(a.worldValid, 1); // ancestors brought up to date with it
    EXPECT_EQ(b.worldValid, 1);
    EXPECT_EQ(d.worldValid, 0); // siblings are not
    other.UpdateWorld();
    CVector3 p;
    // The cached field can be read directly here because UpdateWorld has just filled it.
    EXPECT_TRUE(VectorNear(c.worldPosition, Vec(1, 1, 1), 0));

    a.SetPosition(*RootTransform, Vec(5, 0, 0));
    // Moving a node marks its whole subtree as out of date, while the unrelated branch stays
    // valid.
    EXPECT_EQ(a.worldValid, 0);
    EXPECT_EQ(b.worldValid, 0);
    EXPECT_EQ(c.worldValid, 0);
    EXPECT_EQ(other.worldValid, 1);
    EXPECT_TRUE(VectorNear(c.GetPosition(p, *RootTransform), Vec(5, 1, 1), 0));

    // A valid node below an invalid one cannot occur, so the walk stops at invalid nodes.
    b.UpdateWorld();
    // It was the GetPosition call above that brought c up to date; UpdateWorld works upwards to
    // the ancestors and not down to the children.
    EXPECT_EQ(c.worldValid, 1);
    b.SetPosition(a, Vec(0, 2, 0));
    EXPECT_EQ(c.worldValid, 0);
    EXPECT_TRUE(VectorNear(c.GetPosition(p, *RootTransform), Vec(5, 2, 1), 0));
}

TEST_F(TransformTest, AssignAndCopyMakeSiblingsWithTheSameLocalValues) {
    CTransform parent(*RootTransform, Vec(1, 0, 0), Quat(0, 0, 0, 1), 2.0f);
    CTransform source(parent, Vec(1, 2, 3), AxisAngle(Vec(0, 0, 1), 0.3f), 1.5f);
    CTransform copy(source);
    // The copy becomes a sibling of its source, not a child, and goes to the front of the parent's
    // list.
    EXPECT_EQ(copy.parent, &parent);
    EXPECT_EQ(parent.firstChild, &copy);
    EXPECT_TRUE(VectorNear(copy.localPosition, source.localPosition, 0));
    EXPECT_TRUE(QuatNear(copy.localRotation, source.localRotation, 0));
    EXPECT_EQ(copy.localScale, 1.5f);
    // The local values are copied but the world cache is not taken over as valid.
    EXPECT_EQ(copy.worldValid, 0);
    EXPECT_EQ(copy.firstChild, nullptr);

    CTransform mover(*RootTransform, Vec(9, 9, 9), Quat(0, 0, 0, 1), 1.0f);
    CTransform moverChild(mover, Vec(0, 1, 0), Quat(0, 0, 0, 1), 1.0f);
    // Assignment re-parents as well: mover leaves the root and goes beside source, with source's
    // local values.
    mover = source;
    EXPECT_EQ(mover.parent, &parent);
    EXPECT_EQ(moverChild.parent, &mover); // children stay
    // The child follows: mover's world is (1, 0, 0) + 2 (1, 2, 3), turned 0.3 about z, scale 3.
    CVector3 p;
    // The mover's origin is (3, 4, 6). The child's offset (0, 1, 0) is scaled to (0, 3, 0) and
    // turned to (-3 sin 0.3, 3 cos 0.3, 0).
    EXPECT_TRUE(VectorNear(moverChild.GetPosition(p, *RootTransform),
                           Vec(3 - 3 * std::sin(0.3f), 4 + 3 * std::cos(0.3f), 6), 1e-5f));
    CVector3 sourceWorld;
    source.GetPosition(sourceWorld, *RootTransform);
    // The same parent and the same local values go through the same arithmetic, so the positions
    // match exactly.
    EXPECT_TRUE(VectorNear(mover.GetPosition(p, *RootTransform), sourceWorld, 0));

    // From the root: under the root with identity values.
    mover.Assign(*RootTransform);
    EXPECT_EQ(mover.parent, RootTransform);
    EXPECT_TRUE(VectorNear(mover.localPosition, Vec(0, 0, 0), 0));
    EXPECT_EQ(mover.localScale, 1.0f);

    // Beside its own child would make a cycle: nothing.
    CTransform grandChild(moverChild, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    mover.Assign(grandChild);
    // The parent of moverChild is mover itself, so becoming its sibling would mean hanging under
    // itself.
    mover.Assign(moverChild);
    EXPECT_EQ(mover.parent, RootTransform);
    EXPECT_EQ(moverChild.parent, &mover);
    ExpectListsConsistent(*RootTransform);
}

TEST_F(TransformTest, IsInSubtree) {
    CTransform a;
    CTransform a1(a, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform a11(a1, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform a2(a, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f); // a's children: a2, a1
    CTransform a21(a2, Vec(0, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    CTransform b;
    // With siblings set, the search also covers the siblings after self and what hangs below them.
    // As a2 comes before a1 in the list, a2 finds a1 and a11, but a1 does not find a2 or a21. The
    // node itself is not counted.
    struct Case {
        const CTransform* self;
        const CTransform* node;
        bool siblings, expected;
    } cases[] = {
        {&a, &a1, false, true},
        {&a, &a11, false, true},
        {&a, &a, false, false},
        {&a, &b, false, false},
        {&a1, &a11, false, true},
        {&a1, &a2, false, false},
        {&a2, &a1, false, false},
        {&a2, &a1, true, true},
        {&a2, &a11, true, true},
        {&a1, &a2, true, false},
        {&a1, &a21, true, false},
        {&a11, &a, true, false},
        {&a, RootTransform, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.self->IsInSubtree(*c.node, c.siblings), c.expected);
}

TEST_F(TransformTest, PointsMapBetweenFrames) {
    CTransform a(*RootTransform, Vec(5, 0, 0), AxisAngle(Vec(0, 1, 0), 0.8f), 2.0f);
    CTransform b(a, Vec(0, 1, 0), AxisAngle(Vec(1, 0, 0), -0.4f), 0.5f);
    CTransform c(*RootTransform, Vec(-1, 2, 0), AxisAngle(Vec(0, 0, 1), 1.3f), 3.0f);
    CVector3 out, world;
    TransformPointBetween(out, a, a, Vec(1, 2, 3));
    EXPECT_TRUE(VectorNear(out, Vec(1, 2, 3), 1e-6f));
    // b's point in c's frame equals the world point of b's point taken into c.
    TransformPointBetween(world, *RootTransform, b, Vec(0.3f, -0.2f, 1));
    // Goes from b to c in one call; taking the result on to the root must give the same world
    // point as the direct way above.
    TransformPointBetween(out, c, b, Vec(0.3f, -0.2f, 1));
    CVector3 back;
    TransformPointBetween(back, *RootTransform, c, out);
    EXPECT_TRUE(VectorNear(back, world, 1e-5f));
    // The origin of b in a's frame is b's position against a.
    CVector3 position;
    // The origin maps to the node's own position, which ties this function to GetPosition.
    TransformPointBetween(out, a, b, Vec(0, 0, 0));
    EXPECT_TRUE(VectorNear(out, b.GetPosition(position, a), 1e-6f));
}

TEST_F(TransformTest, ResetCutsLeftoverNodesLoose) {
    auto leftover = std::make_unique<CTransform>(*RootTransform, Vec(1, 2, 3), Quat(0, 0, 0, 1), 2.0f);
    // Held by a plain pointer so that it outlives leftover; the test has to delete it before
    // TearDown looks for nodes under the root.
    CTransform* child = new CTransform(*leftover, Vec(1, 0, 0), Quat(0, 0, 0, 1), 1.0f);
    ResetRootTransform();
    EXPECT_EQ(RootTransform->firstChild, nullptr);
    // The reset cuts the link from both sides, so leftover holds no pointer to the root.
    EXPECT_EQ(leftover->parent, nullptr);
    // A loose node behaves as if it hung under an identity frame, and is destroyed safely.
    CVector3 p;
    // The loose parent's local values act as world values: (1, 2, 3) + 2 * (1, 0, 0) = (3, 2, 3).
    EXPECT_TRUE(VectorNear(child->GetPosition(p, *RootTransform), Vec(3, 2, 3), 0));
    leftover->SetPosition(*RootTransform, Vec(0, 0, 0));
    // Puts the loose node back into the root's list, so that its destruction below can hand the
    // child to the root.
    leftover->SetParent(*RootTransform, true);
    EXPECT_EQ(leftover->parent, RootTransform);
    EXPECT_TRUE(VectorNear(child->GetPosition(p, *RootTransform), Vec(2, 0, 0), 0));
    leftover.reset();
    // The usual hand-over on destruction works again once the node is linked.
    EXPECT_EQ(child->parent, RootTransform);
    delete child;
}

} // namespace
} // namespace Zarngen
