// The show's menu sounds: opening and closing of the menu, page changes,
// focus, toggles and dialogs.
#pragma once

#include <vector>

#include "tools/show/show_sounds.h"

namespace BraskShow {

// "menus/..." effects for the sound archive (the menu's loop is among the
// show's samples; its "menus/Select" is the inventory's "menus/select", as
// names are found in any letter case).
std::vector<ShowSound> ShowMenuSounds();

} // namespace BraskShow
