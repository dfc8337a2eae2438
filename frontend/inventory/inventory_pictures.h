// The inventory screen's pictures, released and rebuilt around display changes.
#pragma once

namespace Brask {

void ReleaseInventoryPictures();
void RestoreInventoryPictures();
void ReloadInventoryPictures();

} // namespace Brask
