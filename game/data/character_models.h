// Character models, animations and attacks read from a character's GEN file.
#pragma once

#include <string>

namespace Brask {

class GenFile;

// The model into the character's Model, its parts under its transforms.
void LoadCharacterModel(int slot, const std::string& modelPath);
// BurnState 0, MeshCount from the model, every MeshMask byte 1.
void ResetNodeMask(int slot);
// The GROUPANIM animations into AnimTable, shared with a living character
// of the same GEN name when there is one.
void LoadOrShareAnimations(int slot, GenFile& gen);
// The ATTACK sections into Attacks and MaxAttack.
void InitGenAttackPerso(int slot, GenFile& gen);
// The fire points of the attacks again from the GEN file.
void ReadAttackFrames(int slot, GenFile& gen);

} // namespace Brask
