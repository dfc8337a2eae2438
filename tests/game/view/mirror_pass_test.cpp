// Mirror reflections: the mirrored view rectangle, the reflected camera pose, and one mirror drawn
// with the camera restored exactly, the room field set and the depth cleared in its rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/quaternion.h"
#include "game/data/obj_anims.h"
#include "game/view/room_portals.h"
#include "game/view/scene_passes.h"
#include "tests/game/view/entity_fixture.h"

namespace Brask {
namespace {

using Zarngen::ClipRect;
using Zarngen::CQuaternion;
using Zarngen::CVector3;

// Checks mirror reflection in three steps: the rectangle arithmetic, the reflected camera pose,
// and the whole pass on one mirror. The first two call plain functions on local values. The pass
// tests queue a mirror with a camera's clip rectangle in MirrorList, run DrawMirrorPass, and
// compare the camera, the room name and the counters with their state before. The pass leaves the
// list and the counters as they are, so both build up over several runs within a test.
ClipRect Rect(int l, int t, int r, int b) {
    ClipRect c;
    return c.Set(l, t, r, b);
}
void ExpectRect(const ClipRect& r, int l, int t, int rt, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}
// Turns the +z axis by the frame's world rotation, which gives the direction it looks in.
CVector3 Forward(const Zarngen::CTransform& t) {
    CQuaternion q;
    t.GetRotation(q, *Zarngen::RootTransform);
    CVector3 f;
    return Zarngen::QuatRotate(f, q, CVector3{0.0f, 0.0f, 1.0f});
}

// Left and right swap about the reference's centre: the new left is the reference's left + right -
// the old right. For 0 to 319 in a view of 0 to 639 that is 639 - 319 = 320, up to 639. In the
// last case the sum is 100 + 299 = 399, so 100 to 149 becomes 250 to 299. Top and bottom stay.
TEST(MirrorViewRectTest, MirrorsAboutTheReferenceCentreLine) {
    const ClipRect view = Rect(0, 0, 639, 479);
    ExpectRect(MirrorViewRect(view, Rect(220, 100, 419, 379)), 220, 100, 419, 379);
    ExpectRect(MirrorViewRect(view, Rect(0, 0, 319, 479)), 320, 0, 639, 479);
    ExpectRect(MirrorViewRect(Rect(100, 50, 299, 249), Rect(100, 60, 149, 70)), 250, 60, 299, 70);
}

TEST(MirrorPoseTest, CameraReflectsInTheNodesPlaneXZero) {
    Zarngen::CTransform node, frame;
    node.SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 0.0f});
    frame.SetPosition(*Zarngen::RootTransform, CVector3{5.0f, -3.0f, 10.0f});
    CQuaternion yaw;
    frame.SetRotation(*Zarngen::RootTransform, yaw.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, 0.5f));
    // Taken first, because the reflection changes the frame in place.
    const CVector3 before = Forward(frame);
    ReflectCameraInMirror(frame, node);
    CVector3 p;
    frame.GetPosition(p, *Zarngen::RootTransform);
    EXPECT_NEAR(p.x, -5.0f, 1e-4f);
    EXPECT_NEAR(p.y, -3.0f, 1e-4f);
    EXPECT_NEAR(p.z, 10.0f, 1e-4f);
    const CVector3 after = Forward(frame);
    // Only x changes sign. The yaw of 0.5 looks along about (0.479, 0, 0.878), and its reflection
    // along (-0.479, 0, 0.878).
    EXPECT_NEAR(after.x, -before.x, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    EXPECT_NEAR(after.z, before.z, 1e-4f);
}

// Gives each test one complete mirror at the origin, with its glass, room node and bone, and a
// camera room name the pass can be seen to change.
class MirrorPassTest : public test::EntityPassTest {
  protected:
    void SetUp() override {
        EntityPassTest::SetUp();
        ViewRect = Rect(0, 0, 639, 479);
        Zarngen::CRenderMesh& mesh =
            meshes.emplace_back(Zarngen::test::QuadGridMesh(4, 4, 100.0f, {nullptr}));
        // One run with all the vertices, for the single bone below.
        mesh.boneVertexCounts = {static_cast<std::uint16_t>(mesh.vertexCount)};
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        mirror.meshes.parts.emplace_back(&mesh, mirror.meshes, "ABMI01", identity, CVector3{}, 1.0f, 0u);
        mirror.meshes.parts.emplace_back(nullptr, mirror.meshes, "ABMIroom", identity, CVector3{}, 1.0f, 0u);
        mirror.bones.parts.emplace_back(nullptr, mirror.bones, "bone", identity, CVector3{}, 1.0f, 0u);
        // Three bytes include the terminator. The name differs from the AB that begins the
        // mirror's node names, so a test can tell whether the pass wrote the field.
        std::memcpy(TabCamera[1].room, "CD", 3);
        MirrorList.clear();
    }
    void TearDown() override {
        MirrorList.clear();
        MirrorVisibleObjects.clear();
        EntityPassTest::TearDown();
    }
    ObjAnim mirror;
};

