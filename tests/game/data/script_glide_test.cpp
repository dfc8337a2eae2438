// A script that glides a camera and waits for it: the glide slows down near its target and never
// lands on it exactly, so WAIT_CAMERA must let the script go once the camera has come to rest.
#include <gtest/gtest.h>

#include <cmath>

#include "game/view/camera_behaviour.h"
#include "tests/game/data/script_commands_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

constexpr std::int32_t GLIDE_TO = 60, WAIT_CAMERA = 61;

float Distance(const CVector3& a, const CVector3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(ScriptCommandsTest, WaitCameraReturnsOnceAScriptedGlideHasComeToRest) {
    SetupGlideCamera(CAMERA_GLIDE, 0, 0.0f, 0.0f, 0.0f);
    TabCamera[CAMERA_GLIDE].followed = -1;
    Step(Op(GLIDE_TO, {Int(CAMERA_GLIDE), Real(2000), Real(-300), Real(-1500)}));
    const CVector3 target{2000.0f, -300.0f, -1500.0f};
    const Words wait = Op(WAIT_CAMERA, {Int(CAMERA_GLIDE)});

    int frames = 0;
    bool enteredBand = false;
    while (Step(wait) == 1 && frames < 5000) {
        StepGlideCamera(CAMERA_GLIDE);
        ++frames;
        const CameraRecord& c = TabCamera[CAMERA_GLIDE];
        // Still moving fast as it reaches the band around the target: not arrived yet.
        if (!enteredBand && std::fabs(c.currentPoint.x - target.x) < 150.0f) {
            enteredBand = true;
            EXPECT_EQ(HasCameraArrived(CAMERA_GLIDE), 0);
        }
    }
    ASSERT_LT(frames, 5000) << "the script still waits";
    EXPECT_TRUE(enteredBand);
    EXPECT_EQ(Pc(), static_cast<int>(wait.size()));

    // Where it rests: near the target, and it stays there.
    const CVector3 rest = TabCamera[CAMERA_GLIDE].currentPoint;
    EXPECT_LT(std::fabs(rest.x - target.x), 150.0f);
    EXPECT_LT(std::fabs(rest.y - target.y), 100.0f);
    EXPECT_LT(std::fabs(rest.z - target.z), 150.0f);
    for (int i = 0; i < 500; ++i)
        StepGlideCamera(CAMERA_GLIDE);
    EXPECT_LT(Distance(rest, TabCamera[CAMERA_GLIDE].currentPoint), 1.0f);
    EXPECT_EQ(HasCameraArrived(CAMERA_GLIDE), 1);
}

TEST_F(ScriptCommandsTest, WaitCameraKeepsWaitingForACameraThatWillStillMove) {
    struct Case {
        const char* what;
        std::int32_t type;
        CVector3 current, velocity;
    };
    const CVector3 target{0.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {"glide at rest outside the band", CT_GLIDE, {150.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"glide at rest outside the vertical band", CT_GLIDE, {0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"glide still drifting inside the band", CT_GLIDE, {40.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.1f}},
        {"another type at rest off its target", CT_KEEPSIGHT, {40.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    const Words wait = Op(WAIT_CAMERA, {Int(CAMERA_GLIDE)});
    for (const Case& c : cases) {
        CameraRecord& record = TabCamera[CAMERA_GLIDE];
        record.type = c.type;
        record.currentPoint = c.current;
        record.targetPoint = target;
        record.glideVelocity = c.velocity;
        EXPECT_EQ(Step(wait), 1) << c.what;
        EXPECT_EQ(Pc(), 0) << c.what;
    }
    // At rest inside the band: arrived.
    TabCamera[CAMERA_GLIDE].type = CT_GLIDE;
    TabCamera[CAMERA_GLIDE].currentPoint = {140.0f, -90.0f, -140.0f};
    TabCamera[CAMERA_GLIDE].glideVelocity = {0.02f, -0.02f, 0.0f};
    EXPECT_EQ(Step(wait), 0);
}

} // namespace
} // namespace brask_test
