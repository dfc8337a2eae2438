// The camera head's bytes, its checks and corrections, the set-ups and the projection.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "game/data/item_defs.h"
#include "game/session/record_bytes.h"
#include "game/view/camera_damage.h"
#include "game/view/camera_noise.h"
#include "tests/game/view/view_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

using Head = std::vector<std::uint8_t>;

// Gives the camera's saved head as bytes, so that tests can compare whole heads or alter one field
// and read them back.
Head HeadOf(int camera) {
    Head bytes(CAMERA_HEAD_SIZE);
    WriteCameraHead(TabCamera[camera], bytes.data());
    return bytes;
}

// Goes through the byte writer because many fields lie at odd offsets such as 83, where a direct
// store through an int pointer would be misaligned.
void PutWord(Head& h, int at, std::int32_t v) {
    PutLe32(h.data() + at, static_cast<std::uint32_t>(v));
}
void PutFloat(Head& h, int at, float v) {
    PutLeFloat(h.data() + at, v);
}

using CamerasTest = ViewTest;

TEST_F(CamerasTest, DefaultedHeadHasItsBytesAtTheirOffsets) {
    // Using form 1 makes the followed character at offset 68 a 1, which the zero fill of the
    // expected head could not pass for.
    CurrentHeroForm = 1;
    SetCameraDefaults(7);
    // The whole head is compared, so the offsets not set below are claimed to be zero.
    Head expected(CAMERA_HEAD_SIZE, 0);
    PutWord(expected, 8, 1);
    PutWord(expected, 12, 46);
    PutWord(expected, 20, 10);
    PutFloat(expected, 36, 1000.0f);
    PutFloat(expected, 40, 3000.0f);
    PutFloat(expected, 48, 14.0f);
    PutFloat(expected, 56, 3.0f);
    PutFloat(expected, 60, 3000.0f);
    PutWord(expected, 68, 1);
    PutWord(expected, 72, -1);
    // The clip rectangle is stored as top, bottom, right, left, so the two zeros stand at the
    // ends, with 767 and 1023 between them. The three bytes of the room at 80 to 82 are what push
    // these words off alignment.
    PutWord(expected, 83, 0);
    PutWord(expected, 87, 767);
    PutWord(expected, 91, 1023);
    PutWord(expected, 95, 0);
    PutFloat(expected, 99, -1543.0f);
    PutFloat(expected, 103, -900.0f);
    PutFloat(expected, 107, -75.0f);
    PutWord(expected, 187, 1024);
    PutWord(expected, 191, 768);
    PutWord(expected, 203, 1024);
    PutWord(expected, 207, 768);
    EXPECT_EQ(HeadOf(7), expected);

    const Zarngen::CCamera& cam = TabCamera[7].camera;
    EXPECT_FLOAT_EQ(cam.nearPlane, 3.0f);
    EXPECT_FLOAT_EQ(cam.farPlane, 3000.0f);
    EXPECT_EQ(cam.viewport.right, 1023);
    EXPECT_EQ(cam.viewport.bottom, 767);
    EXPECT_FLOAT_EQ(cam.centreX, 512.0f);
    // The head's own field of view, at 195, is still zero here, yet the render camera is given a
    // usable 76 degrees.
    EXPECT_NEAR(cam.fieldOfView, 76.0f * 3.14159265f / 180.0f, 1e-5);
    EXPECT_FLOAT_EQ(WorldPosition(cam.GetTransform()).x, -1543.0f);
}

TEST_F(CamerasTest, DefaultsKeepTheFieldsWithoutADefault) {
    // These fields get recognisable values first, since after a reset a zero could not tell an
    // untouched field from one set to zero.
    TabCamera[4].distanceLevel = 200;
    TabCamera[4].fieldOfView = 33.0f;
    TabCamera[4].room[0] = 'A';
    SetCameraDefaults(4);
    EXPECT_EQ(TabCamera[4].distanceLevel, 200);
    EXPECT_FLOAT_EQ(TabCamera[4].fieldOfView, 33.0f);
    EXPECT_EQ(TabCamera[4].room[0], 'A');
}

