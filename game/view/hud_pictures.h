// The TV-show HUD's pictures and surfaces.
#pragma once

namespace Brask {

// Releases the HUD surfaces; with deleteSprites 1 (exit) the sprites too.
void FreeHudPictures(int deleteSprites);
// After a display change: restore lost surfaces, or load them again.
void RestoreHudPictures();
void ReloadHudPictures();

} // namespace Brask
