// Stand-in until the inventory screen lands: it holds no pictures.
#include "frontend/inventory/inventory_pictures.h"

namespace Brask {

void ReleaseInventoryPictures() {}
void RestoreInventoryPictures() {}
void ReloadInventoryPictures() {}
void ArrangeInventoryRings() {}

} // namespace Brask