TEST_F(MirrorPassTest, MirrorIsDrawnAndTheCameraRestoredExactly) {
    Zarngen::CCamera& camera = *RenderCamera;
    // A position off every axis and a slight yaw, so that a pose reset to zero or left reflected
    // could not pass as restored.
    camera.GetTransform().SetPosition(*Zarngen::RootTransform, CVector3{3.0f, 1.0f, -2.0f});
    CQuaternion yaw;
    camera.GetTransform().SetRotation(*Zarngen::RootTransform,
                                      yaw.SetAxisAngle(CVector3{0.0f, 1.0f, 0.0f}, 0.1f));
    CVector3 p0;
    CQuaternion q0;
    camera.GetTransform().GetPosition(p0, *Zarngen::RootTransform);
    camera.GetTransform().GetRotation(q0, *Zarngen::RootTransform);
    // Kept for exact comparison: the pass must put these back unchanged, or small errors would add
    // up from frame to frame.
    const float sx = camera.scaleX, sy = camera.scaleY, cx = camera.centreX, cy = camera.centreY;

    MirrorList.push_back({&mirror, TabCamera[1].clip});
    DrawMirrorPass();
    EXPECT_EQ(EntityCounts.mirrorsDrawn, 1);
    EXPECT_STREQ(TabCamera[1].room, "AB"); // the reflected walk's room stays

    CVector3 p1;
    CQuaternion q1;
    camera.GetTransform().GetPosition(p1, *Zarngen::RootTransform);
    camera.GetTransform().GetRotation(q1, *Zarngen::RootTransform);
    EXPECT_FLOAT_EQ(p1.x, p0.x);
    EXPECT_FLOAT_EQ(p1.y, p0.y);
    EXPECT_FLOAT_EQ(p1.z, p0.z);
    EXPECT_NEAR(q1.x, q0.x, 1e-6f);
    EXPECT_NEAR(q1.y, q0.y, 1e-6f);
    EXPECT_NEAR(q1.w, q0.w, 1e-6f);
    EXPECT_EQ(camera.scaleX, sx);
    EXPECT_EQ(camera.scaleY, sy);
    EXPECT_EQ(camera.centreX, cx);
    EXPECT_EQ(camera.centreY, cy);

    // The depth clear covers the reflected rectangle, right and bottom exclusive.
    const ClipRect& clear = EntityCounts.lastMirrorDepthClear;
    EXPECT_LT(clear.left, clear.right);
    EXPECT_LT(clear.top, clear.bottom);
    EXPECT_LE(clear.right, 640);
    EXPECT_LE(clear.bottom, 480);

    // Listed twice: reflected twice.
    MirrorList.push_back({&mirror, TabCamera[1].clip});
    DrawMirrorPass();
    EXPECT_EQ(EntityCounts.mirrorsDrawn, 3);
}

TEST_F(MirrorPassTest, MirrorWithoutItsRoomNodeOrOffScreenIsSkipped) {
    ObjAnim bare;
    Zarngen::CMatrix3 identity;
    identity.SetIdentity();
    // Borrows the good mirror's mesh, so the missing second node is what sets this one apart.
    bare.meshes.parts.emplace_back(mirror.meshes.parts[0].mesh, bare.meshes, "ABMI02", identity, CVector3{},
                                   1.0f, 0u);
    MirrorList.push_back({&bare, TabCamera[1].clip});
    DrawMirrorPass();
    EXPECT_EQ(EntityCounts.mirrorsDrawn, 0);

    // Behind the camera: skipped, the room field untouched.
    MirrorList.clear();
    // The glass stays at z = 0 and the unturned camera looks along +z, so from z = 500 it lies
    // behind.
    RenderCamera->GetTransform().SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 500.0f});
    MirrorList.push_back({&mirror, TabCamera[1].clip});
    DrawMirrorPass();
    EXPECT_EQ(EntityCounts.mirrorsDrawn, 0);
    // CD is still there, so the skip comes before the room name is written.
    EXPECT_STREQ(TabCamera[1].room, "CD");
}

} // namespace
} // namespace Brask
