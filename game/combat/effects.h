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
// The index of the dropped item, -1 when none was free.
int SpawnDroppedItem(int item, int count, const Zarngen::CVector3& position, int a, int b);
// The hero's own dropped item: whether there is one, and forgetting it.
bool HeroHasOwnDroppedItem();
void ForgetHeroDroppedItem();

// The dropped item becomes the hero's own.
void SetHeroDroppedItem(int index);
void ResetSouls();
} // namespace Brask