TEST_F(CamerasTest, AFullySetHeadRoundTrips) {
    Head bytes(CAMERA_HEAD_SIZE);
    // A distinct word at every 4-byte step from 0, and from 83 for the unaligned part.
    for (int at = 0; at < 80; at += 4)
        PutWord(bytes, at, 1000 + at);
    bytes[80] = 'B';
    bytes[81] = 'C';
    // The third byte of the room has to be zero, because reading forces it to zero and the round
    // trip would then differ.
    bytes[82] = 0;
    for (int at = 83; at < 243; at += 4)
        PutFloat(bytes, at, 0.5f + static_cast<float>(at));
    // The pattern is overwritten where reading is not neutral: indexes must be in range to be
    // accepted, and near, far and field of view must be plausible or they would be corrected.
    PutWord(bytes, 12, 45);       // model item
    PutWord(bytes, 68, 63);       // followed
    PutWord(bytes, 72, -1);       // looked at
    PutFloat(bytes, 56, 4.0f);    // near
    PutFloat(bytes, 60, 5000.0f); // far
    PutFloat(bytes, 195, 90.0f);  // field of view
    // These offsets hold integers, so they get whole numbers in place of the float pattern. The
    // checks at the end use the same rule: the clip's top at 83 must read 249.
    for (int at : {83, 87, 91, 95, 187, 191, 203, 207, 231})
        PutWord(bytes, at, at * 3);
    ASSERT_EQ(CheckCameraHead(bytes.data()), "");
    ReadCameraHead(TabCamera[9], bytes.data());
    EXPECT_EQ(HeadOf(9), bytes);
    EXPECT_EQ(TabCamera[9].clip.top, 83 * 3);
    EXPECT_EQ(TabCamera[9].clip.left, 95 * 3);
    EXPECT_FLOAT_EQ(TabCamera[9].glideRotation.w, 183.5f);
}

