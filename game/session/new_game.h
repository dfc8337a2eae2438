// A new game: both hero forms from fixed values, the starting inventory and
// every game-wide state word.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

inline const Zarngen::CVector3 NEW_GAME_START{-1542.0f, 0.0f, -2303.0f};

// The lowest camera the on-air camera key offers: 1, or 0 in the bonus show.
extern int LowestOfferedCamera;

void StartNewGame();
void NewGameSetup();
void ResetGameState();

} // namespace Brask
