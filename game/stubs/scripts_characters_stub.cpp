// Stand-in until the character table and the hero zones land: no character
// is present and the hero stands in no zone.
#include "game/data/script_interpreter.h"

namespace Brask {

namespace {
std::uint32_t Flags[SCRIPT_SLOT_COUNT] = {};
bool SlotOk(int character) {
    return character >= 0 && character < SCRIPT_SLOT_COUNT;
}
} // namespace

int CharacterLifeWord(int) {
    return 0;
}
std::uint32_t GetCharacterFlags(int character) {
    return SlotOk(character) ? Flags[character] : 0;
}
void SetCharacterFlags(int character, std::uint32_t flags) {
    if (SlotOk(character)) Flags[character] = flags;
}
std::string CharacterName(int) {
    return {};
}
std::string CharacterRoom(int) {
    return {};
}
void RestoreDeadCharacter(int) {}
bool IsHeroInZone(int, int) {
    return false;
}

} // namespace Brask