TEST_F(CamerasTest, BadIndexesAndNonFiniteFloatsRefuseTheHead) {
    SetCameraDefaults(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Either word or value is written at the offset, depending on isFloat; the other is ignored.
    // The refusal names the field, or gives the offset for a float.
    struct Case {
        int at;
        bool isFloat;
        std::int32_t word;
        float value;
        const char* refusal;
    };
    const Case cases[] = {
        {68, false, 64, 0, "followed"},
        {68, false, -2, 0, "followed"},
        {72, false, 64, 0, "looked at"},
        {72, false, -2, 0, "looked at"},
        {12, false, MAX_ITEM_DEFS, 0, "model item"},
        {12, false, -1, 0, "model item"},
        {24, true, 0, nan, "float at 24"},
        {195, true, 0, inf, "float at 195"},
        {239, true, 0, -inf, "float at 239"},
        {103, true, 0, nan, "float at 103"},
    };
    for (const Case& c : cases) {
        // A fresh copy of the default head is damaged in one place only, so the message must come
        // from that place.
        Head h = HeadOf(0);
        if (c.isFloat)
            PutFloat(h, c.at, c.value);
        else
            PutWord(h, c.at, c.word);
        EXPECT_EQ(CheckCameraHead(h.data()), c.refusal) << "offset " << c.at;
    }
    // The outermost values that are still accepted: -1 for no character, 63 for the last slot and
    // the last item index.
    Head fine = HeadOf(0);
    PutWord(fine, 68, -1);
    PutWord(fine, 72, 63);
    PutWord(fine, 12, MAX_ITEM_DEFS - 1);
    EXPECT_EQ(CheckCameraHead(fine.data()), "");
}

TEST_F(CamerasTest, ValuesTheGameMayWriteAreCorrectedOnRead) {
    struct Case {
        float fov, nearPlane, farPlane;
        float wantFov, wantNear, wantFar;
    };
    // A field of view must lie strictly between 0 and 180, otherwise it becomes 76. Near must not
    // be too small, and far must be greater than near; if either fails, both planes go back to 3
    // and 3000. So 1 and 1.5 are kept, while 20 and 20 are replaced.
    const Case cases[] = {
        {0.0f, 3.0f, 3000.0f, 76.0f, 3.0f, 3000.0f},  {180.0f, 3.0f, 3000.0f, 76.0f, 3.0f, 3000.0f},
        {-5.0f, 3.0f, 3000.0f, 76.0f, 3.0f, 3000.0f}, {179.5f, 1.0f, 1.5f, 179.5f, 1.0f, 1.5f},
        {60.0f, 0.5f, 3000.0f, 60.0f, 3.0f, 3000.0f}, {60.0f, 20.0f, 20.0f, 60.0f, 3.0f, 3000.0f},
        {60.0f, 20.0f, 10.0f, 60.0f, 3.0f, 3000.0f},
    };
    for (const Case& c : cases) {
        SetCameraDefaults(0);
        Head h = HeadOf(0);
        PutFloat(h, 195, c.fov);
        PutFloat(h, 56, c.nearPlane);
        PutFloat(h, 60, c.farPlane);
        // Fills the room's last byte so that the text has no terminator; reading must put the zero
        // back.
        h[82] = 'Z';
        ReadCameraHead(TabCamera[1], h.data());
        EXPECT_FLOAT_EQ(TabCamera[1].fieldOfView, c.wantFov) << c.fov;
        EXPECT_FLOAT_EQ(TabCamera[1].nearPlane, c.wantNear) << c.nearPlane << " " << c.farPlane;
        EXPECT_FLOAT_EQ(TabCamera[1].farPlane, c.wantFar) << c.nearPlane << " " << c.farPlane;
        EXPECT_EQ(TabCamera[1].room[2], 0);
    }
}

TEST_F(CamerasTest, SetUpsFollowTheLifeRuleAndTheirType) {
    PlaceCharacter(0, CVector3{0.0f, 0.0f, 0.0f});
    // Declared ahead of the table because the node case captures it by reference and hands it to
    // the camera, so it has to live through the loop.
    Zarngen::CTransform node;
    struct Case {
        const char* name;
        std::function<void(int camera, int life)> setup;
        int type;
        float fov;
        bool noise;
    };
    const Case cases[] = {
        {"follow", [](int c, int l) { SetupFollowCamera(0, c, l); }, CT_FOLLOW, 100.0f, false},
        {"keep-sight", [](int c, int l) { SetupKeepSightCamera(0, c, l); }, CT_KEEPSIGHT, 76.0f, true},
        {"turret", [](int c, int l) { SetupTurretCamera(0, c, l); }, CT_TURRET, 96.0f, true},
        {"glide", [](int c, int l) { SetupGlideCamera(c, l, 1.0f, 2.0f, 3.0f); }, CT_GLIDE, 140.0f, true},
        {"static",
         [](int c, int l) {
             SetupStaticCamera(c, CVector3{0, 0, -10}, CVector3{0, 0, 0}, l);
         },
         CT_STATIC, 50.0f, true},
        {"node", [&node](int c, int l) { SetupNodeCamera(c, node, l); }, CT_NODE, 140.0f, false},
    };
    for (const Case& c : cases) {
        // A life of 0 means indestructible and leaves the stored life at 7, while a life of 5
        // makes the camera destructible and is stored.
        for (int life : {0, 5}) {
            SetCameraDefaults(20);
            TabCamera[20].life = 7;
            // The flag is preset to the opposite of what is expected, so the set-up has to write
            // it in both cases. The interference time is preset for the same reason.
            TabCamera[20].indestructible = life == 0 ? 0 : 1;
            TabCamera[20].interferenceTime = 2.0f;
            c.setup(20, life);
            const CameraRecord& r = TabCamera[20];
            EXPECT_EQ(r.active, 1) << c.name;
            EXPECT_EQ(r.type, c.type) << c.name;
            EXPECT_FLOAT_EQ(r.fieldOfView, c.fov) << c.name;
            EXPECT_FLOAT_EQ(r.targetFieldOfView, c.fov) << c.name;
            EXPECT_FLOAT_EQ(r.interferenceTime, 0.0f) << c.name;
            EXPECT_EQ(r.indestructible, life == 0 ? 1 : 0) << c.name << " life " << life;
            EXPECT_EQ(r.life, life == 0 ? 7 : 5) << c.name << " life " << life;
            EXPECT_EQ(r.noise != nullptr, c.noise) << c.name;
            // Clears the camera so that a noise state from this case cannot satisfy or break the
            // check of the next one.
            ClearCamera(20);
        }
    }
}

TEST_F(CamerasTest, OnlyTheCameramansFollowCameraGetsNoiseAndKeepsItsZoom) {
    PlaceCharacter(7, CVector3{0.0f, 0.0f, 0.0f});
    for (int camera : {0, 3}) {
        SetCameraDefaults(camera);
        // Both zoom fields are preset to values the ordinary set-up replaces, with 1 and 100.
        // Camera 3 must keep them, which tells the two paths apart.
        TabCamera[camera].autoZoom = 0;
        TabCamera[camera].zoomRate = 14.0f;
        SetupFollowCamera(7, camera, 0);
        EXPECT_EQ(TabCamera[camera].followed, 7);
        EXPECT_EQ(TabCamera[camera].noise != nullptr, camera == 3);
        EXPECT_EQ(TabCamera[camera].autoZoom, camera == 3 ? 0 : 1);
        EXPECT_FLOAT_EQ(TabCamera[camera].zoomRate, camera == 3 ? 14.0f : 100.0f);
    }
}

TEST_F(CamerasTest, ResetCamerasSetsUpTheStandardCameras) {
    // Runs once without a cameraman and once with one in slot 9; camera 3 must be active only in
    // the second pass.
    for (int cameraman : {-1, 9}) {
        PlaceCharacter(0, CVector3{100.0f, -50.0f, 200.0f});
        if (cameraman != -1) PlaceCharacter(cameraman, CVector3{0.0f, 0.0f, 0.0f});
        CameramanSlot = cameraman;
        // A camera outside the standard set is switched on and given noise, to prove that the
        // reset clears the others as well and drops their noise state.
        TabCamera[30].active = 1;
        ResetCameraNoise(30);
        ResetCameras();
        EXPECT_EQ(TabCamera[30].active, 0);
        EXPECT_EQ(TabCamera[30].noise, nullptr) << "every camera is cleared first";
        struct Want {
            int camera, type;
            bool noise;
        };
        for (const Want& w : {Want{0, CT_FOLLOW, false}, Want{1, CT_KEEPSIGHT, true},
                              Want{2, CT_TURRET, true}, Want{5, CT_GLIDE, true}, Want{6, CT_STATIC, true}}) {
            EXPECT_EQ(TabCamera[w.camera].active, 1) << w.camera;
            EXPECT_EQ(TabCamera[w.camera].type, w.type) << w.camera;
            EXPECT_EQ(TabCamera[w.camera].noise != nullptr, w.noise) << w.camera;
            EXPECT_EQ(TabCamera[w.camera].indestructible, 1) << w.camera;
        }
        EXPECT_EQ(TabCamera[3].active, cameraman != -1 ? 1 : 0);
        EXPECT_EQ(TabCamera[3].noise != nullptr, cameraman != -1);
        // An ordinary static set-up gives 50 degrees, so the reset has to widen this camera
        // afterwards, target included, or the view would drift back.
        EXPECT_FLOAT_EQ(TabCamera[6].fieldOfView, 100.0f);
        EXPECT_FLOAT_EQ(TabCamera[6].targetFieldOfView, 100.0f);
        const CVector3 above = WorldPosition(TabCamera[6].Frame());
        EXPECT_FLOAT_EQ(above.x, 100.0f);
        // Up is negative y: the hero stands at -50, and 500 above him is -550.
        EXPECT_FLOAT_EQ(above.y, -550.0f);
        EXPECT_FLOAT_EQ(above.z, 200.0f);
        EXPECT_EQ(TabCamera[2].lookedAt, 0);
        // The turret sits 300 above and 100 ahead of the hero's first bone; the glide aims above it.
        const CVector3 turret = WorldPosition(TabCamera[2].Frame());
        EXPECT_FLOAT_EQ(turret.y, -350.0f);
        EXPECT_FLOAT_EQ(turret.z, 300.0f);
        // The glide's destination is 200 above the hero, from -50 to -250, while its aim starts at
        // -30. The glide has not arrived, as it still has a way to go.
        EXPECT_FLOAT_EQ(TabCamera[5].targetPoint.y, -250.0f);
        EXPECT_FLOAT_EQ(TabCamera[5].currentPoint.y, -30.0f);
        EXPECT_EQ(HasCameraArrived(5), 0);
    }
}

TEST_F(CamerasTest, ACopyIsIndestructibleAndWithoutNoise) {
    PlaceCharacter(0, CVector3{0.0f, 0.0f, 0.0f});
    SetCameraDefaults(12);
    SetupStaticCamera(12, CVector3{10.0f, 20.0f, 30.0f}, CVector3{10.0f, 20.0f, 100.0f}, 4);
    TabCamera[12].fogOn = 1;
    TabCamera[12].fogColour = 0xFF102030;
    SetCameraDefaults(10);
    // The destination gets a noise state of its own first, so the test sees the copy drop it.
    ResetCameraNoise(10);
    ASSERT_NE(TabCamera[10].noise, nullptr);
    // The source must be destructible, otherwise the flag on the copy might just have been copied
    // along.
    ASSERT_EQ(TabCamera[12].indestructible, 0);

    CopyCamera(12, 10);
    const CameraRecord& d = TabCamera[10];
    EXPECT_EQ(d.noise, nullptr);
    EXPECT_EQ(d.indestructible, 1);
    EXPECT_NE(TabCamera[12].noise, nullptr) << "the source keeps its state";
    EXPECT_EQ(d.life, 4);
    EXPECT_EQ(d.fogColour, 0xFF102030u);
    EXPECT_EQ(d.type, CT_STATIC);
    EXPECT_FLOAT_EQ(WorldPosition(d.Frame()).z, 30.0f);
    // The flag at offset 8 is the one intended difference between the heads, so it is blanked on
    // both sides. One byte is enough, as the flag is 0 or 1 in little-endian order.
    Head a = HeadOf(12), b = HeadOf(10);
    a[8] = b[8] = 0; // indestructible
    EXPECT_EQ(a, b);
}

TEST_F(CamerasTest, ProjectionOfPointsInViewBehindAndBeyondFar) {
    SetCameraDefaults(8);
    SetupStaticCamera(8, CVector3{0.0f, 0.0f, 0.0f}, CVector3{0.0f, 0.0f, 100.0f}, 0);
    const CVector3 ahead = ProjectToCameraScreen(8, CVector3{0.0f, 0.0f, 100.0f});
    EXPECT_NEAR(ahead.x, 512.0f, 1e-3);
    EXPECT_NEAR(ahead.y, 384.0f, 1e-3);
    // The point lies on the view axis, so it lands at the centre of a 1024 by 768 screen. The z
    // returned is the reciprocal of the depth: 1/100.
    EXPECT_NEAR(ahead.z, 0.01f, 1e-6);
    const CVector3 right = ProjectToCameraScreen(8, CVector3{10.0f, 0.0f, 100.0f});
    EXPECT_NE(right.x, ahead.x);
    // The three points lie behind the camera, beyond the far plane at 3000 and closer than the
    // near plane at 3. Each must give -1 in all three components, so a caller can test any one of
    // them.
    for (const CVector3& outside :
         {CVector3{0.0f, 0.0f, -100.0f}, CVector3{0.0f, 0.0f, 5000.0f}, CVector3{0.0f, 0.0f, 1.0f}}) {
        const CVector3 p = ProjectToCameraScreen(8, outside);
        EXPECT_EQ(p.x, -1.0f);
        EXPECT_EQ(p.y, -1.0f);
        EXPECT_EQ(p.z, -1.0f);
    }
}

TEST_F(CamerasTest, GlideCommandsSetTheDestination) {
    SetCameraDefaults(5);
    SetupGlideCamera(5, 0, 0.0f, 0.0f, 0.0f);
    // The destination given at set-up is the origin and nothing is left to travel, so the camera
    // counts as arrived until a new destination is set.
    EXPECT_EQ(HasCameraArrived(5), 1);
    SetCameraDestination(5, 500.0f, 0.0f, 0.0f);
    EXPECT_EQ(HasCameraArrived(5), 0);
    EXPECT_FLOAT_EQ(TabCamera[5].targetPoint.x, 500.0f);
    // The glide rotation faces the destination: its +z axis turns to +x.
    CVector3 axis;
    Zarngen::QuatRotate(axis, TabCamera[5].glideRotation, CVector3{0.0f, 0.0f, 1.0f});
    // Only x needs checking: a rotated unit vector whose x is 1 has nothing left in y and z.
    EXPECT_NEAR(axis.x, 1.0f, 1e-5);
    // A target of -1 means no character. It also cancels the remaining way to x = 500, which is
    // why the camera then reports arrival.
    SetCameraTarget(5, -1);
    EXPECT_EQ(TabCamera[5].followed, -1);
    EXPECT_EQ(HasCameraArrived(5), 1) << "the glide stops where it is";
}

TEST_F(CamerasTest, RetargetingPointsTheHeroCamerasAtTheCurrentForm) {
    // Form 1 differs from the usual 0, so a camera that was not retargeted would show. Cameras 0
    // and 1 track the hero as the followed character, camera 2 as the one looked at.
    CurrentHeroForm = 1;
    RetargetCamerasToHero();
    EXPECT_EQ(TabCamera[0].followed, 1);
    EXPECT_EQ(TabCamera[1].followed, 1);
    EXPECT_EQ(TabCamera[2].lookedAt, 1);
}

} // namespace
} // namespace brask_test
