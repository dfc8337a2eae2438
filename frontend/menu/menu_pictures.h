// The menu's pictures, released and rebuilt around display changes.
#pragma once

namespace Brask {

void ReleaseMenuPictures();
void RestoreMenuPictures();
void ReloadMenuPictures();

} // namespace Brask
