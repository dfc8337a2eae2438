// TV cameras and the on-screen views: the tables, cuts and replay, and the per-frame drawing.
#pragma once

#include "engine/core/vector3.h"
#include "game/view/camera_cuts.h"
#include "game/view/cameras.h"
#include "game/view/view_rows.h"
#include "media/sound_system.h"

namespace Brask {

// Draws the on-air view, the shown monitor views and the 2D layer of the frame.
void RenderViews();
// Draws one view row.
void RenderCameraView(int row);
// The pose of the camera on air, for the sound listener.
ListenerPose GetOnAirCameraPose();
// The type and world position of TV camera n (0 to 109); false when it is
// not active.
bool GetTvCameraPoint(int camera, int& type, Zarngen::CVector3& position);

} // namespace Brask
