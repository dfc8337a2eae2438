// Screen rectangles of boxes, spheres and viewports, and the sphere view ratios.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/screen_rect.h"

namespace Zarngen {
namespace {

CVector3 V(float x, float y, float z) {
    CVector3 v;
    return v.Set(x, y, z);
}

ClipRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ClipRect r;
    return r.Set(left, top, right, bottom);
}

// A 100 x 100 view: centre (50, 50), scale 100, near 1, far 1000, at the origin looking along +z.
void SetView(CCamera& camera, uint32_t kind = PROJECTION_PERSPECTIVE) {
    camera.SetProjectionKind(kind);
    camera.SetViewport(Rect(0, 0, 99, 99));
    camera.SetCentre(50.0f, 50.0f);
    camera.SetScale(100.0f, 100.0f);
    camera.SetFar(1000.0f);
}

OrientedBox Box(const CVector3& centre, float h0, float h1, float h2) {
    OrientedBox b;
    return b.Set(centre, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), h0, h1, h2);
}

::testing::AssertionResult SameRect(const ClipRect& r, int32_t left, int32_t top, int32_t right,
                                    int32_t bottom) {
    if (r.left == left && r.top == top && r.right == right && r.bottom == bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rect left " << r.left << " top " << r.top << " right " << r.right << " bottom " << r.bottom
           << ", expected " << left << " " << top << " " << right << " " << bottom;
}

// Reference: project the corners in front, cut every one of the twelve edges that crosses the near
// plane, truncate and widen.
ClipRect ReferenceRect(const CCamera& camera, const OrientedBox& box) {
    CVector3 corners[8];
    for (int c = 0; c < 8; ++c) {
        corners[c] = box.centre;
        for (int i = 0; i < 3; ++i) {
            const float s = (c >> i & 1) ? box.halfExtent[i] : -box.halfExtent[i];
            corners[c].x += s * box.axis[i].x;
            corners[c].y += s * box.axis[i].y;
            corners[c].z += s * box.axis[i].z;
        }
    }
    float l = 1e30f, r = -1e30f, t = 1e30f, b = -1e30f;
    auto fold = [&](float x, float y) {
        l = std::fmin(l, x);
        r = std::fmax(r, x);
        t = std::fmin(t, y);
        b = std::fmax(b, y);
    };
    const float n = camera.nearPlane;
    for (int c = 0; c < 8; ++c)
        if (corners[c].z >= n)
            fold(camera.centreX + camera.scaleX * corners[c].x / corners[c].z,
                 camera.centreY + camera.scaleY * corners[c].y / corners[c].z);
    for (int a = 0; a < 8; ++a)
        for (int i = 0; i < 3; ++i) {
            const int bIndex = a ^ (1 << i);
            const CVector3 &p = corners[a], &q = corners[bIndex];
            if (p.z >= n && q.z < n) {
                const float s = (n - p.z) / (q.z - p.z);
                fold(camera.centreX + camera.scaleX * (p.x + s * (q.x - p.x)) / n,
                     camera.centreY + camera.scaleY * (p.y + s * (q.y - p.y)) / n);
            }
        }
    return Rect(static_cast<int32_t>(l) - 1, static_cast<int32_t>(t) - 1, static_cast<int32_t>(r) + 1,
                static_cast<int32_t>(b) + 1);
}

} // namespace

