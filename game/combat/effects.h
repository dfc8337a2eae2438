// Effect emitters, real-time lights, souls and dropped items: the per-frame updates.
#pragma once

#include "game/combat/dropped_items.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/combat/souls.h"

namespace Brask {

// Every effect table back to its start (a new game and tests).
void ResetEffectTables();

} // namespace Brask
