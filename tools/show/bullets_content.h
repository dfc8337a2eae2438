// The show's bullets: the nineteen kinds of BULLETS.GEN, the breakable
// glass of level 11, and the samples of impacts, ricochets, explosions
// and the game over.
#pragma once

#include <string>
#include <vector>

#include "tools/show/mesh_builder.h"

namespace BraskShow {

// BULLETS.GEN: rows 0 to 18 in kind order, the pistol-like kinds with the
// slug model, the fire and spell kinds with the ball model.
std::string BulletsGenText(const std::string& slugModel, const std::string& ballModel);
// A pane in room CC that a shot of the hero breaks.
MeshBuilder BreakableGlass();
// The samples the bullets, explosions and the game over play.
std::vector<std::string> BulletSampleNames();

} // namespace BraskShow