TEST(ScreenRectTest, BoxInsideTheViewIsWidenedSymmetrically) {
    CCamera camera;
    SetView(camera);
    CTransform node;
    ClipResult result;
    // Corners at depth 9 project 100/9 = 11.1 pixels from the centre: 38.9 and 61.1 before truncation.
    EXPECT_EQ(&ComputeInstanceScreenRect(result, camera, node, Box(V(0, 0, 10), 1, 1, 1)), &result);
    EXPECT_EQ(result.visible, 1);
    EXPECT_TRUE(SameRect(result, 37, 37, 62, 62));

    // The same box seen from a camera moved back and a node moved forward: only relative poses count.
    CCamera moved;
    SetView(moved);
    moved.frame.SetPosition(*RootTransform, V(3, -2, -20));
    CTransform placed;
    placed.SetPosition(*RootTransform, V(3, -2, -10));
    ComputeInstanceScreenRect(result, moved, placed, Box(V(0, 0, 0), 1, 1, 1));
    EXPECT_TRUE(SameRect(result, 37, 37, 62, 62));

    // A camera turned a quarter about y looks along world -x; the box ahead of it gives the same.
    CQuaternion quarter;
    quarter.SetAxisAngle(V(0, 1, 0), -1.5707964f);
    moved.frame.SetPosition(*RootTransform, V(0, 0, 0));
    moved.frame.SetRotation(*RootTransform, quarter);
    CVector3 ahead;
    QuatRotate(ahead, quarter, V(0, 0, 10));
    placed.SetPosition(*RootTransform, ahead);
    placed.SetRotation(*RootTransform, quarter);
    ComputeInstanceScreenRect(result, moved, placed, Box(V(0, 0, 0), 1, 1, 1));
    EXPECT_EQ(result.visible, 1);
    EXPECT_TRUE(SameRect(result, 37, 37, 62, 62));
}

TEST(ScreenRectTest, ExtentsAreTruncatedTowardZero) {
    CCamera camera;
    SetView(camera);
    camera.SetCentre(0.0f, 0.0f);
    camera.SetScale(10.0f, 10.0f);
    CTransform node;
    ClipResult result;
    // A flat box at depth 10 spans -0.5 to 10.9 pixels on both axes: 0 and 10 after truncation.
    ComputeInstanceScreenRect(result, camera, node, Box(V(5.2f, 5.2f, 10), 5.7f, 5.7f, 0));
    EXPECT_EQ(result.visible, 1);
    EXPECT_TRUE(SameRect(result, -1, -1, 11, 11));
}

TEST(ScreenRectTest, BoxesReachingTheNearPlaneAreCutAtTheirCrossingEdges) {
    CCamera camera;
    SetView(camera);
    CTransform node;
    ClipResult result;
    // Corners 0 to 3 at depth 2.5, 4 to 7 at 0.5: the edges 0-4, 1-5, 2-6, 3-7 meet z = 1 at x, y = +-1.
    ComputeInstanceScreenRect(result, camera, node, Box(V(0, 0, 1.5f), 1, 1, 1));
    EXPECT_EQ(result.visible, 1);
    EXPECT_TRUE(SameRect(result, -51, -51, 151, 151));

    // Turned and offset boxes with one to seven corners behind: the rectangle holds the front corners
    // and the crossing of every edge that crosses the plane.
    struct Case {
        CVector3 centre;
        CVector3 axis;
        float angle;
        float half[3];
    };
    const Case cases[] = {
        {V(0.5f, -0.3f, 1.2f), V(1, 1, 0), 0.6f, {1.0f, 0.5f, 0.8f}},
        {V(-2.0f, 1.0f, 2.0f), V(0, 1, 0), 0.9f, {2.0f, 0.5f, 1.5f}},
        {V(0.0f, 0.0f, 1.4f), V(1, 2, 3), 1.1f, {0.7f, 0.7f, 0.7f}},
        {V(1.0f, 1.0f, 0.9f), V(0, 0, 1), 0.3f, {0.3f, 2.0f, 0.4f}},
    };
    for (const Case& c : cases) {
        CQuaternion q;
        q.SetAxisAngle(c.axis, c.angle);
        CVector3 a0, a1, a2;
        QuatRotate(a0, q, V(1, 0, 0));
        QuatRotate(a1, q, V(0, 1, 0));
        QuatRotate(a2, q, V(0, 0, 1));
        OrientedBox box;
        box.Set(c.centre, a0, a1, a2, c.half[0], c.half[1], c.half[2]);
        ComputeInstanceScreenRect(result, camera, node, box);
        EXPECT_EQ(result.visible, 1);
        const ClipRect expected = ReferenceRect(camera, box);
        EXPECT_TRUE(SameRect(result, expected.left, expected.top, expected.right, expected.bottom))
            << "centre z " << c.centre.z;
    }
}

