#include "game/session/character_anim.h"
#include "game/session/characters.h"
#include "game/session/hero_requests.h"
#include "tests/game/view/camera_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

class CameraMoveTest : public CameraTest {};

// --- glide ----------------------------------------------------------------------------------

TEST_F(CameraMoveTest, GlideDeceleratesInsideItsThresholdsAndAcceleratesBeyond) {
    struct Case {
        CVector3 destination;
        CVector3 expected; // velocity after one update from (1, 1, 1)
    };
    const float slow = 0.9756098f;
    const Case cases[] = {
        {{149.9f, 99.9f, 149.9f}, {slow, slow, slow}},
        {{150.0f, 100.0f, 150.0f}, {1.05f, 1.05f, 1.05f}},
        {{-149.0f, -99.0f, -149.0f}, {slow, slow, slow}},
        {{-150.0f, -100.0f, -150.0f}, {0.95f, 0.95f, 0.95f}},
    };
    for (const Case& c : cases) {
        SetupGlideCamera(CAMERA_GLIDE, 0, 0.0f, 0.0f, 0.0f);
        TabCamera[CAMERA_GLIDE].glideVelocity.Set(1.0f, 1.0f, 1.0f);
        UpdateGlideCamera(CAMERA_GLIDE, c.destination);
        const CVector3& v = TabCamera[CAMERA_GLIDE].glideVelocity;
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.destination.x;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.destination.y;
        EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.destination.z;
        // The step is the velocity itself, not scaled by the frame time.
        EXPECT_FLOAT_EQ(World(TabCamera[CAMERA_GLIDE].Frame()).x, v.x);
        EXPECT_FLOAT_EQ(TabCamera[CAMERA_GLIDE].currentPoint.y, v.y);
    }
}

TEST_F(CameraMoveTest, GlideSpeedsAreClampedToFiveAndTwo) {
    SetupGlideCamera(CAMERA_GLIDE, 0, 0.0f, 0.0f, 0.0f);
    TabCamera[CAMERA_GLIDE].followed = -1;
    SetCameraDestination(CAMERA_GLIDE, 100000.0f, -100000.0f, -100000.0f);
    float top[3] = {};
    for (int i = 0; i < 300; ++i) {
        StepGlideCamera(CAMERA_GLIDE);
        const CVector3& v = TabCamera[CAMERA_GLIDE].glideVelocity;
        top[0] = std::max(top[0], std::fabs(v.x));
        top[1] = std::max(top[1], std::fabs(v.y));
        top[2] = std::max(top[2], std::fabs(v.z));
    }
    EXPECT_FLOAT_EQ(top[0], 5.0f);
    EXPECT_FLOAT_EQ(top[1], 2.0f);
    EXPECT_FLOAT_EQ(top[2], 5.0f);
    EXPECT_FLOAT_EQ(TabCamera[CAMERA_GLIDE].glideVelocity.z, -5.0f);
}

TEST_F(CameraMoveTest, GlideSetUpWithSetupGlideCameraArrivesWithoutMoving) {
    SetupGlideCamera(CAMERA_GLIDE, 0, 10.0f, -30.0f, 20.0f);
    TabCamera[CAMERA_GLIDE].followed = -1;
    EXPECT_EQ(HasCameraArrived(CAMERA_GLIDE), 1);
    StepGlideCamera(CAMERA_GLIDE);
    EXPECT_EQ(HasCameraArrived(CAMERA_GLIDE), 1);
    SetCameraDestination(CAMERA_GLIDE, 500.0f, -30.0f, 20.0f);
    StepGlideCamera(CAMERA_GLIDE);
    EXPECT_EQ(HasCameraArrived(CAMERA_GLIDE), 0);
    EXPECT_GT(TabCamera[CAMERA_GLIDE].currentPoint.x, 10.0f);
}

// --- turret ---------------------------------------------------------------------------------

TEST_F(CameraMoveTest, TurretSnapsOnceThenTurnsAtMostTheSlerpFraction) {
    MakeViewer(0, {0.0f, 0.0f, 500.0f});
    SetupTurretCamera(0, CAMERA_TURRET, 0);
    CameraRecord& c = TabCamera[CAMERA_TURRET];
    c.aimed = 0;
    c.Frame().SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 0.0f, 0.0f});
    UpdateTurretCamera(CAMERA_TURRET);
    EXPECT_EQ(c.aimed, 1);
    // The target is 100 above the first bone.
    EXPECT_LT(AngleBetween(WorldRotation(c.Frame()), LookAt({0.0f, -100.0f, 500.0f})), 1e-3f);

    // The character moves to the other side: the camera turns only by 2 x FrameTime of the way.
    SetPersoPosition(0, {500.0f, 0.0f, 0.0f});
    const CQuaternion before = WorldRotation(c.Frame());
    const CQuaternion wanted = LookAt({500.0f, -100.0f, 0.0f});
    const float whole = AngleBetween(before, wanted);
    UpdateTurretCamera(CAMERA_TURRET);
    const float turned = AngleBetween(before, WorldRotation(c.Frame()));
    EXPECT_NEAR(turned, whole * 2.0f / 60.0f, 1e-3f);
    EXPECT_GT(turned, 0.0f);

    c.lookedAt = -1;
    const CQuaternion held = WorldRotation(c.Frame());
    UpdateTurretCamera(CAMERA_TURRET);
    EXPECT_LT(AngleBetween(held, WorldRotation(c.Frame())), 2e-3f);
}

