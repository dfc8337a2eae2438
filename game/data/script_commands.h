// The level-script commands outside the interpreter core, registered into
// the script command table.
#pragma once

#include <string>

namespace Brask {

// Doors, level objects, zones, effects, lights, items, the inventory and
// the game table.
void RegisterWorldCommands();

// 1 while the hero's use action runs and the object of that name is under
// its aim below 150 units or lies in front of it; else 0.
int IsHeroUsingObject(const std::string& name);

// Samples, CD music, texts, videos, the save screen and the end of the game.
void RegisterMediaCommands();

// The folder the videos are read below: the CD root, ending with a separator.
std::string GetCdDrivePath();

// A menu's follow-up: the menu tree goes, then the intro video plays.
void PlayIntroFromMenu(int ignored);

} // namespace Brask
