// The show's menu skin: the pictures of the menu's parts, pointer, titles
// and save/load screen, and the two sounds of a choice change.
#pragma once

#include <vector>

#include "tools/show/definitions_content.h"
#include "tools/show/show_sounds.h"

namespace BraskShow {

// "datas/Menus/<file>" entries of the menus archive.
std::vector<ShowFile> ShowMenuSkinPictures();
// "menus/MENU_EFF_STEREO_09" and "menus/MENU_EFF_STEREO_090" for the sound archive.
std::vector<ShowSound> ShowChoiceSounds();

} // namespace BraskShow
