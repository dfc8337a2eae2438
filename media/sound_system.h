// The sound system lives in media/sound.
#pragma once

#include "media/sound/sound_system.h"
