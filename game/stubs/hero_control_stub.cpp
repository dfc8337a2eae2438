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
int GetInventoryCount(int) {
    return 0;
}
void AddInventoryItem(int, int) {}

} // namespace Brask
