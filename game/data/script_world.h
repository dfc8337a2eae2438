// Script commands for the world: entity lookups.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

// The position and direction of a sound owner: kinds 1 camera, 2 character,
// 3 level object, 5 effect emitter, 6 bullet, 8 soul. The direction is the
// owner's forward axis as a unit vector (zero when it has none); a level
// object gives its rotated (0, -1, 0). False, with nothing written, when the
// owner does not exist or the kind has no owners. Either pointer may be null.
bool GetEntityPosition(int kind, int id, Zarngen::CVector3* position, Zarngen::CVector3* direction = nullptr);

} // namespace Brask
