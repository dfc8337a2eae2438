// Level 12 of the sample show: the back stage, three rooms reached from the
// studio by CHANGE_LEVEL and left again the same way.
#pragma once

#include <vector>

#include "tools/show/definitions_content.h"
#include "tools/show/level11_scene.h"

namespace BraskShow {

inline constexpr int LEVEL12 = 12;

// The scene file and its textures, under DATAS/LEVEL12.
std::vector<ShowFile> BuildLevel12Files(const LevelScene& rooms);

} // namespace BraskShow
