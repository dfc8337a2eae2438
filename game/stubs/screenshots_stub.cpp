// Stand-in until in-game keys and screenshots land: no file is written.
#include "game/session/game_hotkeys.h"

#include "game/view/cameras.h"
#include "game/view/view_rows.h"

namespace Brask {

// Picks which camera a view row shows next and writes no screenshot.
void WriteScreenshot() {}
void FindFirstFreeScreenshotNumber() {}

// Wraps round without retrying the current camera: from 3 it tries 4, 1, 2, then gives -1. Camera
// 0 is reachable only from a negative current.
int NextActiveCamera(int current) {
    for (int camera = current + 1; camera <= 4; ++camera)
        if (camera >= 0 && TabCamera[camera].active) return camera;
    for (int camera = 1; camera < current; ++camera)
        if (TabCamera[camera].active) return camera;
    return -1;
}
void CycleMainCameraMode() {
    SetViewRowCamera(0, NextActiveCamera(TabMonitor[0].camera));
}
void CycleMonitorCamera(int row) {
    if (TabMonitor[row].state == 0) SetViewRowState(row, 1);
}

} // namespace Brask
