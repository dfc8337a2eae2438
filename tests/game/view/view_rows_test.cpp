// View rows: their bytes and checks, the layout, the row operations and the on-air pose.
#include <vector>

#include "game/view/camera_damage.h"
#include "tests/game/view/view_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

using ViewRowsTest = ViewTest;

// The expected place of one view row, in pixels, with the row number first.
struct Rect {
    int row, x, y, width, height;
};

void ExpectRows(const std::vector<Rect>& rects) {
    // Only the listed rows are compared, so a layout test can leave out rows it does not pin down.
    for (const Rect& r : rects) {
        EXPECT_EQ(TabMonitor[r.row].x, r.x) << "row " << r.row;
        EXPECT_EQ(TabMonitor[r.row].y, r.y) << "row " << r.row;
        EXPECT_EQ(TabMonitor[r.row].width, r.width) << "row " << r.row;
        EXPECT_EQ(TabMonitor[r.row].height, r.height) << "row " << r.row;
    }
}

TEST_F(ViewRowsTest, ARowIsSixLittleEndianWords) {
    const ViewRow row{1, -1, 480, 173, 160, 0x01020304};
    std::uint8_t bytes[VIEW_ROW_SIZE];
    WriteViewRow(row, bytes);
    // The words go out as state, camera, x, y, width, height. 480 is 0x1E0 and becomes E0 01 00
    // 00, -1 becomes four FF bytes, and the four different bytes of the height would show any
    // swapped order.
    const std::uint8_t expected[VIEW_ROW_SIZE] = {1,   0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0, 0x01, 0, 0,
                                                  173, 0, 0, 0, 160,  0,    0,    0,    4,    3,    2, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + VIEW_ROW_SIZE),
              std::vector<std::uint8_t>(expected, expected + VIEW_ROW_SIZE));
    ViewRow back;
    ReadViewRow(back, bytes);
    EXPECT_EQ(back.camera, -1);
    EXPECT_EQ(back.height, 0x01020304);
}

TEST_F(ViewRowsTest, BadStatesAndCamerasRefuseARow) {
    struct Case {
        std::int32_t state, camera;
        const char* refusal;
    };
    // The accepted states are 0 and 1, the accepted cameras -1 (none) to 109. The cases sit on
    // both sides of each limit, and an empty text means the row is accepted.
    for (const Case& c : {Case{0, -1, ""}, Case{1, 109, ""}, Case{2, 0, "state"}, Case{-1, 0, "state"},
                          Case{1, 110, "camera"}, Case{0, -2, "camera"}}) {
        std::uint8_t bytes[VIEW_ROW_SIZE];
        WriteViewRow(ViewRow{c.state, c.camera, 0, 0, 0, 0}, bytes);
        EXPECT_EQ(CheckViewRow(bytes), c.refusal) << c.state << " " << c.camera;
    }
    // The arguments are the on-air camera, cut camera, looked-at character, replay camera and
    // replayed character. Here -1 is allowed for the last four but not for the on-air camera,
    // which must be 0 to 109; characters stop at 63.
    EXPECT_EQ(CheckViewGlobals(1, -1, -1, -1, -1), "");
    EXPECT_EQ(CheckViewGlobals(-1, 0, 0, 0, 0), "on-air camera");
    EXPECT_EQ(CheckViewGlobals(110, 0, 0, 0, 0), "on-air camera");
    EXPECT_EQ(CheckViewGlobals(1, 110, 0, 0, 0), "cut camera");
    EXPECT_EQ(CheckViewGlobals(1, 0, 64, 0, 0), "cut looked-at character");
    EXPECT_EQ(CheckViewGlobals(1, 0, 0, -2, 0), "replay camera");
    EXPECT_EQ(CheckViewGlobals(1, 0, 0, 0, 64), "replayed character");
}

TEST_F(ViewRowsTest, LayoutAt640x480) {
    // Row 12 gets values no layout would produce, so that an overwrite would be seen below.
    TabMonitor[12] = ViewRow{1, 5, 1, 2, 3, 4};
    LayoutViewRows();
    ExpectRows({{0, 0, 0, 640, 480},
                {1, 0, 60, 640, 360},
                {3, 480, 173, 160, 120},
                {7, 228, 32, 182, 120},
                {9, 3, 134, 80, 96}});
    EXPECT_EQ(TabMonitor[12].x, 1) << "rows 12 to 19 keep what they held";
    EXPECT_EQ(TabMonitor[12].width, 3);
    // The inset takes its edges from row 7. Right and bottom are the last pixels inside, hence the
    // -1: 228 + 182 - 1 = 409 and 32 + 120 - 1 = 151.
    EXPECT_EQ(InsetLeft, 228);
    EXPECT_EQ(InsetRight, 228 + 182 - 1);
    EXPECT_EQ(InsetBottom, 32 + 120 - 1);
    EXPECT_EQ(InsetCamera.viewport.right, InsetRight);
    EXPECT_FLOAT_EQ(InsetCamera.nearPlane, 20.0f);
    EXPECT_FLOAT_EQ(InsetCamera.farPlane, 1000.0f);
    EXPECT_EQ(InsetCamera.refWidth, 182);
}

TEST_F(ViewRowsTest, LayoutAt1024x768) {
    DisplayWidth = 1024;
    DisplayHeight = 768;
    LayoutViewRows();
    // Sizes follow the display and lose their fraction: rows 2 to 4 are a quarter each way (1024 /
    // 4 = 256, 768 / 4 = 192), and rows 8 to 11 are an eighth by a fifth, where 768 / 5 = 153.6
    // gives 153.
    ExpectRows({{0, 0, 0, 1024, 768},
                {1, 0, 96, 1024, 576},
                {2, 768, 21, 256, 192},
                {3, 768, 277, 256, 192},
                {4, 768, 533, 256, 192},
                {5, 0, 0, 1024, 384},
                {6, 0, 384, 1024, 384},
                {7, 365, 51, 292, 192},
                {8, 5, 30, 128, 153},
                {9, 5, 215, 128, 153},
                {10, 5, 399, 128, 153},
                {11, 5, 583, 128, 153}});
}

