// The show's menu pictures ("datas/Menus/" of the menus archive: the animated
// background, the loading screen's track, title and quarter sets) and the
// loading screen's TV jingles, drawn and synthesised procedurally.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/show/definitions_content.h"
#include "tools/show/show_sounds.h"

namespace BraskShow {

// A 16-bit (r5g5b5) TGA file of w x h pixels, each 0x00RRGGBB from (x, y).
std::vector<std::uint8_t>
PaintPicture(std::uint32_t w, std::uint32_t h,
             const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& texel);

// "datas/Menus/<file>" entries of the menus archive.
std::vector<ShowFile> ShowMenuPictures();
// "Com/RIFF_TV1", "Com/RIFF_TV2" and "Com/RIFF_TV6" for the sound archive.
std::vector<ShowSound> ShowJingles();

} // namespace BraskShow
