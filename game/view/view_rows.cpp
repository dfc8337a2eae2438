// TabMonitor: the rows that put cameras on the screen, their layout and the on-air camera's pose.
#include "game/view/view_rows.h"

#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/record_bytes.h"
#include "game/view/camera_damage.h"
#include "game/view/cameras.h"
#include "game/view/views.h"

namespace Brask {

// Row 0 is the view on air and row 7 the object inset. LayoutViewRows gives rectangles to rows 0
// to 11; the later ones keep what was stored in them.
ViewRow TabMonitor[MAX_VIEW_ROWS];
// A copy of row 0's camera, kept in step by SetViewRowCamera. Code that writes the row directly
// must update it too.
int OnAirCameraNumber = 1;
Zarngen::CCamera* RenderCamera = nullptr;
CameraRecord* RenderCameraRecord = nullptr;
Zarngen::CCamera InsetCamera;
int InsetWidth = 0, InsetHeight = 0;
int InsetLeft = 0, InsetTop = 0, InsetRight = 0, InsetBottom = 0;
float HudViewX = 0.0f, HudViewY = 0.0f;

namespace {

constexpr float PI = 3.14159265f;

bool IsCameraOrNone(int camera) {
    return camera >= -1 && camera < MAX_CAMERAS;
}

// The casts drop the fraction, so an inset width of 182.86 is stored as 182.
void SetRow(int row, float x, float y, float width, float height) {
    ViewRow& r = TabMonitor[row];
    r.x = static_cast<std::int32_t>(x);
    r.y = static_cast<std::int32_t>(y);
    r.width = static_cast<std::int32_t>(width);
    r.height = static_cast<std::int32_t>(height);
}

} // namespace

void WriteViewRow(const ViewRow& row, std::uint8_t out[VIEW_ROW_SIZE]) {
    // The saved form is six little-endian 32-bit words in this order, 24 bytes in all. ReadViewRow
    // must list the fields in the same order, and CheckViewRow relies on state at byte 0 and
    // camera at byte 4.
    const std::int32_t words[6] = {row.state, row.camera, row.x, row.y, row.width, row.height};
    for (int i = 0; i < 6; ++i)
        PutLe32(out + 4 * i, static_cast<std::uint32_t>(words[i]));
}

void ReadViewRow(ViewRow& row, const std::uint8_t in[VIEW_ROW_SIZE]) {
    // Pointers to the fields, so one loop can fill them. No value is checked here; that is the job
    // of CheckViewRow.
    std::int32_t* words[6] = {&row.state, &row.camera, &row.x, &row.y, &row.width, &row.height};
    for (int i = 0; i < 6; ++i)
        *words[i] = static_cast<std::int32_t>(GetLe32(in + 4 * i));
}

std::string CheckViewRow(const std::uint8_t in[VIEW_ROW_SIZE]) {
    // Works on the raw bytes, so a bad row can be refused before any table entry is changed.
    const auto state = static_cast<std::int32_t>(GetLe32(in));
    if (state != 0 && state != 1) return "state";
    if (!IsCameraOrNone(static_cast<std::int32_t>(GetLe32(in + 4)))) return "camera";
    return {};
}

std::string CheckViewGlobals(int onAirCamera, int cutCamera, int cutLookedAt, int replaySavedCamera,
                             int replayCharacter) {
    // The camera on air must be a real one, while the other values may be -1 for none. The first
    // bad field ends the check and is the one named.
    if (onAirCamera < 0 || onAirCamera >= MAX_CAMERAS) return "on-air camera";
    if (!IsCameraOrNone(cutCamera)) return "cut camera";
    if (cutLookedAt < -1 || cutLookedAt >= MAX_PERSO) return "cut looked-at character";
    if (!IsCameraOrNone(replaySavedCamera)) return "replay camera";
    if (replayCharacter < -1 || replayCharacter >= MAX_PERSO) return "replayed character";
    return {};
}

void SetViewRowCamera(int row, int camera) {
    const int old = TabMonitor[row].camera;
    // The outgoing camera's noise sound is stopped before the row forgets which camera it had. The
    // range test covers a row holding -1, which has no record to look at.
    if (old >= 0 && old < MAX_CAMERAS && TabCamera[old].noise) StopCameraNoiseSound();
    TabMonitor[row].camera = camera;
    if (row == 0) OnAirCameraNumber = camera;
}

void SetViewRowState(int row, int state) {
    // A row without a camera keeps its old state, even when DeactivateViewRows asks for 0. It
    // still draws nothing, because RenderCameraView returns early for it.
    if (TabMonitor[row].camera != -1) TabMonitor[row].state = state;
}

void DeactivateViewRows() {
    for (int row = 0; row < MAX_VIEW_ROWS; ++row)
        SetViewRowState(row, 0);
}

void ResetViewRows() {
    // Written directly, so no noise sound is stopped and OnAirCameraNumber stays as it is. Camera
    // 0 rather than -1 lets SetViewRowState work on the rows afterwards.
    for (ViewRow& row : TabMonitor) {
        row.state = 0;
        row.camera = 0;
    }
    LayoutViewRows();
}

void SetDefaultViewRows() {
    OnAirCameraNumber = 1;
    // Rows 0 and 4 share camera 1, which works because ApplyViewRowToCamera gives the camera its
    // rectangle again for each draw. Only row 0 is switched on below; rows 2 to 4 keep their
    // state.
    SetViewRowCamera(0, 1);
    SetViewRowCamera(2, 2);
    SetViewRowCamera(3, 3);
    SetViewRowCamera(4, 1);
    RenderCamera = &TabCamera[1].camera;
    SetViewRowState(0, 1);
}

void LayoutViewRows() {
    // On a 640 by 480 display, row 1 becomes a band at y 60 that is 360 high. Rows 2 to 4 are 160
    // by 120 pictures at x 480, with y 13, 173 and 333.
    const float W = static_cast<float>(DisplayWidth);
    const float H = static_cast<float>(DisplayHeight);
    const float third = 0.33333334f;
    const float thirtyFifth = 0.028571429f;
    SetRow(0, 0.0f, 0.0f, W, H);
    SetRow(1, 0.0f, H * 0.125f, W, (H * 0.125f) * 6.0f);
    SetRow(2, W * 0.25f * 3.0f, H * thirtyFifth, W * 0.25f, H * 0.25f);
    SetRow(3, W * 0.25f * 3.0f, H * third + H * thirtyFifth, W * 0.25f, H * 0.25f);
    SetRow(4, W * 0.25f * 3.0f, (H * third) * 2.0f + H * thirtyFifth, W * 0.25f, H * 0.25f);
    SetRow(5, 0.0f, 0.0f, W, H * 0.5f);
    SetRow(6, 0.0f, H * 0.5f, W, H * 0.5f);
    const float insetWidth = W * 0.2857143f;
    SetRow(7, (W - insetWidth) * 0.5f, H * 0.06666667f, insetWidth, H * 0.25f);
    // Four pictures with five gaps fill the height exactly: 4 * 0.2 + 5 * 0.04 = 1. At 480 lines
    // each is 96 high, and they start at y 19, 134, 249 and 364.
    for (int i = 0; i < 4; ++i) {
        const float y = static_cast<float>(i) * (H * 0.2f) + static_cast<float>(i + 1) * (H * 0.04f);
        SetRow(8 + i, W * 0.005f, y, W * 0.125f, H * 0.2f);
    }

    // Read back from the row, so the inset uses the truncated values. At 640 by 480 that is x 228
    // and width 182, so its right edge is 228 + 182 - 1 = 409, the last column inside.
    const ViewRow& inset = TabMonitor[7];
    InsetWidth = inset.width;
    InsetHeight = inset.height;
    InsetLeft = inset.x;
    InsetTop = inset.y;
    InsetRight = inset.x + inset.width - 1;
    InsetBottom = inset.y + inset.height - 1;
    Zarngen::ClipRect viewport;
    InsetCamera.SetViewport(viewport.Set(InsetLeft, InsetTop, InsetRight, InsetBottom));
    InsetCamera.SetCentre(static_cast<float>(InsetLeft + InsetRight) * 0.5f,
                          static_cast<float>(InsetTop + InsetBottom) * 0.5f);
    // PI / 9 is 20 degrees in radians.
    InsetCamera.SetProjection(PI / 9.0f, InsetWidth, InsetHeight, InsetWidth, InsetHeight);
    InsetCamera.SetNear(20.0f);
    InsetCamera.SetFar(1000.0f);
}

void ApplyViewRowToCamera(int row) {
    const ViewRow& r = TabMonitor[row];
    // A loaded row may be shown without a camera.
    if (r.camera < 0 || r.camera >= MAX_CAMERAS) return;
    // One camera may be shown by several rows of different sizes, so its centre, clip, size and
    // projection are rewritten from the row about to be drawn.
    CameraRecord& c = TabCamera[r.camera];
    c.camera.SetCentre(static_cast<float>(r.x) + static_cast<float>(r.width) * 0.5f,
                       static_cast<float>(r.y) + static_cast<float>(r.height) * 0.5f);
    // The edges are inclusive: x 480 with width 160 covers columns 480 to 639.
    c.clip.Set(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1);
    c.camera.SetViewport(c.clip);
    c.width = c.refWidth = r.width;
    c.height = c.refHeight = r.height;
    // The field of view is held in degrees, and the factor is 1/180. A value of 60 gives about
    // 1.047 radians.
    c.camera.SetProjection(PI * c.fieldOfView * 0.0055555557f, r.width, r.height, r.width, r.height);
}

void GetOnAirCameraPose(Zarngen::CVector3& position, Zarngen::CVector3& direction) {
    // Cleared first, so the early return below leaves zeros in both results.
    position.Clear();
    direction.Clear();
    const int camera = TabMonitor[0].camera;
    if (camera < 0 || camera >= MAX_CAMERAS) return;
    const Zarngen::CTransform& frame = TabCamera[camera].Frame();
    frame.GetPosition(position, *Zarngen::RootTransform);
    Zarngen::CQuaternion rotation;
    frame.GetRotation(rotation, *Zarngen::RootTransform);
    Zarngen::CVector3 ahead;
    // The camera looks along its own +z axis. The length of 10000 has no effect on the result,
    // since the vector is normalised next.
    Zarngen::QuatRotate(ahead, rotation, Zarngen::CVector3{0.0f, 0.0f, 10000.0f});
    ahead.Normalized(direction);
}

ListenerPose GetOnAirCameraPose() {
    ListenerPose pose;
    Zarngen::CVector3 direction;
    GetOnAirCameraPose(pose.position, direction);
    // Stays the identity when row 0 has no camera; the position is then zero from the call above.
    pose.orientation.SetIdentity();
    const int camera = TabMonitor[0].camera;
    if (camera >= 0 && camera < MAX_CAMERAS) {
        Zarngen::CQuaternion rotation;
        TabCamera[camera].Frame().GetRotation(rotation, *Zarngen::RootTransform);
        pose.orientation.FromQuaternion(rotation);
    }
    return pose;
}

void ResetViewTable() {
    for (ViewRow& row : TabMonitor)
        row = ViewRow{};
    OnAirCameraNumber = 1;
    RenderCamera = nullptr;
    RenderCameraRecord = nullptr;
    HudViewX = HudViewY = 0.0f;
}

} // namespace Brask
