// Stand-in until hero control lands: the hero stands still and carries plain counts.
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
namespace {
int CarriedCounts[130] = {};
}
int GetInventoryCount(int item) {
    return item >= 0 && item < 130 ? CarriedCounts[item] : 0;
}
void AddInventoryItem(int item, int quantity) {
    if (item >= 0 && item < 130) CarriedCounts[item] += quantity;
}
Zarngen::CVector3 HeroAimPoint() {
    return {0.0f, 0.0f, 0.0f};
}

} // namespace Brask
