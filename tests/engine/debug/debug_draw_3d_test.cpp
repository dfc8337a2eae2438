// 3D debug shapes drawn into a small image and compared with the same lines drawn directly in 2D.
#include <gtest/gtest.h>

#include <vector>

#include "engine/debug/debug_draw_3d.h"
#include "tests/engine/debug/debug_fixture.h"

using namespace Zarngen;
using namespace Zarngen::test;

namespace {

class DebugDraw3D : public ::testing::Test {
  protected:
    void SetUp() override { SetDebugView(camera); }
    CCamera camera;
    CTransform node; // identity: node points are camera-space points
    DebugImage image;
    DebugImage expected;
    const uint32_t colour = 0xFF123456;
};

} // namespace

TEST_F(DebugDraw3D, TripodDrawsItsAxesThenTheLabel) {
    node.SetPosition(*RootTransform, V(0, 0, 20));
    DrawText3DFull(image, camera, node, "N");
    // Origin (32, 32); x end at (48, 32); y end at (32, 48); z end straight ahead at (32, 32).
    DrawImageLineFull(expected, {32, 32}, {48, 32}, DEBUG_RED);
    DrawImageLineFull(expected, {32, 32}, {32, 48}, DEBUG_GREEN);
    DrawImageLineFull(expected, {32, 32}, {32, 32}, DEBUG_BLUE);
    DrawImageTextFull(expected, {32, 32}, "N", DEBUG_WHITE);
    EXPECT_TRUE(SameImage(image, expected));

    // The clip form cuts everything, the label included, at the rectangle.
    DebugImage clipped, clippedExpected;
    const ClipRect clip{30, 40, 40, 30}; // top, bottom, right, left
    DrawText3D(clipped, camera, node, "N", clip);
    DrawImageLine(clippedExpected, {32, 32}, {48, 32}, clip, DEBUG_RED);
    DrawImageLine(clippedExpected, {32, 32}, {32, 48}, clip, DEBUG_GREEN);
    DrawImageLine(clippedExpected, {32, 32}, {32, 32}, clip, DEBUG_BLUE);
    DrawImageText(clippedExpected, {32, 32}, "N", clip, DEBUG_WHITE);
    EXPECT_TRUE(SameImage(clipped, clippedExpected));
}

TEST_F(DebugDraw3D, TripodScalesWithTheNode) {
    node.SetPosition(*RootTransform, V(0, 0, 40));
    DrawText3DFull(image, camera, node, "");
    EXPECT_EQ(image.At(40, 32), Stored(DEBUG_RED));
    EXPECT_EQ(image.At(41, 32), 0u);
    float two = 2.0f;
    node.SetScale(*RootTransform, two);
    DebugImage doubled;
    // At scale 2 the node's origin stays; its axes reach 20 units: (48, 32) and (32, 48).
    DrawText3DFull(doubled, camera, node, "");
    EXPECT_EQ(doubled.At(48, 32), Stored(DEBUG_RED));
    EXPECT_EQ(doubled.At(49, 32), 0u);
    EXPECT_EQ(doubled.At(32, 48), Stored(DEBUG_GREEN));
}

TEST_F(DebugDraw3D, TripodWithAnyPointBeforeTheNearPlaneDrawsNothing) {
    struct Case {
        CVector3 position;
        float turn; // about y
    };
    const Case cases[] = {
        {V(0, 0, -20), 0.0f},     // behind the eye
        {V(0, 0, 0.5f), 0.0f},    // origin nearer than the near plane
        {V(0, 0, 5), 1.5707964f}, // origin visible, x axis end at z = -5
        {V(0, 0, 5), 3.1415927f}, // z axis end at z = -5
    };
    for (const Case& c : cases) {
        CQuaternion q;
        q.SetAxisAngle(V(0, 1, 0), c.turn);
        node.SetPosition(*RootTransform, c.position);
        node.SetRotation(*RootTransform, q);
        DebugImage blank;
        DrawText3DFull(blank, camera, node, "label");
        EXPECT_TRUE(blank.Lit().empty()) << "node at z " << c.position.z << ", turn " << c.turn;
    }
}

