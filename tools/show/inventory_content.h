// The show's inventory screen: its 18 pictures under "datas/menus/invent/" of
// the menus archive, drawn procedurally, and its five sounds.
#pragma once

#include <vector>

#include "tools/show/definitions_content.h"
#include "tools/show/show_sounds.h"

namespace BraskShow {

// "datas/menus/invent/<file>" entries of the menus archive.
std::vector<ShowFile> ShowInventoryPictures();
// "menus/InvOpen", "menus/InvLoop1", "menus/InvELoop1", "menus/Gtrwahwa" and
// "menus/select" for the sound archive.
std::vector<ShowSound> ShowInventorySounds();

} // namespace BraskShow
