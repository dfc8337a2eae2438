// Stand-in until the character model, animation and attack loaders land: nothing is loaded.
#include "game/data/character_models.h"

namespace Brask {

void LoadCharacterModel(int, const std::string&) {}
void ResetNodeMask(int) {}
void LoadOrShareAnimations(int, GenFile&) {}
void InitGenAttackPerso(int, GenFile&) {}
void ReadAttackFrames(int, GenFile&) {}

} // namespace Brask
