// Stand-in until the characters' speech nodes land: a character speaks from
// its position, without a facing.
#include "game/session/characters.h"
#include "media/sound/sound_system.h"

namespace Brask {

bool GetCharacterSpeechPose(int slot, Zarngen::CVector3* position, Zarngen::CVector3* facing) {
    if (slot < 0 || slot >= CHARACTER_SLOTS) return false;
    *position = CharacterPosition(slot);
    facing->Clear();
    return true;
}

} // namespace Brask
