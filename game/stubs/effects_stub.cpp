// Stand-in until effect emitters, lights and dropped items land.
#include "game/combat/effects.h"

namespace Brask {

void UpdateRealTimeLights() {}
void UpdateDroppedItems() {}
void UpdateAllSfxEmitters() {}
void UpdateSouls() {}
void FreeAllSouls() {}
int SpawnDroppedItem(int, int, const Zarngen::CVector3&, int, int) {
    return -1;
}
void SetHeroDroppedItem(int) {}
void ResetSouls() {}
bool HeroHasOwnDroppedItem() {
    return false;
}
void ForgetHeroDroppedItem() {}

} // namespace Brask
