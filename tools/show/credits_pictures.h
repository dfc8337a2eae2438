// The show's credits pictures ("datas/Menus/" of the menus archive): the
// logo, the two partner badges, fifteen portraits and three fan-art
// pictures, drawn procedurally. The background's two pictures are the menu's.
#pragma once

#include <vector>

#include "tools/show/definitions_content.h"

namespace BraskShow {

std::vector<ShowFile> ShowCreditsPictures();

} // namespace BraskShow
