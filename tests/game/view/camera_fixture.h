// Cameras over a level built in code: clean camera, view, cut and drone tables at 1/60 s a frame,
// and characters with eye, head and torso nodes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/matrix3.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/view/camera_behaviour.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"
#include "platform/system/game_random.h"
#include "tests/game/session/level_geometry_fixture.h"

namespace brask_test {

class CameraTest : public LevelGeometryTest {
  protected:
    void SetUp() override {
        LevelGeometryTest::SetUp();
        Brask::ResetCameraTable();
        Brask::ResetViewTable();
        Brask::ResetCameraCuts();
        Brask::ResetCameraman();
        Brask::ResetDrone();
        Brask::ReplayRunning = 0;
        Brask::FrameTime = 1.0 / 60.0;
        platform::GameSeed(1);
    }
    void TearDown() override {
        Brask::ResetDrone();
        Brask::ResetCameraman();
        Brask::ResetCameraCuts();
        Brask::ResetViewTable();
        Brask::ResetCameraTable();
        Brask::HeroRecords[0].RightHand = nullptr;
        LevelGeometryTest::TearDown();
    }

    // A node of the character's part list under its root.
    static Zarngen::ModelPart& AddNode(Brask::Perso& p, const char* name, const CVector3& at,
                                       const CQuaternion& rotation = CQuaternion{}) {
        Zarngen::CMatrix3 identity;
        identity.SetIdentity();
        Zarngen::MeshPart& part =
            p.Second.Append(Zarngen::MeshPart(nullptr, p.Root, name, identity, at, 1.0f, 0));
        part.SetRotation(p.Root, rotation);
        return part;
    }

    // A living character standing at the position: a bone at the feet, the head 150 above them and
    // the eye 5 higher, the torso 100 above them; all facing -z like the root.
    Brask::Perso& MakeViewer(int slot, const CVector3& at, const CQuaternion& head = CQuaternion{}) {
        Brask::Perso& p = Brask::TabPerso[slot];
        p.Life = 100;
        p.Status = Brask::S_WAIT;
        AddBone(p, "Bip01");
        p.Head = &AddNode(p, "Tete", {0.0f, -150.0f, 0.0f}, head);
        p.Eye = &AddNode(p, "oeil", {0.0f, -155.0f, -5.0f}, head);
        p.Torso = &AddNode(p, "Torse", {0.0f, -100.0f, 0.0f});
        p.RightArm = &AddNode(p, "Bras D", {15.0f, -120.0f, 0.0f});
        p.Room[0] = 'A';
        p.Room[1] = 'A';
        Brask::SetPersoPosition(slot, at);
        return p;
    }

    static CVector3 World(const Zarngen::CTransform& node) { return WorldOf(node); }
    static CQuaternion WorldRotation(const Zarngen::CTransform& node) {
        CQuaternion q;
        return node.GetRotation(q, *Zarngen::RootTransform);
    }
    // The angle between two rotations, in radians.
    static float AngleBetween(const CQuaternion& a, const CQuaternion& b) {
        const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        return 2.0f * std::acos(std::min(dot, 1.0f));
    }
    static CQuaternion LookAt(const CVector3& direction) {
        CQuaternion q;
        return q.LookAt(direction, CVector3{0.0f, -1.0f, 0.0f});
    }
    static CQuaternion AxisAngle(const CVector3& axis, float angle) {
        CQuaternion q;
        return q.SetAxisAngle(axis, angle);
    }
};

} // namespace brask_test
