// The show's HUD pictures: the monitor sheet with its labels, digits, strip and close-up plate, the
// intercom pieces, corners, drone banners and pips, the audience meter, the channel logo, and the
// scratch and scan-line pictures, drawn procedurally for the objects archive.
#pragma once

#include <vector>

#include "tools/show/definitions_content.h"

namespace BraskShow {

// "datas/objects/<file>" entries of the objects archive; "&" files carry an alpha channel.
std::vector<ShowFile> ShowHudPictures();

} // namespace BraskShow
