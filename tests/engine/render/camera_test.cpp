// Camera defaults, setters, outcode tests and projections.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/relative_pose.h"
#include "engine/render/camera.h"
#include "engine/scene/db_camera.h"

namespace Zarngen {
namespace {

// Set hands back the vector it filled, so a point can be built inside an expression or a table
// row. Rect and Box lean on the same property of their own Set calls.
CVector3 V(float x, float y, float z) {
    CVector3 v;
    return v.Set(x, y, z);
}

ClipRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ClipRect r;
    return r.Set(left, top, right, bottom);
}

// A 640 x 480 view centred on its middle.
void SetView(CCamera& camera) {
    // Viewport edges are inclusive, so a right edge of 639 gives 640 columns and a bottom edge of
    // 479 gives 480 rows.
    camera.SetViewport(Rect(0, 0, 639, 479));
    camera.SetCentre(320.0f, 240.0f);
}

TEST(CameraTest, DefaultsMatchTheFixedFieldOfViewAndPicture) {
    CCamera camera;
    EXPECT_FLOAT_EQ(camera.fieldOfView, 1.3264503f);
    EXPECT_EQ(camera.width, 640);
    EXPECT_EQ(camera.height, 480);
    EXPECT_EQ(camera.refWidth, 4);
    EXPECT_EQ(camera.refHeight, 3);
    // The scale is the width over twice the tangent of half the field of view: 640 / (2 *
    // tan(0.66322515)) is about 409.58.
    EXPECT_NEAR(camera.scaleX, 409.58f, 0.01f);
    // 640:480 is the same ratio as the 4:3 reference, so y needs no stretch. Any other ratio would
    // make the two scales differ.
    EXPECT_FLOAT_EQ(camera.scaleY, camera.scaleX);
    EXPECT_FLOAT_EQ(camera.invScaleX, 1.0f / camera.scaleX);
    EXPECT_EQ(camera.nearPlane, 1.0f);
    EXPECT_EQ(camera.farPlane, 32000.0f);
    EXPECT_EQ(camera.projectionKind, 1u);
    // The viewport starts empty although width and height are already 640 and 480. The two are
    // independent, so a test that needs side planes has to set a viewport first.
    EXPECT_EQ(camera.viewport.top, 0);
    EXPECT_EQ(camera.viewport.bottom, 0);
    EXPECT_EQ(camera.viewport.right, 0);
    EXPECT_EQ(camera.viewport.left, 0);
    EXPECT_TRUE(camera.name.empty());
    // depthA is far / (far - near) and depthB is depthA * near. With the default near plane of 1
    // the two are equal.
    EXPECT_FLOAT_EQ(camera.depthA, 32000.0f / 31999.0f);
    EXPECT_FLOAT_EQ(camera.depthB, camera.depthA);
}

TEST(CameraTest, SettersKeepNearAtOneAndOrderScaleAfterViewport) {
    CCamera camera;
    // Near distances below 1 are raised to 1, while 10 passes through unchanged. SetFromDb is held
    // to the same floor further down.
    camera.SetNear(0.5f);
    EXPECT_EQ(camera.nearPlane, 1.0f);
    camera.SetNear(10.0f);
    EXPECT_EQ(camera.nearPlane, 10.0f);

    // Only the field of view changes when the width is -1.
    camera.SetProjection(1.0f, -1, 7, 8, 9);
    EXPECT_EQ(camera.fieldOfView, 1.0f);
    EXPECT_EQ(camera.width, 640);
    EXPECT_EQ(camera.height, 480);
    EXPECT_EQ(camera.refWidth, 4);
    EXPECT_EQ(camera.refHeight, 3);
    // The width of 640 is kept but the scale still follows the new angle: 640 / (2 * tan(0.5)) is
    // about 585.8. The 7, 8 and 9 passed along with the -1 leave no trace.
    EXPECT_NEAR(camera.scaleX, 640.0f / (2.0f * std::tan(0.5f)), 1e-3f);

    // A non-matching aspect stretches y; the view size given as its own reference keeps them equal.
    camera.SetProjection(1.0f, 800, 400, 4, 3);
    // The y factor is the view's aspect over the reference aspect: (800 / 400) / (4 / 3) = 1.5, so
    // a scaleX of about 732.2 gives a scaleY of about 1098.3.
    EXPECT_NEAR(camera.scaleY, camera.scaleX * 2.0f / (4.0f / 3.0f), 1e-3f);
    camera.SetProjection(1.0f, 800, 400, 800, 400);
    EXPECT_FLOAT_EQ(camera.scaleY, camera.scaleX);

    // The viewport recomputes the scale from the field of view: an explicit scale comes after it.
    camera.SetScale(100.0f, 50.0f);
    camera.SetViewport(Rect(0, 0, 99, 99));
    EXPECT_NE(camera.scaleX, 100.0f);
    camera.SetScale(100.0f, 50.0f);
    EXPECT_EQ(camera.scaleX, 100.0f);
    EXPECT_EQ(camera.scaleY, 50.0f);
    // The inverse scales must follow every scale change, here 1 / 50 = 0.02.
    EXPECT_EQ(camera.invScaleY, 0.02f);

    camera.SetFar(500.0f);
    EXPECT_EQ(camera.farPlane, 500.0f);
    // SetFar stores the value twice. The two fields can part later: PROJECTION_WINDOW_FAR moves
    // farPlane relative to the eye.
    EXPECT_EQ(camera.farDistance, 500.0f);
}

TEST(CameraTest, FrustumSlopesCarryAOnePixelMargin) {
    CCamera camera;
    SetView(camera);
    // A slope is the sideways offset per unit of depth at which an edge lies, (edge - centre) /
    // scale, with one pixel added outward. Here the left slope is -321 / scaleX and the right
    // slope is 320 / scaleX, because the right edge is the inclusive 639.
    EXPECT_FLOAT_EQ(camera.slopeLeft, (0.0f - 320.0f - 1.0f) / camera.scaleX);
    EXPECT_FLOAT_EQ(camera.slopeRight, (639.0f - 320.0f + 1.0f) / camera.scaleX);
    EXPECT_FLOAT_EQ(camera.slopeTop, (0.0f - 240.0f - 1.0f) / camera.scaleY);
    EXPECT_FLOAT_EQ(camera.slopeBottom, (479.0f - 240.0f + 1.0f) / camera.scaleY);
    // Unit normals pointing out of the frustum.
    for (const CVector3* n : {&camera.planeLeft, &camera.planeRight, &camera.planeTop, &camera.planeBottom})
        EXPECT_NEAR(n->LengthSquared(), 1.0f, 1e-6f);
    // The signs fix the outward direction. The sphere and box tests rely on it: a positive
    // distance along a normal means outside that plane, a negative one inside.
    EXPECT_LT(camera.planeLeft.x, 0.0f);
    EXPECT_GT(camera.planeRight.x, 0.0f);
    EXPECT_LT(camera.planeTop.y, 0.0f);
    EXPECT_GT(camera.planeBottom.y, 0.0f);
}

TEST(CameraTest, ClassifyPointAgainstEachPlaneWithStrictComparisons) {
    CCamera camera;
    SetView(camera);
    camera.SetNear(10.0f);
    camera.SetFar(1000.0f);
    const float z = 100.0f;
    // At depth z a side plane lies at z times its slope, so these four values are exactly on the
    // planes. The table expects 0 for them and a bit for a step of 0.01 further out.
    const float onLeft = z * camera.slopeLeft;
    const float onRight = z * camera.slopeRight;
    const float onTop = z * camera.slopeTop;
    const float onBottom = z * camera.slopeBottom;
    // Near and far bits combine with side bits, so a point that fails on depth is still tested
    // against the sides. In the row at depth 5 the side limits are 20 times tighter than at depth
    // 100, which is why a point on the z = 100 edge gains the left and bottom bits there.
    struct Case {
        CVector3 p;
        uint8_t code;
    } cases[] = {
        {V(0, 0, z), 0},
        {V(0, 0, 10.0f), 0}, // on the near plane
        {V(0, 0, 9.99f), CLIP_NEAR},
        {V(0, 0, 1000.0f), 0}, // on the far plane
        {V(0, 0, 1000.5f), CLIP_FAR},
        {V(onLeft, 0, z), 0},
        {V(onLeft - 0.01f, 0, z), CLIP_LEFT},
        {V(onRight, 0, z), 0},
        {V(onRight + 0.01f, 0, z), CLIP_RIGHT},
        {V(0, onTop, z), 0},
        {V(0, onTop - 0.01f, z), CLIP_TOP},
        {V(0, onBottom, z), 0},
        {V(0, onBottom + 0.01f, z), CLIP_BOTTOM},
        {V(onLeft, onBottom, 5.0f), CLIP_NEAR | CLIP_LEFT | CLIP_BOTTOM}, // the sides narrow toward the eye
        {V(-3000, -3000, 2000), CLIP_FAR | CLIP_LEFT | CLIP_TOP},
        {V(1000, 1000, 1100), CLIP_FAR | CLIP_RIGHT | CLIP_BOTTOM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.Classify(c.p), c.code) << c.p.x << ", " << c.p.y << ", " << c.p.z;
}

TEST(CameraTest, PixelJustOutsideTheLeftEdgeIsInsideOnlyForPerspective) {
    CCamera camera;
    SetView(camera);
    const float z = 50.0f;
    // This inverts the perspective projection X = centre + x * scale / z to find the x that lands
    // on X = -0.5. The perspective planes carry the one-pixel margin and lie at X = -1, so the
    // point still counts as inside.
    CVector3 p = V((-0.5f - 320.0f) * z / camera.scaleX, 0.0f, z);
    CVector3 s;
    camera.Project(s, p);
    EXPECT_NEAR(s.x, -0.5f, 1e-3f);
    EXPECT_EQ(camera.Classify(p), 0);

    camera.SetProjectionKind(PROJECTION_ORTHOGRAPHIC);
    // Orthographic projection does not divide by depth, so X = 320 + 2 * x and x = -160.25 lands
    // on -0.5. That kind compares with the viewport's edges without the margin, and -0.5 is below
    // 0.
    camera.SetScale(2.0f, 2.0f);
    p = V((-0.5f - 320.0f) / 2.0f, 0.0f, z);
    EXPECT_EQ(camera.Classify(p), CLIP_LEFT);
    p = V((639.5f - 320.0f) / 2.0f, (-0.5f - 240.0f) / 2.0f, z);
    EXPECT_EQ(camera.Classify(p), CLIP_RIGHT | CLIP_TOP);
    // Y comes out at exactly 479, the bottom edge itself. The comparison is strict, so an edge
    // value is still inside.
    p = V(0.0f, (479.0f - 240.0f) / 2.0f, z);
    EXPECT_EQ(camera.Classify(p), 0);
}

// A camera whose left plane is exactly (-1, 0, 0) and top plane exactly (0, -1, 0), so that the side
// distances of a sphere or box are exact.
CCamera ExactPlaneCamera() {
    CCamera camera;
    camera.SetViewport(Rect(0, 0, 639, 479));
    // A centre of -1 cancels the one-pixel margin: the left slope is (0 + 1 - 1) / scaleX = 0, and
    // the top slope is 0 likewise. The distance to the left plane is then simply -x, and the
    // inside lies on the positive side of x and y.
    camera.SetCentre(-1.0f, -1.0f);
    camera.SetNear(10.0f);
    camera.SetFar(1000.0f);
    return camera;
}

TEST(CameraTest, ClassifySphereDepthAndSides) {
    CCamera centred;
    SetView(centred);
    centred.SetNear(10.0f);
    centred.SetFar(1000.0f);
    // Equality is treated differently at the two ends. With r = 1, near 10 and far 1000, merely
    // touching the near plane from inside (z = 11) already sets CLIP_NEAR and touching it from
    // outside (z = 9) is out. At the far plane, z = 999 is still inside and z = 1001 still
    // crosses.
    struct DepthCase {
        float z;
        uint8_t code;
    } depthCases[] = {
        {100.0f, 0},         {11.0f, CLIP_NEAR}, // touches the near plane: c.z - r == near
        {11.5f, 0},          {10.0f, CLIP_NEAR}, // centre on the near plane
        {9.0f, CLIP_OUT},                        // wholly in front: c.z + r == near
        {9.5f, CLIP_NEAR},   {999.0f, 0},        // c.z + r == far is not beyond it
        {999.5f, CLIP_FAR},  {1000.0f, CLIP_FAR}, {1001.0f, CLIP_FAR}, // c.z - r == far
        {1001.5f, CLIP_OUT},
    };
    for (const DepthCase& c : depthCases)
        EXPECT_EQ(centred.ClassifySphere(V(0, 0, c.z), 1.0f), c.code) << c.z;

    CCamera camera = ExactPlaneCamera();
    // The table below tests equality between distance and radius, which holds only if these
    // normals are exact. ASSERT stops the test here instead of letting every row fail for that
    // reason.
    ASSERT_EQ(camera.planeLeft.x, -1.0f);
    ASSERT_EQ(camera.planeTop.y, -1.0f);
    const float r = 4.0f;
    const float z = 100.0f;
    struct Case {
        CVector3 c;
        uint8_t code;
    } cases[] = {
        {V(50, 50, z), 0},
        {V(-r, 50, z), CLIP_LEFT},       // d == r: crossing
        {V(-r - 0.5f, 50, z), CLIP_OUT}, // d > r
        {V(r, 50, z), 0},                // d == -r: inside
        {V(0, 50, z), CLIP_LEFT},
        {V(50, -r, z), CLIP_TOP},
        {V(50, r, z), 0},
        {V(-1, -1, 12.0f), CLIP_NEAR | CLIP_LEFT | CLIP_TOP},
        {V(-r - 1, 50, 6.0f), CLIP_OUT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.ClassifySphere(c.c, r), c.code) << c.c.x << ", " << c.c.y << ", " << c.c.z;

    // Right and bottom planes by their own distances.
    EXPECT_EQ(camera.ClassifySphere(V(camera.slopeRight * z, 50, z), r), CLIP_RIGHT);
    // The right slope is 641 / 409.58, about 1.565, so the normal's x is about 0.538. Moving 10
    // units along x therefore adds a distance of only about 5.4, which still exceeds the radius of
    // 4.
    EXPECT_EQ(camera.ClassifySphere(V(camera.slopeRight * z + 10.0f, 50, z), r), CLIP_OUT);
    EXPECT_EQ(camera.ClassifySphere(V(50, camera.slopeBottom * z, z), r), CLIP_BOTTOM);
}

TEST(CameraTest, OrthographicSphereUsesTheProjectedCentre) {
    CCamera camera;
    camera.SetViewport(Rect(0, 0, 99, 99));
    camera.SetProjectionKind(PROJECTION_ORTHOGRAPHIC);
    // The explicit scale has to follow SetViewport, which would overwrite it. At scale 1 and
    // centre 50 a sphere's screen position is its coordinate plus 50 and its radius in pixels is
    // its radius in units.
    camera.SetScale(1.0f, 1.0f);
    camera.SetCentre(50.0f, 50.0f);
    EXPECT_EQ(camera.ClassifySphere(V(0, 0, 10), 5), 0);
    EXPECT_EQ(camera.ClassifySphere(V(-53, 0, 10), 5), CLIP_LEFT); // X = -3, reaches 2
    EXPECT_EQ(camera.ClassifySphere(V(-56, 0, 10), 5), CLIP_OUT);  // X = -6, reaches -1
    // X and Y are both 102, beyond the edge at 99, but the radius reaches back to 97. Both planes
    // are crossed, so both bits are set.
    EXPECT_EQ(camera.ClassifySphere(V(52, 52, 10), 5), CLIP_RIGHT | CLIP_BOTTOM);
    // Y = -10 and the sphere reaches only to -5, short of the top edge at 0. Missing one side is
    // enough for CLIP_OUT.
    EXPECT_EQ(camera.ClassifySphere(V(0, -60, 10), 5), CLIP_OUT);
}

OrientedBox Box(const CVector3& centre, float hx, float hy, float hz) {
    OrientedBox box;
    return box.Set(centre, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), hx, hy, hz);
}

// With no translation, no rotation and scale 1, the box's own coordinates are already camera
// coordinates, so the tables can state depths directly.
RelativePose Identity() {
    RelativePose pose;
    pose.translation.Clear();
    pose.matrix.SetIdentity();
    pose.scale = 1.0f;
    return pose;
}

TEST(CameraTest, ClassifyInstanceBoxByDepthRangeAndSides) {
    const RelativePose pose = Identity();
    CCamera centred;
    SetView(centred);
    centred.SetNear(10.0f);
    centred.SetFar(1000.0f);
    // The half depth is 2, so the box spans z - 2 to z + 2, and equality follows the same rules as
    // for spheres: z = 12 touches near and crosses, z = 8 is out, z = 998 is inside, z = 1002
    // still crosses far.
    struct DepthCase {
        float z;
        uint8_t code;
    } depthCases[] = {
        {100.0f, 0},         {12.0f, CLIP_NEAR}, // c.z - rz == near
        {12.5f, 0},          {8.0f, CLIP_OUT},   // c.z + rz == near
        {9.0f, CLIP_NEAR},                       // centre in front, reaches behind the near plane
        {998.0f, 0},         {999.0f, CLIP_FAR}, {1002.0f, CLIP_FAR}, // c.z - rz == far
        {1003.0f, CLIP_OUT},
    };
    for (const DepthCase& c : depthCases)
        EXPECT_EQ(centred.ClassifyInstanceBox(pose, Box(V(0, 0, c.z), 1, 1, 2)), c.code) << c.z;

    CCamera camera = ExactPlaneCamera();
    // Against the exact left plane the box's radius is its x half extent, here 2, and its distance
    // is -x. The box at x = -2.5 is out because 2.5 > 2, while x = 2 gives -2 and is fully inside.
    struct Case {
        OrientedBox box;
        uint8_t code;
    } cases[] = {
        {Box(V(50, 50, 100), 2, 2, 2), 0},
        {Box(V(-100, 50, 7), 1, 1, 2), CLIP_OUT},  // in front of near and beyond left: out at once
        {Box(V(-2, 50, 100), 2, 2, 2), CLIP_LEFT}, // d == r
        {Box(V(2, 50, 100), 2, 2, 2), 0},          // d == -r
        {Box(V(-2.5f, 50, 100), 2, 2, 2), CLIP_OUT},
        {Box(V(0, 0, 100), 2, 2, 2), CLIP_LEFT | CLIP_TOP},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.ClassifyInstanceBox(pose, c.box), c.code)
            << c.box.centre.x << ", " << c.box.centre.y << ", " << c.box.centre.z;

    // A rotated box: its half axes are turned by the pose's matrix.
    RelativePose turned = Identity();
    turned.matrix.Set(0, 0, 1, 0, 1, 0, -1, 0, 0); // x goes to -z
    EXPECT_EQ(camera.ClassifyInstanceBox(turned, Box(V(-100, 50, 0), 1, 1, 1)),
              CLIP_LEFT); // centre (0, 50, 100)
    // The translation is added after the rotation: (0, 50, 100) + (1, -49, 0). Left and top
    // distances become -1 against a radius of 1, just inside, so only the near bit remains. Had
    // the long axis stayed along x, its 95 units would have crossed the left plane.
    turned.translation.Set(1, -49, 0);
    // Centre (1, 1, 100); the long x half axis now spans depth 100 +- 95.
    EXPECT_EQ(camera.ClassifyInstanceBox(turned, Box(V(-100, 50, 0), 95, 1, 1)), CLIP_NEAR);
}

TEST(CameraTest, NodeBoxAgreesWithTheRelativePoseOfTheNode) {
    CCamera camera;
    SetView(camera);
    camera.SetNear(5.0f);
    camera.SetFar(400.0f);
    CQuaternion camRotation;
    camRotation.SetAxisAngle(V(0, 1, 0), 0.3f);
    camera.frame.SetRotation(*RootTransform, camRotation);
    camera.frame.SetPosition(*RootTransform, V(10, -5, 20));
    camera.frame.SetScale(*RootTransform, 2.0f);

    CTransform node;
    CQuaternion nodeRotation;
    nodeRotation.SetAxisAngle(V(1, 1, 0), 0.7f);
    node.SetRotation(*RootTransform, nodeRotation);
    node.SetScale(*RootTransform, 3.0f);

    OrientedBox box;
    // The three axes are of unit length and perpendicular, tilted in the y-z plane by 0.6 and 0.8.
    // With the rotated and scaled frames, no axis lines up with the camera by accident.
    box.Set(V(1, 2, 3), V(1, 0, 0), V(0, 0.6f, 0.8f), V(0, -0.8f, 0.6f), 4, 5, 6);
    const CVector3 positions[] = {V(60, 0, 300), V(30, 10, 60),   V(-200, 0, 200), V(10, -5, 21),
                                  V(0, 0, 900),  V(120, 40, 150), V(70, -60, 220)};
    std::set<int> seen;
    for (const CVector3& position : positions) {
        node.SetPosition(*RootTransform, position);
        RelativePose pose;
        // The pose depends on the node's position, so it is rebuilt after every move.
        // ClassifyNodeBox gets the two frames' relation by itself and must reach the same code.
        pose.RelativeTransform(camera.frame, node, RelativePose::MODE_FULL);
        const uint8_t code = camera.ClassifyNodeBox(node, box);
        EXPECT_EQ(code, camera.ClassifyInstanceBox(pose, box))
            << position.x << ", " << position.y << ", " << position.z;
        // Agreement alone would also hold if both routes returned one constant. Collecting the
        // codes shows that the positions really exercise different answers.
        seen.insert(code);
    }
    // The positions reach inside, crossing and outside answers.
    EXPECT_TRUE(seen.count(0));
    EXPECT_TRUE(seen.count(CLIP_OUT));
    EXPECT_GE(seen.size(), 3u);
    // And the orthographic kind falls back on the sphere of the scaled radius.
    camera.SetProjectionKind(PROJECTION_ORTHOGRAPHIC);
    node.SetPosition(*RootTransform, V(10, -5, 20));
    const uint8_t code = camera.ClassifyNodeBox(node, box);
    RelativePose pose;
    pose.RelativeTransform(camera.frame, node, RelativePose::MODE_FULL);
    EXPECT_EQ(code, camera.ClassifyInstanceBox(pose, box));
}

TEST(CameraTest, BoxAsSphereUsesHalfTheDiagonalAndTheScales) {
    CCamera camera = ExactPlaneCamera();
    CTransform node;
    node.SetPosition(*RootTransform, V(50, 50, 100));
    node.SetScale(*RootTransform, 2.0f);
    // Diagonal 6: radius 3, times 2 = 6; the midpoint (0, 0, 0) of the node lands at (50, 50, 100).
    EXPECT_EQ(camera.ClassifyBoxAsSphere(node, V(-1, -2, -2), V(1, 2, 2)), 0);
    // The left distance is now 6, equal to the scaled radius, which counts as crossing. At -6.5
    // the distance exceeds it and the sphere is out.
    node.SetPosition(*RootTransform, V(-6, 50, 100));
    EXPECT_EQ(camera.ClassifyBoxAsSphere(node, V(-1, -2, -2), V(1, 2, 2)), CLIP_LEFT);
    node.SetPosition(*RootTransform, V(-6.5f, 50, 100));
    EXPECT_EQ(camera.ClassifyBoxAsSphere(node, V(-1, -2, -2), V(1, 2, 2)), CLIP_OUT);
    // An empty box counts as radius 1; the midpoint is moved by the node.
    node.SetPosition(*RootTransform, V(0, 50, 100));
    EXPECT_EQ(camera.ClassifyBoxAsSphere(node, V(-1, 0, 0), V(-1, 0, 0)), CLIP_LEFT); // centre x -2, r 2
    // The camera's scale divides the radius.
    camera.frame.SetScale(*RootTransform, 2.0f);
    // The camera's scale shrinks the distances as well as the radius: (-6, 100, 200) becomes (-3,
    // 50, 100) and 3 * 2 / 2 = 3, so distance and radius meet again.
    node.SetPosition(*RootTransform, V(-6, 100, 200));
    EXPECT_EQ(camera.ClassifyBoxAsSphere(node, V(-1, -2, -2), V(1, 2, 2)), CLIP_LEFT); // (-3, 50, 100), r 3
}

TEST(CameraTest, ProjectAndUnprojectRoundTripForPerspectiveAndOrthographic) {
    const CVector3 points[] = {V(0, 0, 1), V(12.5f, -7.25f, 33), V(-300, 200, 900), V(0.01f, 0.02f, 31999)};
    for (uint32_t kind : {1u, 2u}) {
        CCamera camera;
        camera.SetProjectionKind(kind);
        SetView(camera);
        for (const CVector3& p : points) {
            CVector3 s, back;
            camera.Project(s, p);
            // The projected z holds the reciprocal of the depth, for both kinds. Unproject needs
            // it to recover the depth, so s.z must be passed back unchanged.
            EXPECT_FLOAT_EQ(s.z, 1.0f / p.z);
            camera.Unproject(back, s);
            // Float rounding grows with the size of the numbers, so the tolerance does too: about
            // 0.32 for the point at depth 31999, but only about 2e-5 at depth 1.
            const float tolerance = 1e-5f * (1.0f + std::fabs(p.z) + std::fabs(p.x) + std::fabs(p.y));
            EXPECT_NEAR(back.x, p.x, tolerance) << "kind " << kind;
            EXPECT_NEAR(back.y, p.y, tolerance) << "kind " << kind;
            EXPECT_NEAR(back.z, p.z, tolerance) << "kind " << kind;
        }
    }
    CCamera camera;
    SetView(camera);
    CVector3 s;
    camera.Project(s, V(10, 20, 40));
    EXPECT_FLOAT_EQ(s.x, 320.0f + (10.0f * camera.scaleX) / 40.0f);
    EXPECT_FLOAT_EQ(s.y, 240.0f + (20.0f * camera.scaleY) / 40.0f);
    // Depth mapping: 0 at the near plane, 1 at the far plane.
    camera.SetNear(2.0f);
    camera.SetFar(800.0f);
    // Mapped depth is depthA - depthB / z. For near 2 and far 800, depthA is 800 / 798 and depthB
    // is twice that, which gives 0 at z = 2 and 1 at z = 800.
    EXPECT_NEAR(camera.depthA - camera.depthB / 2.0f, 0.0f, 1e-6f);
    EXPECT_NEAR(camera.depthA - camera.depthB / 800.0f, 1.0f, 1e-6f);
}

TEST(CameraTest, WindowKindsProjectFromTheEyePoint) {
    CCamera camera;
    camera.SetViewport(Rect(0, 0, 99, 99));
    camera.SetScale(10.0f, 10.0f);
    camera.SetCentre(50.0f, 50.0f);
    camera.SetFar(300.0f);
    camera.SetProjectionKind(PROJECTION_WINDOW);
    camera.SetEyePoint(V(1, 2, -10));
    EXPECT_EQ(camera.farPlane, 300.0f);
    CVector3 s;
    camera.Project(s, V(3, 4, 10));
    // a = 10 / 20: halfway between the eye and the point.
    EXPECT_FLOAT_EQ(s.x, 50.0f + 10.0f * (0.5f * 1 + 0.5f * 3));
    EXPECT_FLOAT_EQ(s.y, 50.0f + 10.0f * (0.5f * 2 + 0.5f * 4));
    // The reciprocal uses the point's own z of 10, not its depth of 20 from the eye.
    EXPECT_FLOAT_EQ(s.z, 0.1f);
    // The side planes pass through the eye and the viewport's edges on the z = 0 plane.
    const CVector3 leftEdge = V((0.0f - 50.0f) / 10.0f, 0, 0);
    CVector3 toEdge;
    leftEdge.Sub(toEdge, camera.eyePoint);
    // A zero dot product puts the eye and the edge point in the same plane. The edge is x = -5,
    // since -5 * 10 + 50 = 0.
    EXPECT_NEAR(DotProduct(camera.planeLeft, toEdge), 0.0f, 1e-5f);
    EXPECT_EQ(camera.Classify(V(0, 0, 10)), 0);
    // The line from the eye meets z = 0 at x = 0.5 * 1 + 0.5 * -20 = -9.5, left of the edge at -5.
    EXPECT_EQ(camera.Classify(V(-20, 0, 10)), CLIP_LEFT);
    // Kind 4 derives its far plane from the eye.
    camera.SetProjectionKind(PROJECTION_WINDOW_FAR);
    // The far plane is the eye's z minus the distance given to SetFar, so it is -310 and no longer
    // the 300 that was set.
    EXPECT_EQ(camera.farPlane, -10.0f - 300.0f);
    camera.Unproject(s, V(1, 2, 3));
    // Unproject has no inverse for this kind and clears its result. The vector still held the
    // earlier projection, so the zeros show that it was written.
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.z, 0.0f);
}

TEST(CameraTest, UnknownKindGivesNoCodesAndNoProjection) {
    CCamera camera;
    SetView(camera);
    camera.SetProjectionKind(3);
    CVector3 s;
    camera.Project(s, V(1, 2, 3));
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(s.z, 0.0f);
    // A depth of 0.1 is in front of the near plane, yet no bit is set. Code 0 also means wholly
    // inside, so callers cannot tell an unknown kind from a full hit.
    EXPECT_EQ(camera.Classify(V(0, 0, 0.1f)), 0);
    EXPECT_EQ(camera.ClassifySphere(V(0, 0, -100), 1), 0);
    EXPECT_EQ(camera.ClassifyInstanceBox(Identity(), Box(V(0, 0, -100), 1, 1, 1)), 0);
    // Only the low four bits choose the kind.
    camera.SetProjectionKind(0x11);
    // 0x11 masked to its low four bits is 1, the perspective kind, so projection works again and z
    // = 4 gives 0.25.
    camera.Project(s, V(1, 2, 4));
    EXPECT_FLOAT_EQ(s.z, 0.25f);
}

TEST(CameraTest, DegenerateDepthRangeStaysFinite) {
    CCamera camera;
    camera.SetNear(5.0f);
    // far - near is now 0, the divisor in depthA. Only finite results are required here, not any
    // particular depth mapping.
    camera.SetFar(5.0f);
    EXPECT_TRUE(std::isfinite(camera.depthA));
    EXPECT_TRUE(std::isfinite(camera.depthB));
}

TEST(CameraTest, SetFromDbTakesFieldOfViewPlanesPoseAndName) {
    DbCamera record;
    record.name = "Cam01";
    record.secondName = "Target";
    record.fieldOfView = 0.9f;
    record.nearPlane = 0.25f;
    record.farPlane = 5000.0f;
    record.rotation.SetAxisAngle(V(0, 0, 1), 0.5f);
    record.position.Set(100, 200, 300);

    CTransform parent;
    parent.SetPosition(*RootTransform, V(-50, 0, 0));
    CCamera camera;
    camera.frame.SetParent(parent, false);
    // These sizes differ from the defaults, so a reset to 640 x 480 or 4:3 while loading the
    // record would show.
    camera.SetProjection(1.0f, 320, 200, 16, 10);
    CCamera::SetFromDb(record, camera);
    EXPECT_EQ(camera.name, "Cam01");
    EXPECT_EQ(camera.fieldOfView, 0.9f);
    EXPECT_EQ(camera.width, 320); // sizes kept
    EXPECT_EQ(camera.refWidth, 16);
    EXPECT_EQ(camera.nearPlane, 1.0f);
    EXPECT_EQ(camera.farPlane, 5000.0f);
    CVector3 world;
    camera.frame.GetPosition(world, *RootTransform);
    // The record's position is in world space. Written as a local offset it would read back as 50
    // under the parent at -50, so the parent's transform has to be undone when it is stored.
    EXPECT_NEAR(world.x, 100.0f, 1e-3f);
    EXPECT_NEAR(world.y, 200.0f, 1e-3f);
    EXPECT_NEAR(world.z, 300.0f, 1e-3f);
    CQuaternion rotation;
    camera.frame.GetRotation(rotation, *RootTransform);
    // The rotation is about z, so z and w carry all of it. The check also fixes the sign, although
    // a quaternion and its negative describe the same rotation.
    EXPECT_NEAR(rotation.z, record.rotation.z, 1e-5f);
    EXPECT_NEAR(rotation.w, record.rotation.w, 1e-5f);
}

} // namespace
} // namespace Zarngen
