// The character table: slots, the character loader, releases, placement,
// class relations and the per-frame update.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/vector3.h"
#include "game/session/perso.h"

namespace Brask {

class GenFile;

constexpr int CHARACTER_SLOTS = MAX_PERSO;

// Owner kind of a character for emitters, lights, bullets and sounds.
constexpr int OWNER_CHARACTER = 2;

// Life not 0 and not F_UNVALID.
bool IsCharacterActive(const Perso& perso);
// A slot from 0 to 63 (scripts and saves address characters by it).
inline bool IsCharacterSlot(int slot) {
    return slot >= 0 && slot < MAX_PERSO;
}
// The first slot whose Life is 0; throws "No more character slot available !!!".
int FindFreeCharacterSlot();

void ResetAllCharacterSlots();
void ResetCharacterSlot(int slot);
void ResetCharacterDefaults(int slot);
// Empties the bone and part lists (deleting the mesh parts), forgets the
// node pointers and the animation bindings.
void ClearCharacterRuntimeParts(int slot);
// The model parts before a model is loaded into the slot.
void ResetCharacterModelParts(int slot);
// Clears the flag word of every bone.
void ClearBoneNodeFlags(int slot);
// Looks up the named nodes of the model: the record's eye, torso, head and
// right arm; for the hero forms also their HeroRecord nodes.
void BindCharacterNodes(int slot, GenFile& gen);

// Loads the character of the GEN file "DATAS/GENs/<genName>.GEN". False
// when the GEN file cannot be opened or the GEN name is not a plain file
// name (letters, digits, "_", "-", "." without ".."): the slot stays reset
// and free. Names are cut to 31 bytes.
bool LoadCharacter(int slot, const char* name, const char* genName);
// A hero form at start-up: LoadCharacter, and a fatal error naming the GEN
// file when it cannot be loaded.
void LoadHeroForm(int slot, const char* name);
// A character a script creates: the display name from the level's character
// list, the GEN name from its GEN list. A slot or an index outside them does
// nothing (false).
bool LoadCharacterFromScript(std::int64_t nameId, std::int64_t genId, int slot);
void ApplyCharacterGenKeys(int slot, GenFile& gen);
// Rebuilds the model of a record restored from a save.
void RebuildCharacterFromGen(int slot);
void ReleaseCharacter(int slot);
void RestoreDeadCharacter(int slot);
void ClearCharacterMaps();

// Upper-cased name of the ten classes: index, or -1.
int ParseCharacterClass(const std::string& name);
// "ON" in any case: 1, else 0.
int ParseOnOff(const std::string& text);
// 0xAARRGGBB of the COLTEXT keys (-1 for a missing channel key, alpha
// 255 when missing).
std::uint32_t CharacterTextColour(int r, int g, int b, int a);

void SetPersoPosition(int slot, const Zarngen::CVector3& position);
void PlacePersoAt(int slot, const Zarngen::CVector3& position);
Zarngen::CVector3 CharacterPosition(int slot);

bool IsPersoStateGroupA(const Perso& perso); // shooting
bool IsPersoStateGroupB(const Perso& perso); // standing
bool IsPersoStateGroupC(const Perso& perso); // walking

// 1 friends, 2 hostile, 3 indifferent; a class outside 0..9 is indifferent
// to all.
extern const int ClassRelation[CHARACTER_CLASSES][CHARACTER_CLASSES];
int ClassRelationOf(int classA, int classB);
// False when b is F_NICE or F_SEDUCING; else a's class regards b's as hostile.
bool IsHostile(const Perso& a, const Perso& b);
// Disarms every attack whose end animation is the running animation.
void DisarmAnimAttacks(int slot);

void UpdateAllCharacters();
void UpdateCharacterHeadLook();

// Every slot back to the start-up state (tests).
void ResetCharacterTable();

} // namespace Brask