// --- follow ---------------------------------------------------------------------------------

TEST_F(CameraMoveTest, FollowTurnsAtOnceOnlyForAStandingHeroWithADrawnWeapon) {
    Perso& hero = MakeViewer(0, {0.0f, 0.0f, 0.0f});
    // The hero's eye looks along -z: the camera looks the same way, half a turn about the eye's Y.
    TurnCharacter(0, 1.0f);
    SetupFollowCamera(0, CAMERA_FOLLOW, 0);
    CameraRecord& c = TabCamera[CAMERA_FOLLOW];
    c.lookedAt = -1;
    CQuaternion wanted;
    WorldRotation(*hero.Eye).Multiply(wanted, AxisAngle({0.0f, 1.0f, 0.0f}, 3.14159265f));

    struct Case {
        int weapon;
        int anim;
        bool atOnce;
    };
    const Case cases[] = {{0, A_STAT, true}, {-1, A_STAT, false}, {0, A_WALK, false}};
    for (const Case& k : cases) {
        c.Frame().SetRotation(*Zarngen::RootTransform, CQuaternion{});
        hero.DrawnWeapon = k.weapon;
        hero.Anim = k.anim;
        UpdateFollowCamera(CAMERA_FOLLOW);
        EXPECT_LT(Dist(World(c.Frame()), World(*hero.Eye)), 1e-3f);
        const float left = AngleBetween(WorldRotation(c.Frame()), wanted);
        if (k.atOnce) {
            EXPECT_LT(left, 1e-3f) << k.weapon << " " << k.anim;
        } else {
            EXPECT_GT(left, 0.1f) << k.weapon << " " << k.anim;
        }
    }
}

// --- keep-sight -----------------------------------------------------------------------------

class KeepSightTest : public CameraTest {
  protected:
    Perso& Hero(const CQuaternion& head = CQuaternion{}) {
        Perso& hero = MakeViewer(0, {0.0f, 0.0f, 0.0f}, head);
        SetupKeepSightCamera(0, CAMERA_KEEPSIGHT, 0);
        TabCamera[CAMERA_KEEPSIGHT].autoZoom = 0;
        return hero;
    }
    CameraRecord& Cam() { return TabCamera[CAMERA_KEEPSIGHT]; }
};

TEST_F(KeepSightTest, StandsBehindTheHeadAndLooksAtItsAnchor) {
    Hero();
    UpdateKeepSightCamera(CAMERA_KEEPSIGHT);
    // Head at (0, -150, 0) facing -z: the wanted point 250 behind and 30 up, pulled 1 % toward the
    // anchor 20 above the head.
    const CVector3 look{0.0f, -170.0f, 0.0f};
    const CVector3 wanted{0.0f, -180.0f, 250.0f};
    const CVector3 expected = Zarngen::geometry::Plus(
        look, Zarngen::geometry::Times(Zarngen::geometry::Minus(wanted, look), 0.99f));
    EXPECT_LT(Dist(Cam().targetPoint, expected), 1e-2f);
    EXPECT_LT(Dist(Cam().targetLook, look), 1e-2f);
    EXPECT_EQ(std::string(Cam().room), "AA");
    // The current point eases 2 x FrameTime of the way.
    EXPECT_NEAR(Cam().currentPoint.z, expected.z * 2.0f / 60.0f, 1e-2f);
    EXPECT_LT(Dist(World(Cam().Frame()), Cam().currentPoint), 1e-3f);
}

TEST_F(KeepSightTest, HoldsItsTargetsWhileTheHeroDrawsOrHolsters) {
    Perso& hero = Hero();
    for (int anim : {int(A_DEGAINE), int(A_RENGAINE)}) {
        Cam().targetPoint.Set(0.0f, -500.0f, 600.0f);
        Cam().targetLook.Set(10.0f, 20.0f, 30.0f);
        Cam().currentPoint.Set(0.0f, 0.0f, 0.0f);
        hero.Anim = anim;
        UpdateKeepSightCamera(CAMERA_KEEPSIGHT);
        EXPECT_FLOAT_EQ(Cam().targetPoint.z, 600.0f) << anim;
        EXPECT_FLOAT_EQ(Cam().targetLook.x, 10.0f) << anim;
        EXPECT_NEAR(Cam().currentPoint.z, 600.0f * 2.0f / 60.0f, 1e-3f) << anim;
    }
    hero.Anim = A_STAT;
    UpdateKeepSightCamera(CAMERA_KEEPSIGHT);
    EXPECT_LT(Cam().targetPoint.z, 300.0f);
}

