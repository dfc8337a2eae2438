// Effect emitters, real-time lights, souls and dropped items.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

void UpdateRealTimeLights();
void UpdateDroppedItems();
void UpdateAllSfxEmitters();
void UpdateSouls();
// Frees the ten souls.
void FreeAllSouls();
void SpawnDroppedItem(int item, int count, const Zarngen::CVector3& position, int a, int b);
// The hero's own dropped item: whether there is one, and forgetting it.
bool HeroHasOwnDroppedItem();
void ForgetHeroDroppedItem();

} // namespace Brask
