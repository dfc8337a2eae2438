// Hero control, the two forms, flight, carried items and effects.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

constexpr int ITEM_GAME_TABLE_DROP = 49;

void ReadMouseLook();
void UpdateHeroMagic();
void HeroControl();
void UpdateChosenItem();
void UpdateCharacterEffects();
void UpdateFlightMovement();
void UpdateWings();
void TiltPelvisForFlight();
void UpdateHeroAimTarget();
void UpdateHeroFormSwitch();
void SyncHeroForms();
void StartNewGame();
// The number carried of the item; 0 when none.
int GetInventoryCount(int item);
// Puts the quantity of the item into the inventory.
void AddInventoryItem(int item, int quantity);
// The point the first hero form aims at.
Zarngen::CVector3 HeroAimPoint();

// Disables (0) or enables (1) the player's control of the hero.
void SetHeroControl(int on);
// The second form leaves flight.
void EndFlight();

} // namespace Brask
