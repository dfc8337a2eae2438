// In-game keys, frame capture and screenshots.
#pragma once

namespace Zarngen {
struct InputEvent;
}

namespace Brask {

// The game's key-down handler.
void HandleGameHotkeys(Zarngen::InputEvent* event);
// Writes the back buffer as the next numbered screenshot.
void WriteScreenshot();
void FindFirstFreeScreenshotNumber();

// The first active camera after current up to 4, else from the lowest offered one up to current - 1;
// -1 when none.
int NextActiveCamera(int current);
// The next active camera on air.
void CycleMainCameraMode();
// Switches an off monitor row on, else steps its camera.
void CycleMonitorCamera(int row);

} // namespace Brask