TEST_F(ViewRowsTest, RowCamerasStatesAndTheDefaults) {
    SetCameraDefaults(2);
    ResetCameraNoise(2);
    ResetViewRows();
    SetViewRowCamera(2, 5);
    EXPECT_EQ(TabMonitor[2].camera, 5);
    EXPECT_EQ(OnAirCameraNumber, 1) << "only row 0 moves the on-air camera";
    SetViewRowCamera(0, 2);
    EXPECT_EQ(OnAirCameraNumber, 2);
    EXPECT_EQ(TabMonitor[0].state, 0) << "the state is not changed";

    // Camera -1 means the row has nothing to show, so the request to switch it on is ignored.
    SetViewRowCamera(4, -1);
    SetViewRowState(4, 1);
    EXPECT_EQ(TabMonitor[4].state, 0) << "a row without camera stays as it was";

    // Must undo the changes above: row 0 returns from camera 2 to camera 1 and is switched on, and
    // row 4 gets a camera again.
    SetDefaultViewRows();
    EXPECT_EQ(OnAirCameraNumber, 1);
    EXPECT_EQ(TabMonitor[0].camera, 1);
    EXPECT_EQ(TabMonitor[0].state, 1);
    const int cameras[] = {2, 3, 1};
    for (int row = 2; row <= 4; ++row) {
        EXPECT_EQ(TabMonitor[row].camera, cameras[row - 2]);
        EXPECT_EQ(TabMonitor[row].state, 0) << "monitors stay hidden";
    }
    // Compared by address: the renderer has to use the camera inside the table record, not a copy
    // of it.
    EXPECT_EQ(RenderCamera, &TabCamera[1].camera);
    DeactivateViewRows();
    EXPECT_EQ(TabMonitor[0].state, 0);
}

TEST_F(ViewRowsTest, ARowGivesItsCameraItsRectangle) {
    LayoutViewRows();
    SetCameraDefaults(2);
    TabCamera[2].fieldOfView = 90.0f;
    TabMonitor[3].camera = 2;
    ApplyViewRowToCamera(3);
    const CameraRecord& c = TabCamera[2];
    // Row 3 at 640x480 is 160x120 at (480, 173). The clip edges are inclusive, so right is 480 +
    // 160 - 1 = 639 and bottom 173 + 120 - 1 = 292, while the centre is 480 + 80 = 560 and 173 +
    // 60 = 233.
    EXPECT_EQ(c.clip.left, 480);
    EXPECT_EQ(c.clip.top, 173);
    EXPECT_EQ(c.clip.right, 639);
    EXPECT_EQ(c.clip.bottom, 292);
    EXPECT_EQ(c.camera.viewport.bottom, 292);
    EXPECT_EQ(c.width, 160);
    EXPECT_EQ(c.refHeight, 120);
    EXPECT_FLOAT_EQ(c.camera.centreX, 560.0f);
    EXPECT_FLOAT_EQ(c.camera.centreY, 233.0f);
    // The record holds the field of view in degrees, the render camera in radians: 90 becomes pi /
    // 2.
    EXPECT_NEAR(c.camera.fieldOfView, 3.14159265f / 2.0f, 1e-5);
}

TEST_F(ViewRowsTest, OnAirPoseUnderATurnedParent) {
    Zarngen::CTransform turned;
    Zarngen::CQuaternion quarter;
    quarter.SetAxisAngle(Zarngen::CVector3{0.0f, 1.0f, 0.0f}, 3.14159265f / 2.0f);
    turned.SetRotation(*Zarngen::RootTransform, quarter);
    turned.SetPosition(*Zarngen::RootTransform, Zarngen::CVector3{10.0f, 0.0f, 0.0f});
    CameraRecord& c = TabCamera[1];
    c.Frame().SetParent(turned, false);
    // The offset is in the parent's space. The quarter turn about y carries +z to +x, so (0, 0, 5)
    // becomes (5, 0, 0), and the parent's own 10 makes the world x 15. The camera looks along its
    // +z, which turns into +x as well.
    c.Frame().SetPosition(turned, Zarngen::CVector3{0.0f, 0.0f, 5.0f});
    TabMonitor[0].camera = 1;

    Zarngen::CVector3 position, direction;
    GetOnAirCameraPose(position, direction);
    EXPECT_NEAR(position.x, 15.0f, 1e-4);
    EXPECT_NEAR(position.z, 0.0f, 1e-4);
    EXPECT_NEAR(direction.x, 1.0f, 1e-5);
    EXPECT_NEAR(direction.z, 0.0f, 1e-5);
    const ListenerPose pose = GetOnAirCameraPose();
    // Column 2 of the matrix is the forward axis, so its x part must equal the direction's x.
    EXPECT_NEAR(pose.orientation.m[0][2], 1.0f, 1e-5) << "the listener faces the same way";

    // With no camera on row 0 the direction must not keep the 1 of the call before.
    TabMonitor[0].camera = -1;
    GetOnAirCameraPose(position, direction);
    EXPECT_EQ(direction.x, 0.0f);
    // The parent is a local of this test while the camera record is global, so the link has to be
    // cut before the parent is destroyed.
    c.Frame().Detach(false);
}

} // namespace
} // namespace brask_test
