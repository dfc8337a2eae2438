// Stand-in until the character loader lands: empty slots at the origin.
#include "game/session/characters.h"

namespace Brask {

void ResetCharacterSlot(int) {}
void LoadCharacter(int, const char*, const char*) {}
void UpdateAllCharacters() {}
void UpdateCharacterHeadLook() {}
Zarngen::CVector3 CharacterPosition(int) {
    return {};
}

} // namespace Brask
