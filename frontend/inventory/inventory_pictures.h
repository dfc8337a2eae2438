// The inventory screen's pictures, released and rebuilt around display changes.
#pragma once

namespace Brask {

void ReleaseInventoryPictures();
void RestoreInventoryPictures();
void ReloadInventoryPictures();
// Lays the carried items out on the three rings again.
void ArrangeInventoryRings();

} // namespace Brask
