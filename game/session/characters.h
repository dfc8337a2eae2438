// The character table: slots, the character loader and the per-frame update.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

constexpr int CHARACTER_SLOTS = 64;

void ResetCharacterSlot(int slot);
// Loads the GEN file of the character into the slot.
void LoadCharacter(int slot, const char* name, const char* genName);
void UpdateAllCharacters();
void UpdateCharacterHeadLook();
Zarngen::CVector3 CharacterPosition(int slot);

} // namespace Brask
