// Level 11's opponents near the start: where the two hostile characters
// stand, one in the open and one behind a wall that hides it from the hero.
#pragma once

#include "engine/scene/scene_db.h"

namespace BraskShow {

struct ShowOpponent {
    int slot;
    const char* genName;
    float at[3];
    float heading; // pi faces -z (a model at rest), 0 faces +z
};
// The Gazer in sight of the start, the Scorcher behind the wall, both
// looking toward the start.
inline constexpr ShowOpponent LEVEL11_OPPONENTS[2] = {
    {2, "Gazer", {-1300.0f, 0.0f, -2000.0f}, 3.14159265f},
    {3, "Scorcher", {-1780.0f, 0.0f, -2720.0f}, 0.0f},
};

// The wall between the start and the Scorcher: "AA_WAL1", 300 high.
inline constexpr const char* LEVEL11_OPPONENT_WALL = "AA_WAL1";
void AddLevel11OpponentWall(Zarngen::CSceneDb& db);

} // namespace BraskShow
