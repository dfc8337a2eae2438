// Object and animation slots, pictures, light templates and the definition tables of the game.
#pragma once

#include "game/data/item_defs.h"
#include "game/data/light_templates.h"
#include "game/data/object_slots.h"
#include "game/data/picture.h"
#include "game/data/sfx_defs.h"
#include "game/data/weapon_defs.h"
