// Character models, animations and attacks read from a character's GEN
// file, and the loading of one animation file into an animation slot.
#pragma once

#include <string>

namespace Brask {

class GenFile;

// The model into the character's Model, its parts under its transforms;
// the environment material its first "_env" material. A missing file
// leaves Model unchanged.
void LoadCharacterModel(int slot, const std::string& modelPath);
// BurnState 0, MeshCount from the first mesh part's mesh (0 without one),
// every MeshMask byte 1.
void ResetNodeMask(int slot);
// The first other slot with the same GEN name whose Life is above 1, or -1.
int FindCharacterSharingGen(int slot);
// Copies the animation table of from into to, one more reference on each
// slot it names.
void ShareCharacterAnimations(int from, int to);
// The GROUPANIM animations into AnimTable, shared with a living character
// of the same GEN name when there is one.
void LoadOrShareAnimations(int slot, GenFile& gen);
// Fills AnimTable from the GROUPANIM sections; fatal above 30 groups.
void LoadAllAnimPerso(int slot, GenFile& gen);
// The ATTACK sections into Attacks and MaxAttack; fatal above 10.
void InitGenAttackPerso(int slot, GenFile& gen);
// The fire points of the attacks again from the GEN file; gives MaxAttack.
int ReadAttackFrames(int slot, GenFile& gen);

// Upper-cases the text in place; the AnimNameTable row of that name, or -1.
int FindAnimationByName(std::string& text);
// Upper-cases the text in place; HAND 0, GUN 1, SPELL 2, SPHERE 3, or -1.
int FindAttackType(std::string& text);

// The animation file (an upper-cased path with its extension) in an
// animation slot of the current archive: a slot in use with the path's key
// gets one more reference; otherwise, when the file exists, a free slot is
// filled from it (tracks by animation name, the mesh-node and
// skeleton-node tracks, the first track's frame count) and *created set.
// Answers the slot, or -1 when the file does not exist.
int LoadAnimationSlot(const std::string& path, bool* created = nullptr);

} // namespace Brask