TEST(ScreenRectTest, HiddenBoxesGiveTheEmptyRectangle) {
    CCamera camera;
    SetView(camera);
    CTransform node;
    ClipResult result;
    result.Set(1, 2, 3, 4);
    // Wholly nearer than the near plane, behind the eye, beyond the far plane, beside the view.
    for (const CVector3& centre : {V(0, 0, 0.5f), V(0, 0, -10), V(0, 0, 2000), V(500, 0, 10)}) {
        result.visible = 7;
        ComputeInstanceScreenRect(result, camera, node, Box(centre, 0.2f, 0.2f, 0.2f));
        EXPECT_EQ(result.visible, 0);
        EXPECT_TRUE(SameRect(result, 0, 0, 0, 0));
    }
    // An orthographic camera classifies the box by its sphere: a box whose stored radius reaches past
    // the near plane is not rejected as a whole, yet every corner lies nearer than the plane.
    CCamera ortho;
    SetView(ortho, PROJECTION_ORTHOGRAPHIC);
    OrientedBox box = Box(V(0, 0, 0.5f), 0.2f, 0.2f, 0.2f);
    box.radius = 5.0f;
    ComputeInstanceScreenRect(result, ortho, node, box);
    EXPECT_EQ(result.visible, 0);
    EXPECT_TRUE(SameRect(result, 0, 0, 0, 0));
}

TEST(ScreenRectTest, EdgeCutMovesOnlyTheExtentsItPassesAndLandsOnTheNearPlane) {
    CCamera camera;
    SetView(camera);
    camera.SetNear(2.0f);
    struct Case {
        CVector3 front, behind;
        ScreenExtents before, after;
    };
    const Case cases[] = {
        // Crossing at (0, 0, 2): the screen centre.
        {V(2, -2, 4), V(-2, 2, 0), {10, 20, 10, 20}, {10, 50, 10, 50}},
        {V(2, -2, 4), V(-2, 2, 0), {60, 70, 60, 70}, {50, 70, 50, 70}},
        // Crossing at (4, -2, 2): 250, -50.
        {V(6, -3, 4), V(2, -1, 0), {0, 100, 0, 100}, {0, 250, -50, 100}},
    };
    for (const Case& c : cases) {
        ScreenExtents e = c.before;
        ClipEdgeToNearPlane(camera, e, c.front, c.behind);
        EXPECT_FLOAT_EQ(e.left, c.after.left);
        EXPECT_FLOAT_EQ(e.right, c.after.right);
        EXPECT_FLOAT_EQ(e.top, c.after.top);
        EXPECT_FLOAT_EQ(e.bottom, c.after.bottom);
    }
    ClipRect r = Rect(1, 2, 3, 4);
    EXPECT_EQ(&ClearClipRect(r), &r);
    EXPECT_TRUE(SameRect(r, 0, 0, 0, 0));
}

