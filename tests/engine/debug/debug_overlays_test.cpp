// Plane signs, box-tree leaves with their counts and camera volumes, compared with the same shapes
// drawn through the 3D primitives directly.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/debug/debug_draw_3d.h"
#include "engine/debug/debug_overlays.h"
#include "engine/scene/box_tree.h"
#include "tests/engine/debug/debug_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

namespace {

class DebugOverlays : public ::testing::Test {
  protected:
    void SetUp() override { SetDebugView(camera); }
    CCamera camera;
    CTransform node;
    DebugImage image;
    DebugImage expected;
    const uint32_t colour = 0xFF20C040;
};

CVector3 Plus(const CVector3& p, const CVector3& d, float k) {
    return V(p.x + k * d.x, p.y + k * d.y, p.z + k * d.z);
}

std::unique_ptr<CBoxTreeLeaf> Leaf(const AxisBox& box, std::vector<uint16_t> elements) {
    auto leaf = std::make_unique<CBoxTreeLeaf>();
    leaf->box = box;
    leaf->elements.assign(elements.begin(), elements.end());
    return leaf;
}

void ExpectLeaf(DebugImage& image, const CCamera& camera, const CTransform& node, const AxisBox& b,
                const char* count, const ClipRect& clip) {
    DrawAxisBox3D(image, camera, node, DebugAxisBox{b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z},
                  clip, DEBUG_RED);
    DrawPoint3DFull(image, camera, node,
                    V((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2), count,
                    DEBUG_WHITE);
}

} // namespace

TEST_F(DebugOverlays, PlaneSignsUseTheFallbackDirectionForFlatNormals) {
    struct Case {
        CVector3 normal, v, w;
    };
    const Case cases[] = {
        {V(0, 1, 0), V(0, 0, 1), V(-1, 0, 0)}, // (n.z, 0, -n.x) vanishes: (0, -n.z, n.y)
        {V(1, 0, 0), V(0, 0, -1), V(0, -1, 0)},
        {V(0, 0, -1), V(-1, 0, 0), V(0, -1, 0)},
        {V(0, 2, 0), V(0, 0, 2), V(-4, 0, 0)}, // directions are not normalised
    };
    const CVector3 p = V(1, 2, 40);
    for (const Case& c : cases) {
        DebugImage drawn, want;
        DrawPlaneSign3DFull(drawn, camera, node, c.normal, p, colour);
        DrawAxes3DFull(want, camera, node, p, Plus(p, c.normal, 15), colour);
        DrawAxes3DFull(want, camera, node, Plus(p, c.v, -5), Plus(p, c.v, 5), colour);
        DrawAxes3DFull(want, camera, node, Plus(p, c.w, -5), Plus(p, c.w, 5), colour);
        EXPECT_TRUE(SameImage(drawn, want))
            << "normal " << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
}

TEST_F(DebugOverlays, PlanesAndPlaneListsDrawTheSignAtNormalTimesD) {
    const std::vector<DbPlane> planes = {{0, 0, -1, -40}, {0, 1, 0, 3}, {1, 0, 0, -6}};
    DrawPlaneList3DFull(image, camera, node, planes, colour);
    DrawPlaneSign3DFull(expected, camera, node, V(0, 0, -1), V(0, 0, 40), colour);
    DrawPlaneSign3DFull(expected, camera, node, V(0, 1, 0), V(0, 3, 0), colour); // at the eye: dropped
    DrawPlaneSign3DFull(expected, camera, node, V(1, 0, 0), V(-6, 0, 0), colour);
    EXPECT_TRUE(SameImage(image, expected));

    DebugImage one, oneExpected;
    const ClipRect clip{0, 40, 40, 0};
    DrawPlane3D(one, camera, node, planes[0], clip, colour);
    DrawPlaneSign3D(oneExpected, camera, node, V(0, 0, -1), V(0, 0, 40), clip, colour);
    EXPECT_TRUE(SameImage(one, oneExpected));
    EXPECT_FALSE(one.Lit().empty());
}

TEST_F(DebugOverlays, BoxTreeLeavesWithTheirCounts) {
    // A tree of a single leaf, built as the game builds them: one red box and the count 1.
    const AxisBox single{V(-4, -4, 20), V(4, 4, 28)};
    BoxTreeHolder tree;
    BuildBoxTreeFromBoxes(std::vector<AxisBox>{single}, tree, 1);
    DrawBoxTreeFull(image, camera, node, tree);
    ExpectLeaf(expected, camera, node, single, "1", ImageBounds(expected));
    EXPECT_TRUE(SameImage(image, expected));

    // Two leaves under an inner node whose box is not drawn; an empty leaf is labelled 0. Boxes are cut
    // by the clip rectangle, labels by the image only.
    const AxisBox a{V(-6, -6, 20), V(-1, -1, 24)}, b{V(1, 1, 20), V(6, 6, 24)};
    BoxTreeHolder pair = std::make_unique<CBoxTreeNode>();
    pair->box = AxisBox{V(-20, -20, 10), V(20, 20, 30)};
    pair->left = Leaf(a, {3, 4, 5});
    pair->right = Leaf(b, {});
    const ClipRect clip{0, 40, 40, 0};
    DebugImage drawn, want;
    DrawBoxTree(drawn, camera, node, pair, clip);
    ExpectLeaf(want, camera, node, a, "3", clip);
    ExpectLeaf(want, camera, node, b, "0", clip);
    EXPECT_TRUE(SameImage(drawn, want));

    // No tree draws nothing.
    DebugImage blank;
    DrawBoxTreeFull(blank, camera, node, BoxTreeHolder{});
    EXPECT_TRUE(blank.Lit().empty());
}

TEST_F(DebugOverlays, OrientedBoxTreeLeaves) {
    OrientedBoxTreeHolder root = std::make_unique<COrientedBoxTreeNode>();
    root->box.Set(V(0, 0, 25), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), 20, 20, 10);
    root->left = std::make_unique<COrientedBoxTreeNode>();
    root->left->box.Set(V(-3, 0, 22), V(0.8f, 0.6f, 0), V(-0.6f, 0.8f, 0), V(0, 0, 1), 2, 3, 1);
    root->left->elements = {7, 8};
    root->right = std::make_unique<COrientedBoxTreeNode>();
    root->right->box.Set(V(4, 2, 26), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), 1, 1, 1);
    DrawOrientedBoxTreeFull(image, camera, node, root);
    DrawBox3DFull(expected, camera, node, root->left->box, DEBUG_RED);
    DrawPoint3DFull(expected, camera, node, root->left->box.centre, "2", DEBUG_WHITE);
    DrawBox3DFull(expected, camera, node, root->right->box, DEBUG_RED);
    DrawPoint3DFull(expected, camera, node, root->right->box.centre, "0", DEBUG_WHITE);
    EXPECT_TRUE(SameImage(image, expected));
}

