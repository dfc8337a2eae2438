// In-game keys: cameras, monitors, inventory, pause, slow motion and frame
// capture.
#pragma once

#include "game/session/screenshots.h"

namespace Zarngen {
struct InputEvent;
}

namespace Brask {

// The game's key-down handler; does nothing while the inventory runs a frame.
void HandleGameHotkeys(Zarngen::InputEvent* event);

// The first active TV camera after current up to 4, else the first from the
// lowest offered camera (0 in a bonus show, else 1) up to current - 1; -1
// when none.
int NextActiveCamera(int current);
// The same over a given test of which cameras are active.
int NextActiveCameraAmong(int current, int lowest, bool (*isActive)(int camera));
// Puts the next active camera on air and names it (cameras 1 to 3).
void CycleMainCameraMode();
// A hidden monitor row is shown; a shown one steps to the next active camera
// below 5, and past the last it is hidden.
void CycleMonitorCamera(int row);

// Slow-motion cycle of F11: the message-line text and time of a level.
const char* TimeScaleLevelText(int level);
double TimeScaleLevelMessageTime(int level);

// The first active camera after current up to 4, else from the lowest offered one up to current - 1;
// -1 when none.
int NextActiveCamera(int current);
// The next active camera on air.
void CycleMainCameraMode();
// Switches an off monitor row on, else steps its camera.
void CycleMonitorCamera(int row);

} // namespace Brask