TEST_F(DebugDraw3D, SegmentsAndLinks) {
    camera.SetFar(100.0f);
    // One end beyond the far plane: still drawn, cut by the image only.
    DrawAxes3DFull(image, camera, node, V(-5, 0, 20), V(1000, 0, 2000), colour);
    DrawImageLineFull(expected, Pixel(V(-5, 0, 20)), Pixel(V(1000, 0, 2000)), colour);
    EXPECT_TRUE(SameImage(image, expected));

    // One end nearer than the near plane: nothing.
    DebugImage blank;
    DrawAxes3DFull(blank, camera, node, V(0, 0, 0.5f), V(3, 3, 10), colour);
    DrawAxes3D(blank, camera, node, V(3, 3, 10), V(0, 0, -4), ImageBounds(blank), colour);
    EXPECT_TRUE(blank.Lit().empty());

    // A link runs from a point of one node to a point of another.
    CTransform other;
    other.SetPosition(*RootTransform, V(0, 0, 10));
    DebugImage link, linkExpected;
    const ClipRect clip{0, 40, 40, 0};
    DrawLink3D(link, camera, node, V(-4, -4, 8), other, V(2, 3, 0), clip, colour);
    DrawImageLine(linkExpected, Pixel(V(-4, -4, 8)), Pixel(V(2, 3, 10)), clip, colour);
    EXPECT_TRUE(SameImage(link, linkExpected));
    DebugImage linkFull, linkFullExpected;
    DrawLink3DFull(linkFull, camera, node, V(-4, -4, 8), other, V(2, 3, 0), colour);
    DrawImageLineFull(linkFullExpected, Pixel(V(-4, -4, 8)), Pixel(V(2, 3, 10)), colour);
    EXPECT_TRUE(SameImage(linkFull, linkFullExpected));
    EXPECT_GT(linkFull.Lit().size(), link.Lit().size());
}

TEST(DebugBoxCorners, NumberingOfOrientedAndAxisBoxes) {
    OrientedBox box;
    box.Set(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), 1, 2, 3);
    CVector3 c[8];
    OrientedBoxCorners(box, c);
    const CVector3 oriented[8] = {V(-1, -2, 3),  V(1, -2, 3),  V(1, 2, 3),  V(-1, 2, 3),
                                  V(-1, -2, -3), V(1, -2, -3), V(1, 2, -3), V(-1, 2, -3)};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(c[k].x, oriented[k].x) << k;
        EXPECT_EQ(c[k].y, oriented[k].y) << k;
        EXPECT_EQ(c[k].z, oriented[k].z) << k;
    }
    AxisBoxCorners(DebugAxisBox{0, 0, 0, 1, 1, 1}, c);
    const CVector3 aligned[8] = {V(0, 1, 0), V(0, 1, 1), V(1, 1, 1), V(1, 1, 0),
                                 V(0, 0, 0), V(0, 0, 1), V(1, 0, 1), V(1, 0, 0)};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(c[k].x, aligned[k].x) << k;
        EXPECT_EQ(c[k].y, aligned[k].y) << k;
        EXPECT_EQ(c[k].z, aligned[k].z) << k;
    }
}

