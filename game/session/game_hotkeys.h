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

} // namespace Brask
