// The show's weapon and spell sounds: one short burst for every sample the
// weapons, the sander and the spells play.
#pragma once

#include <vector>

#include "tools/show/show_sounds.h"

namespace BraskShow {

std::vector<ShowSound> ShowWeaponSamples();

} // namespace BraskShow
