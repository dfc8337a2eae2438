// Stand-in until the inventory screen lands: it holds no pictures.
#include "frontend/inventory/inventory_pictures.h"
#include "frontend/inventory/inventory_screen.h"

namespace Brask {

void ReleaseInventoryPictures() {}
void RestoreInventoryPictures() {}
void ReloadInventoryPictures() {}
void InitInventoryScreen(int) {}
void StartInventoryScreen() {}

} // namespace Brask
