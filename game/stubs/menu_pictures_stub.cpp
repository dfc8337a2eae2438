// Stand-in until the menu pages land: they hold no pictures.
#include "frontend/menu/menu_pictures.h"

namespace Brask {

void ReleaseMenuPictures() {}
void RestoreMenuPictures() {}
void ReloadMenuPictures() {}

} // namespace Brask