TEST(ScreenRectTest, DepthVariantKeepsTheNearestReciprocalDepth) {
    CCamera camera;
    SetView(camera);
    CTransform node;
    ScreenRectDepth result;
    ComputeInstanceScreenRectDepth(result, camera, node, Box(V(0, 0, 10), 1, 1, 1));
    EXPECT_EQ(result.visible, 1);
    EXPECT_TRUE(SameRect(result.rect, 37, 37, 62, 62));
    EXPECT_FLOAT_EQ(result.depth, 1.0f / 9.0f);
    ComputeInstanceScreenRectDepth(result, camera, node, Box(V(0, 0, 1.5f), 1, 1, 1));
    EXPECT_EQ(result.visible, 1);
    EXPECT_TRUE(SameRect(result.rect, -51, -51, 151, 151));
    EXPECT_EQ(result.depth, 1.0f);
    ComputeInstanceScreenRectDepth(result, camera, node, Box(V(0, 0, -10), 1, 1, 1));
    EXPECT_EQ(result.visible, 0);
    EXPECT_TRUE(SameRect(result.rect, 0, 0, 0, 0));
    EXPECT_EQ(result.depth, -3.4028235e38f);

    ScreenRectDepth source;
    source.rect = Rect(1, 2, 3, 4);
    source.depth = 0.25f;
    source.visible = 1;
    ScreenRectDepth copy;
    EXPECT_EQ(&CopyScreenRectDepth(copy, source), &copy);
    EXPECT_TRUE(SameRect(copy.rect, 1, 2, 3, 4));
    EXPECT_EQ(copy.depth, 0.25f);
    EXPECT_EQ(copy.visible, 1);
    ClipRectDepth plain;
    CopyClipRectDepth(plain, source);
    EXPECT_TRUE(SameRect(plain.rect, 1, 2, 3, 4));
    EXPECT_EQ(plain.depth, 0.25f);
}

TEST(ScreenRectTest, ViewportsOfOtherCameras) {
    CCamera viewing, other;
    SetView(viewing);
    SetView(other);
    // The same frame: the viewport comes back, within a pixel of rounding, widened by one.
    ClipRect r;
    ViewportScreenRect(r, viewing, other, other.viewport);
    EXPECT_NEAR(r.left, -1, 1);
    EXPECT_NEAR(r.top, -1, 1);
    EXPECT_NEAR(r.right, 100, 1);
    EXPECT_NEAR(r.bottom, 100, 1);
    ClipResult overlap;
    ViewportsOverlap(overlap, viewing, other);
    EXPECT_EQ(overlap.visible, 1);
    EXPECT_TRUE(SameRect(overlap, 0, 0, 99, 99));

    // Turned half a turn: the other camera's picture lies behind the viewing eye.
    CQuaternion half;
    half.SetAxisAngle(V(0, 1, 0), 3.1415927f);
    other.frame.SetRotation(*RootTransform, half);
    r = Rect(5, 5, 5, 5);
    ViewportScreenRect(r, viewing, other, other.viewport);
    EXPECT_TRUE(SameRect(r, 0, 0, 0, 0));
    // Neither camera sees the other's picture: no overlap, although the empty rectangle (0, 0, 0, 0)
    // would touch pixel (0, 0) of the viewports.
    overlap.visible = 1;
    ViewportsOverlap(overlap, viewing, other);
    EXPECT_EQ(overlap.visible, 0);
    EXPECT_TRUE(SameRect(overlap, 0, 0, 0, 0));

    // Turned a quarter: the picture's plane passes through the near plane; the cut corners keep the
    // rectangle on the side the camera looks to.
    CQuaternion quarter;
    quarter.SetAxisAngle(V(0, 1, 0), 1.5707964f);
    other.frame.SetRotation(*RootTransform, quarter);
    ViewportScreenRect(r, viewing, other, other.viewport);
    EXPECT_GT(r.right, 99);
    EXPECT_LT(r.left, r.right);

    // Far off to the side, looking the same way: the pictures do not meet.
    other.frame.SetRotation(*RootTransform, CQuaternion{});
    other.frame.SetPosition(*RootTransform, V(1e6f, 0, 0));
    ViewportsOverlap(overlap, viewing, other);
    EXPECT_EQ(overlap.visible, 0);
}

