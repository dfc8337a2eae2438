// Stand-in until hero control lands: the hero stands still and carries nothing.
#include "game/session/hero_control.h"

namespace Brask {

void ReadMouseLook() {}
void UpdateHeroMagic() {}
void HeroControl() {}
void UpdateChosenItem() {}
void UpdateCharacterEffects() {}
void UpdateFlightMovement() {}
void UpdateWings() {}
void TiltPelvisForFlight() {}
void UpdateHeroAimTarget() {}
void UpdateHeroFormSwitch() {}
void SyncHeroForms() {}
void StartNewGame() {}
void EndFlight() {}
void AddInventoryItem(int, int) {}
Zarngen::CVector3 HeroAimPoint() {
    return {0.0f, 0.0f, 0.0f};
}
int GetInventoryCount(int) {
    return 0;
}

} // namespace Brask
