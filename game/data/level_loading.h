// The loading screen and the level scene's load and release.
#pragma once

#include "game/data/level_scene.h"
#include "game/data/loading_progress.h"
