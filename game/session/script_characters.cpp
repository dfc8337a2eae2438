// What the level scripts read and write of the character table.
#include <cstring>

#include "game/data/script_interpreter.h"
#include "game/session/characters.h"

namespace Brask {

// Gives scripts access to the character table by slot number. Each access is checked first: an
// invalid slot reads as 0 or an empty string, and a write to it is dropped.
int CharacterLifeWord(int character) {
    return IsCharacterSlot(character) ? TabPerso[character].Life : 0;
}

std::uint32_t GetCharacterFlags(int character) {
    return IsCharacterSlot(character) ? TabPerso[character].Flags : 0;
}

void SetCharacterFlags(int character, std::uint32_t flags) {
    // Replaces the whole flag word; to change one bit, a caller has to read the flags and put the
    // others back.
    if (IsCharacterSlot(character)) TabPerso[character].Flags = flags;
}

std::string CharacterName(int character) {
    if (!IsCharacterSlot(character)) return {};
    const Perso& p = TabPerso[character];
    // The length is bounded by the field size, so a name that fills the field without a terminator
    // is still read correctly.
    return std::string(p.Name, strnlen(p.Name, sizeof p.Name));
}

std::string CharacterRoom(int character) {
    if (!IsCharacterSlot(character)) return {};
    const Perso& p = TabPerso[character];
    return std::string(p.Room, strnlen(p.Room, sizeof p.Room));
}

} // namespace Brask
