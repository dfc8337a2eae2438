// Fuzzes the saved camera heads and view rows: each accepted head is read into a camera, given its
// planes and used to project points; each accepted row is read, laid out and applied to its camera.
// The input's first bytes are also read as a cameraman state: an accepted one holds only slots in
// -1..63 and finite floats, writes back to the same bytes and is applied and run.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/session/game_session.h"
#include "game/view/cameraman.h"
#include "game/view/views.h"

namespace {

constexpr std::size_t RECORD_SIZE = Brask::CAMERA_HEAD_SIZE + Brask::VIEW_ROW_SIZE;

void ApplyHead(int camera, const std::uint8_t* head) {
    if (!Brask::CheckCameraHead(head).empty()) return;
    Brask::CameraRecord& c = Brask::TabCamera[camera];
    Brask::ReadCameraHead(c, head);
    if (!(c.fieldOfView > 0.0f && c.fieldOfView < 180.0f) || !(c.nearPlane >= 1.0f) ||
        !(c.farPlane > c.nearPlane))
        std::abort();
    c.camera.SetNear(c.nearPlane);
    c.camera.SetFar(c.farPlane);
    for (const Zarngen::CVector3& p : {c.position, c.targetPoint, c.currentLook})
        (void)Brask::ProjectToCameraScreen(camera, p);
}

void ApplyRow(int row, const std::uint8_t* bytes) {
    if (!Brask::CheckViewRow(bytes).empty()) return;
    Brask::ReadViewRow(Brask::TabMonitor[row], bytes);
    Brask::LayoutViewRows();
    Brask::ApplyViewRowToCamera(row);
    Zarngen::CVector3 position, direction;
    Brask::GetOnAirCameraPose(position, direction);
    if (!std::isfinite(direction.x)) return;
}

void ApplyCameraman(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[Brask::CAMERAMAN_STATE_SIZE] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    if (!Brask::CheckCameramanState(bytes).empty()) return;
    Brask::CameramanState state;
    Brask::ReadCameramanState(state, bytes);
    for (int slot : {state.slot, state.zoomTarget, state.previousZoomTarget, state.primary, state.secondary,
                     state.lookTarget})
        if (slot < -1 || slot > 63) std::abort();
    if (!std::isfinite(state.hold) || !std::isfinite(state.aim.x) || !std::isfinite(state.bodyOffset))
        std::abort();
    std::uint8_t again[Brask::CAMERAMAN_STATE_SIZE];
    Brask::WriteCameramanState(state, again);
    if (std::memcmp(bytes, again, sizeof bytes) != 0) std::abort();
    Brask::ApplyCameramanState(bytes);
    if (Brask::CameramanSlot != -1) std::abort(); // no character is active here
    Brask::CameramanUpdate();
    Brask::ResetCameraman();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Brask::DisplayWidth = 640;
    Brask::DisplayHeight = 480;
    Brask::ResetViewTable();
    for (int i = 0; i < Brask::MAX_CAMERAS; ++i)
        Brask::SetCameraDefaults(i);
    for (std::size_t at = 0, n = 0; at < size && n < 4; at += RECORD_SIZE, ++n) {
        std::uint8_t record[RECORD_SIZE] = {};
        std::memcpy(record, data + at, size - at < RECORD_SIZE ? size - at : RECORD_SIZE);
        const int camera = record[0] % Brask::MAX_CAMERAS;
        ApplyHead(camera, record);
        ApplyRow(static_cast<int>(n % Brask::MAX_VIEW_ROWS), record + Brask::CAMERA_HEAD_SIZE);
    }
    ApplyCameraman(data, size);
    return 0;
}
