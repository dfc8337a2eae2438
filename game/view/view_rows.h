// The on-screen views: ViewRow, the table TabMonitor, the screen layout and the on-air camera.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/vector3.h"
#include "engine/render/camera.h"

namespace Brask {

struct CameraRecord;

constexpr int MAX_VIEW_ROWS = 20;
constexpr std::size_t VIEW_ROW_SIZE = 24;

struct ViewRow {
    std::int32_t state = 0;  // 0 hidden, 1 shown
    std::int32_t camera = 0; // TabCamera index, -1 none
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

extern ViewRow TabMonitor[MAX_VIEW_ROWS];
// The camera of row 0.
extern int OnAirCameraNumber;

// The camera the renderer and the scene passes treat as current.
extern Zarngen::CCamera* RenderCamera;
extern CameraRecord* RenderCameraRecord;

// The object inset's camera (row 7's rectangle) and its rectangle.
extern Zarngen::CCamera InsetCamera;
extern int InsetWidth, InsetHeight;
extern int InsetLeft, InsetTop, InsetRight, InsetBottom;

// Origin of the view being drawn, for the TV-show HUD.
extern float HudViewX, HudViewY;

void WriteViewRow(const ViewRow& row, std::uint8_t out[VIEW_ROW_SIZE]);
void ReadViewRow(ViewRow& row, const std::uint8_t in[VIEW_ROW_SIZE]);
// Empty when the row may be applied; otherwise the name of the bad field (a state other than 0 or 1,
// a camera outside -1..109).
std::string CheckViewRow(const std::uint8_t in[VIEW_ROW_SIZE]);
// Empty when the saved camera words of the views, cuts and replay may be applied: an on-air camera
// in 0..109, cut and replay cameras in -1..109, the cut's looked-at and the replayed character in
// -1..63.
std::string CheckViewGlobals(int onAirCamera, int cutCamera, int cutLookedAt, int replaySavedCamera,
                             int replayCharacter);

void SetViewRowCamera(int row, int camera);
// Only while the row's camera is not -1.
void SetViewRowState(int row, int state);
void DeactivateViewRows();
void ResetViewRows();
void SetDefaultViewRows();
// Rectangles of rows 0 to 11 and the inset camera from the display size.
void LayoutViewRows();
void ApplyViewRowToCamera(int row);
// World position of the on-air camera's frame and the unit vector it looks along; (0, 0, 0) when
// row 0 shows no camera.
void GetOnAirCameraPose(Zarngen::CVector3& position, Zarngen::CVector3& direction);

// Every row and global back to the program-start state (tests).
void ResetViewTable();

} // namespace Brask