TEST_F(DebugOverlays, CameraVolumes) {
    // The drawn camera: 30 ahead of the viewer, turned to look along +x, far plane at 20.
    CCamera drawn;
    SetDebugView(drawn);
    drawn.SetFar(20.0f);
    drawn.name = "cam";
    CQuaternion quarter;
    quarter.SetAxisAngle(V(0, 1, 0), 1.5707964f);
    drawn.frame.SetPosition(*RootTransform, V(0, 0, 30));
    drawn.frame.SetRotation(*RootTransform, quarter);

    // Corners of the viewport at depth z in the drawn camera's frame.
    auto corner = [&](float column, float row, float z) {
        return V((column - 32.0f) / 32.0f * z, (row - 32.0f) / 32.0f * z, z);
    };
    const CTransform& eye = drawn.frame;
    auto line = [&](DebugImage& target, const CVector3& a, const CVector3& b) {
        DrawLink3DFull(target, camera, eye, a, eye, b, colour);
    };

    // Perspective: four rays from the eye and the far rectangle, nothing on the near plane.
    {
        DebugImage drawnImage, want;
        DrawCameraVolumeFull(drawnImage, camera, drawn, colour);
        const CVector3 lt = corner(0, 0, 20), rt = corner(63, 0, 20), lb = corner(0, 63, 20),
                       rb = corner(63, 63, 20);
        DrawText3DFull(want, camera, eye, "cam");
        const CVector3 o = V(0, 0, 0);
        line(want, o, lt);
        line(want, o, lb);
        line(want, o, rt);
        line(want, o, rb);
        line(want, lt, rt);
        line(want, rt, rb);
        line(want, rb, lb);
        line(want, lb, lt);
        EXPECT_TRUE(SameImage(drawnImage, want));
        DebugImage tripod;
        DrawText3DFull(tripod, camera, eye, "cam");
        EXPECT_GT(drawnImage.Lit().size(), tripod.Lit().size() + 40);
    }
    // Orthographic: the rectangle at depth 0, the one at the far plane and the four joining edges.
    {
        // A wide volume seen at a slant, so that each of its twelve edges shows on its own.
        SetDebugView(drawn, PROJECTION_ORTHOGRAPHIC);
        drawn.SetScale(4.0f, 4.0f);
        drawn.SetFar(20.0f);
        CQuaternion slant;
        slant.SetAxisAngle(V(0.6f, 0.8f, 0), 0.9f);
        drawn.frame.SetRotation(*RootTransform, slant);
        DebugImage drawnImage, want;
        DrawCameraVolumeFull(drawnImage, camera, drawn, colour);
        auto at = [&](float column, float row, float z) {
            return V((column - 32.0f) / 4.0f, (row - 32.0f) / 4.0f, z);
        };
        DrawText3DFull(want, camera, eye, "cam");
        const float cols[4] = {0, 63, 63, 0}, rows[4] = {0, 0, 63, 63};
        for (int k = 0; k < 4; ++k)
            line(want, at(cols[k], rows[k], 20), at(cols[(k + 1) % 4], rows[(k + 1) % 4], 20));
        for (int k = 0; k < 4; ++k)
            line(want, at(cols[k], rows[k], 0), at(cols[(k + 1) % 4], rows[(k + 1) % 4], 0));
        for (int k = 0; k < 4; ++k)
            line(want, at(cols[k], rows[k], 0), at(cols[k], rows[k], 20));
        EXPECT_TRUE(SameImage(drawnImage, want));
        drawn.frame.SetRotation(*RootTransform, quarter);
    }
    // Towards a focal point: the viewport on z = 0 and four lines to the focal point.
    {
        SetDebugView(drawn, PROJECTION_WINDOW);
        drawn.SetEyePoint(V(0.5f, 0.25f, -10));
        DebugImage drawnImage, want;
        DrawCameraVolumeFull(drawnImage, camera, drawn, colour);
        auto at = [&](float column, float row) {
            return V((column - 32.0f) / 32.0f, (row - 32.0f) / 32.0f, 0);
        };
        DrawText3DFull(want, camera, eye, "cam");
        const float cols[4] = {0, 63, 63, 0}, rows[4] = {0, 0, 63, 63};
        for (int k = 0; k < 4; ++k)
            line(want, at(cols[k], rows[k]), at(cols[(k + 1) % 4], rows[(k + 1) % 4]));
        for (int k = 0; k < 4; ++k)
            line(want, at(cols[k], rows[k]), V(0.5f, 0.25f, -10));
        EXPECT_TRUE(SameImage(drawnImage, want));
    }
    // Any other kind: the tripod and the name only.
    {
        drawn.SetProjectionKind(0);
        DebugImage drawnImage, want;
        DrawCameraVolumeFull(drawnImage, camera, drawn, colour);
        DrawText3DFull(want, camera, eye, "cam");
        EXPECT_TRUE(SameImage(drawnImage, want));
        EXPECT_FALSE(want.Lit().empty());
    }
}
