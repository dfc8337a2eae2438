// The level scripts: slots, the interpreter and the level's script files.
#pragma once

#include "game/data/level_files.h"
#include "game/data/script_interpreter.h"

namespace Brask {

// Says a line of the text table through the character.
void SayLine(int textId, int colour, int style, int slot, int a, int b);

} // namespace Brask