TEST_F(KeepSightTest, GoesAboveTheHeadWhenItWouldEndBesideTheBody) {
    // The head tips a quarter turn and the feet count as 200 lower: the wanted point falls beside
    // the body, between the feet and the eye.
    Perso& hero = Hero(AxisAngle({1.0f, 0.0f, 0.0f}, -3.14159265f / 2.0f));
    hero.Pos.Set(0.0f, 200.0f, 0.0f);
    UpdateKeepSightCamera(CAMERA_KEEPSIGHT);
    const CVector3 eye = World(*hero.Eye);
    EXPECT_LT(Dist(Cam().targetPoint, CVector3{eye.x, eye.y - 30.0f, eye.z}), 1e-2f);

    // Scaled twice: the band and the lift scale with it; the point is no longer beside the body.
    hero.Scale = 2.0f;
    UpdateKeepSightCamera(CAMERA_KEEPSIGHT);
    EXPECT_GT(Cam().targetPoint.y, eye.y);
}

TEST_F(KeepSightTest, AWallBehindTheHeroPullsTheCameraIn) {
    Hero();
    UpdateKeepSightCamera(CAMERA_KEEPSIGHT);
    const float open = Cam().targetPoint.z;
    AddMesh(BoxMesh("AA_WALL", {-300, -400, 150}, {300, 100, 170}));
    BuildIndex();
    UpdateKeepSightCamera(CAMERA_KEEPSIGHT);
    const float walled = Cam().targetPoint.z;
    EXPECT_GT(open, 240.0f);
    // The probe moves everything 100 forward, the sweep stops at the wall and the sphere of 40 keeps
    // the camera off it.
    EXPECT_LT(walled, 150.0f - 39.0f);
    EXPECT_GT(walled, 0.0f);
    EXPECT_NEAR(Cam().targetLook.z, -100.0f, 1e-2f);
}

TEST_F(KeepSightTest, ACharacterWithoutEyeLeavesTheCameraAlone) {
    Perso& hero = Hero();
    hero.Eye = nullptr;
    Cam().targetPoint.Set(1.0f, 2.0f, 3.0f);
    Cam().currentPoint.Set(4.0f, 5.0f, 6.0f);
    UpdateKeepSightCamera(CAMERA_KEEPSIGHT);
    EXPECT_FLOAT_EQ(Cam().targetPoint.x, 1.0f);
    EXPECT_FLOAT_EQ(Cam().currentPoint.x, 4.0f);
}

// --- automatic zoom -------------------------------------------------------------------------

TEST_F(CameraMoveTest, AutoZoomKeepsItsBandAndLimits) {
    MakeViewer(3, {0.0f, 0.0f, 1000.0f});
    CameraRecord& c = TabCamera[CAMERA_FOLLOW];
    c.zoomRate = 60.0f; // one degree a frame
    c.Frame().SetPosition(*Zarngen::RootTransform, CVector3{0.0f, -95.0f, 0.0f});
    c.Frame().SetRotation(*Zarngen::RootTransform, CQuaternion{});
    c.lookedAt = 3;
    const float h = ProjectedHeight(CAMERA_FOLLOW, {0.0f, 0.0f, 1000.0f}, {0.0f, -190.0f, 1000.0f});
    ASSERT_GT(h, 10.0f);
    struct Case {
        float refHeightOverH; // R / h
        float fov;
        float expected;
    };
    const Case cases[] = {
        {1.0f / 0.75f, 50.0f, 50.0f},   // inside the band
        {1.0f / 0.71f, 50.0f, 50.0f},   // just inside
        {1.0f / 0.79f, 50.0f, 50.0f},   // just inside
        {1.0f / 0.5f, 50.0f, 49.0f},    // small on screen: zoom in
        {1.0f / 0.9f, 50.0f, 51.0f},    // big on screen: zoom out
        {1.0f / 0.5f, 5.5f, 5.0f},      // never below 5
        {1.0f / 0.9f, 104.5f, 105.0f},  // never above 105
        {1.0f / 0.75f, 150.0f, 105.0f}, // the limits hold inside the band too
    };
    for (const Case& k : cases) {
        c.refHeight = static_cast<int>(std::lround(h * k.refHeightOverH));
        c.fieldOfView = k.fov;
        UpdateCameraAutoZoom(CAMERA_FOLLOW);
        EXPECT_NEAR(c.fieldOfView, k.expected, 1e-3f) << k.refHeightOverH << " " << k.fov;
    }
}