TEST_F(DebugDraw3D, BoxesDrawTheirTwelveEdgesAndDropThoseReachingTheNearPlane) {
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // In front; straddling the near plane (z from 0.5 to 6); a box whose corners all lie in front.
    const DebugAxisBox boxes[] = {{-3, -2, 8, 4, 3, 12}, {-3, -2, 0.5f, 4, 3, 6}, {-10, -10, 20, 10, 10, 30}};
    for (const DebugAxisBox& b : boxes) {
        DebugImage drawn, want;
        DrawAxisBox3DFull(drawn, camera, node, b, colour);
        CVector3 c[8];
        AxisBoxCorners(b, c);
        int kept = 0;
        for (const auto& e : edges) {
            if (c[e[0]].z < 1.0f || c[e[1]].z < 1.0f) continue;
            DrawImageLineFull(want, Pixel(c[e[0]]), Pixel(c[e[1]]), colour);
            ++kept;
        }
        EXPECT_TRUE(SameImage(drawn, want)) << "box from z " << b.minZ;
        EXPECT_EQ(kept, b.minZ < 1.0f ? 4 : 12);

        // The oriented box of the same shape draws the same edges.
        OrientedBox o;
        o.Set(V((b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2), V(1, 0, 0), V(0, 1, 0),
              V(0, 0, 1), (b.maxX - b.minX) / 2, (b.maxY - b.minY) / 2, (b.maxZ - b.minZ) / 2);
        DebugImage orientedImage;
        DrawBox3DFull(orientedImage, camera, node, o, colour);
        EXPECT_TRUE(SameImage(orientedImage, want)) << "box from z " << b.minZ;
    }
}

TEST_F(DebugDraw3D, PolygonOutlines) {
    const std::vector<CVector3> vertices = {V(-8, -8, 16), V(8, -8, 16), V(0, 8, 16), V(4, 4, 8)};
    const std::vector<DebugPolygon> polygons = {{0, 1, 2}, {}, {3}, {0, 9, 1}};
    DrawPolygons3DFull(image, camera, node, vertices, polygons, colour);
    const ScreenPoint p[4] = {Pixel(vertices[0]), Pixel(vertices[1]), Pixel(vertices[2]), Pixel(vertices[3])};
    // The triangle: 0-1, 1-2, then closed 0-2; the empty polygon draws nothing; one index is a
    // single point; an index past the vertices drops the edges that use it (0-1 remains).
    DrawImageLineFull(expected, p[0], p[1], colour);
    DrawImageLineFull(expected, p[1], p[2], colour);
    DrawImageLineFull(expected, p[0], p[2], colour);
    DrawImageLineFull(expected, p[3], p[3], colour);
    EXPECT_TRUE(SameImage(image, expected));
    EXPECT_EQ(image.At(p[3].x, p[3].y), Stored(colour));
}

TEST_F(DebugDraw3D, SphereOfDots) {
    // Radius 0: all 163 dots on the centre's pixel, the last in the given colour.
    DrawSphere3D(image, camera, node, V(2, 2, 16), 0.0f, colour);
    const ScreenPoint c = Pixel(V(2, 2, 16));
    EXPECT_EQ(image.Lit(), (std::set<std::pair<int, int>>{{c.x, c.y}}));
    EXPECT_EQ(image.At(c.x, c.y), Stored(colour));

    // The dots cover the node's positive z half. Just beyond the near plane, that half facing away
    // from the eye is drawn whole; turned toward the eye only the ring at elevation 0 stays in front:
    // 18 dots and the white centre.
    DebugImage away, toward;
    node.SetPosition(*RootTransform, V(0, 0, 1.001f));
    DrawSphere3D(away, camera, node, V(0, 0, 0), 0.5f, colour);
    EXPECT_EQ(away.At(32, 32), Stored(DEBUG_WHITE));
    EXPECT_GT(away.Lit().size(), 19u);
    CQuaternion half;
    half.SetAxisAngle(V(0, 1, 0), 3.1415927f);
    node.SetRotation(*RootTransform, half);
    DrawSphere3D(toward, camera, node, V(0, 0, 0), 0.5f, colour);
    EXPECT_EQ(toward.Lit().size(), 19u);
    EXPECT_EQ(toward.At(32, 32), Stored(DEBUG_WHITE));
}

TEST_F(DebugDraw3D, LabelsAndPixels) {
    DrawPoint3DFull(image, camera, node, V(-4, 4, 8), "17", colour);
    DrawImageTextFull(expected, Pixel(V(-4, 4, 8)), "17", colour);
    EXPECT_TRUE(SameImage(image, expected));

    DebugImage behind;
    DrawPoint3DFull(behind, camera, node, V(0, 0, -8), "17", colour);
    PutPixel3DFull(behind, camera, node, V(0, 0, 0.25f), colour);
    EXPECT_TRUE(behind.Lit().empty());

    DebugImage pixel;
    const ClipRect clip{0, 31, 31, 0};
    PutPixel3D(pixel, camera, node, V(8, 8, 16), clip, colour); // (48, 48): outside the clip
    EXPECT_TRUE(pixel.Lit().empty());
    PutPixel3D(pixel, camera, node, V(-8, -8, 16), clip, colour);
    EXPECT_EQ(pixel.Lit(), (std::set<std::pair<int, int>>{{16, 16}}));
}
