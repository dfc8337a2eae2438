// The scene of level 11, where a new game starts: three rooms joined by
// portals, a door frame, an invisible wall, a display-only prop, a mirror, a
// light per room and the textures the materials name.
#pragma once

#include <vector>

#include "engine/core/vector3.h"
#include "engine/scene/scene_db.h"
#include "tools/show/procedural_texture.h"

namespace BraskShow {

// Where a new game puts the hero: in room AA, on the floor (y points down).
inline constexpr float LEVEL11_START[3] = {-1542.0f, 0.0f, -2303.0f};

struct LevelScene {
    Zarngen::CSceneDb db; // rebuilt for the game
    std::vector<TextureSpec> textures;
};

LevelScene BuildLevel11Scene();

} // namespace BraskShow