TEST(ScreenRectTest, SphereRectanglesFollowTheTangents) {
    CCamera camera;
    SetView(camera);
    CTransform node;
    SphereScreenRect s;
    struct Case {
        CVector3 centre;
        float radius;
        float nodeScale;
    };
    const Case cases[] = {
        {V(0, 0, 10), 2.0f, 1.0f},
        {V(0, 0, 5), 1.0f, 2.0f}, // the node doubles everything
        {V(3, -2, 10), 2.0f, 1.0f},
        {V(0, 0, 10), 0.0f, 1.0f}, // a radius of 0 counts as 1
    };
    for (const Case& c : cases) {
        node.SetScale(*RootTransform, c.nodeScale);
        ComputeSphereScreenRect(s, camera, node, c.centre, c.radius);
        const float r = (c.radius == 0.0f ? 1.0f : c.radius) * c.nodeScale;
        const CVector3 p = V(c.centre.x * c.nodeScale, c.centre.y * c.nodeScale, c.centre.z * c.nodeScale);
        auto slopes = [&](float a, float& low, float& high) {
            const float d = std::sqrt(a * a + p.z * p.z);
            const float theta = std::atan2(a, p.z);
            const float alpha = std::asin(r / d);
            low = std::tan(theta - alpha);
            high = std::tan(theta + alpha);
        };
        float l, rt, t, b;
        slopes(p.x, l, rt);
        slopes(p.y, t, b);
        EXPECT_NEAR(s.rect.left, static_cast<int32_t>(50 + 100 * l), 1);
        EXPECT_NEAR(s.rect.right, static_cast<int32_t>(50 + 100 * rt), 1);
        EXPECT_NEAR(s.rect.top, static_cast<int32_t>(50 + 100 * t), 1);
        EXPECT_NEAR(s.rect.bottom, static_cast<int32_t>(50 + 100 * b), 1);
        EXPECT_FLOAT_EQ(s.nearDepth, 1.0f / (p.z - r));
        EXPECT_FLOAT_EQ(s.farDepth, 1.0f / (p.z + r));
    }
    // On the axis the rectangle is exact: 100 x 2 / sqrt(96) = 20.41 pixels each way, not widened.
    node.SetScale(*RootTransform, 1.0f);
    ComputeSphereScreenRect(s, camera, node, V(0, 0, 10), 2.0f);
    EXPECT_TRUE(SameRect(s.rect, 29, 29, 70, 70));

    // A sphere reaching the near plane, or behind the eye, has no rectangle.
    for (const CVector3& centre : {V(0, 0, 1.5f), V(0, 0, -20)}) {
        ComputeSphereScreenRect(s, camera, node, centre, 1.0f);
        EXPECT_TRUE(SameRect(s.rect, 0, 0, 0, 0));
        EXPECT_EQ(s.nearDepth, 1.0f);
        EXPECT_EQ(s.farDepth, 1.0f / 1000.0f);
    }
}

TEST(ScreenRectTest, SphereViewRatios) {
    CCamera camera;
    SetView(camera);
    camera.frame.SetPosition(*RootTransform, V(1, 2, 3));
    CTransform node;
    node.SetPosition(*RootTransform, V(1, 2, 3));
    SphereViewRatioResult v;
    EXPECT_EQ(&SphereViewRatio(v, camera, node, V(0, 0, 10), 6.0f), &v);
    EXPECT_FLOAT_EQ(v.ratio, 0.8f);
    EXPECT_EQ(v.visible, 1);
    // The node's scale grows the sphere around the eye: the eye is inside.
    node.SetScale(*RootTransform, 2.0f);
    SphereViewRatio(v, camera, node, V(0, 0, 5), 6.0f);
    EXPECT_EQ(v.ratio, 0.0f);
    EXPECT_EQ(v.visible, 0);

    struct Case {
        CVector3 eye, centre;
        float radius, ratio;
        uint8_t visible;
    };
    const Case cases[] = {
        {V(1, 1, 1), V(1, 1, 6), 3.0f, 0.8f, 1},
        {V(0, 0, 0), V(3, 4, 0), 5.0f, 0.0f, 0}, // eye on the sphere
        {V(0, 0, 0), V(0, 0, 0), 1.0f, 0.0f, 0},
        {V(0, 0, 0), V(0, 0, 10), 0.0f, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SphereViewRatioPoints(v, c.eye, c.centre, c.radius);
        EXPECT_FLOAT_EQ(v.ratio, c.ratio);
        EXPECT_EQ(v.visible, c.visible);
    }
}

} // namespace Zarngen
