// Script commands for the world: entity lookups.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

// The position of a sound owner (kind, id); false when it has none.
bool GetEntityPosition(int kind, int id, Zarngen::CVector3* position);

} // namespace Brask