TEST_F(CameraMoveTest, AutoZoomWithoutTargetMovesToTheTargetFieldAndStays) {
    CameraRecord& c = TabCamera[CAMERA_FOLLOW];
    c.lookedAt = -1;
    c.zoomRate = 60.0f;
    c.targetFieldOfView = 52.5f;
    c.fieldOfView = 50.0f;
    UpdateCameraAutoZoom(CAMERA_FOLLOW);
    EXPECT_FLOAT_EQ(c.fieldOfView, 51.0f);
    UpdateCameraAutoZoom(CAMERA_FOLLOW);
    UpdateCameraAutoZoom(CAMERA_FOLLOW);
    EXPECT_FLOAT_EQ(c.fieldOfView, 52.5f);
    UpdateCameraAutoZoom(CAMERA_FOLLOW);
    EXPECT_FLOAT_EQ(c.fieldOfView, 52.5f);
    c.fieldOfView = 200.0f; // no limits without a looked-at character
    UpdateCameraAutoZoom(CAMERA_FOLLOW);
    EXPECT_FLOAT_EQ(c.fieldOfView, 199.0f);
}

// --- UpdateCameras ---------------------------------------------------------------------------

class UpdateCamerasTest : public CameraTest {
  protected:
    // A glide camera with no velocity heading far along +x: its x speed counts its updates (0.05 each).
    static void Glider(int camera) {
        SetupGlideCamera(camera, 0, 0.0f, 0.0f, 0.0f);
        TabCamera[camera].followed = -1;
        SetCameraDestination(camera, 100000.0f, 0.0f, 0.0f);
    }
    static int Updates(int camera) {
        return static_cast<int>(std::lround(TabCamera[camera].glideVelocity.x / 0.05f));
    }
    static void Show(int row, int camera) {
        SetViewRowCamera(row, camera);
        SetViewRowState(row, 1);
    }
};

TEST_F(UpdateCamerasTest, CameraOneMovesOnceAndRowCamerasOncePerRow) {
    Glider(CAMERA_KEEPSIGHT);
    Glider(CAMERA_GLIDE);
    Glider(7);
    Glider(8);
    Show(0, CAMERA_KEEPSIGHT);
    Show(2, CAMERA_GLIDE);
    Show(3, CAMERA_GLIDE);
    Show(4, 7);
    Show(5, 8);
    SetViewRowState(5, 0);
    UpdateCameras();
    EXPECT_EQ(Updates(CAMERA_KEEPSIGHT), 1);
    EXPECT_EQ(Updates(CAMERA_GLIDE), 2); // two rows, two moves
    EXPECT_EQ(Updates(7), 1);
    EXPECT_EQ(Updates(8), 0); // its row is hidden
}

TEST_F(UpdateCamerasTest, TheReplaysSavedCameraStaysStill) {
    Glider(CAMERA_KEEPSIGHT);
    Glider(CAMERA_GLIDE);
    Show(0, CAMERA_GLIDE);
    Show(2, CAMERA_GLIDE);
    ReplaySavedCamera = CAMERA_GLIDE;
    UpdateCameras();
    EXPECT_EQ(Updates(CAMERA_GLIDE), 0);
    EXPECT_EQ(Updates(CAMERA_KEEPSIGHT), 1);
    ReplaySavedCamera = CAMERA_KEEPSIGHT;
    UpdateCameras();
    EXPECT_EQ(Updates(CAMERA_KEEPSIGHT), 1);
    EXPECT_EQ(Updates(CAMERA_GLIDE), 2);
}

TEST_F(UpdateCamerasTest, AnInactiveRowCameraIsReplacedBeforeItMoves) {
    Glider(CAMERA_KEEPSIGHT);
    Glider(CAMERA_TURRET);
    Glider(CAMERA_CAMERAMAN);
    Show(0, CAMERA_TURRET);
    TabCamera[CAMERA_TURRET].active = 0;
    UpdateCameras();
    // Row 0 went on to the next active camera, which moved in its place.
    EXPECT_EQ(TabMonitor[0].camera, CAMERA_CAMERAMAN);
    EXPECT_EQ(Updates(CAMERA_CAMERAMAN), 1);
    EXPECT_EQ(Updates(CAMERA_TURRET), 0);
    // A replacement that is camera 1 still moves only once.
    TabCamera[CAMERA_CAMERAMAN].active = 0;
    TabCamera[CAMERA_DRONE].active = 0;
    UpdateCameras();
    EXPECT_EQ(TabMonitor[0].camera, CAMERA_KEEPSIGHT);
    EXPECT_EQ(Updates(CAMERA_KEEPSIGHT), 2);
}

} // namespace
} // namespace brask_test
