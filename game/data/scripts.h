// The level scripts: slots, the interpreter and the level's script files.
#pragma once

#include "game/data/level_files.h"
#include "game/data/script_interpreter.h"
