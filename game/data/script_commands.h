// The level-script commands outside the interpreter core: characters, the
// two hero forms, the TV cameras and views, the world, sound, music, texts,
// videos and the end of the game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Brask {

// The index of the animation of that exact name, -1 when none has it.
int FindAnimByName(std::string_view name);
// Reads a plain word and gives the animation name at that index of
// ScriptAnimNames (the empty name outside the list).
std::string_view ScriptReadAnimName();

// The camera's fog range and colour 0xFF000000 | R << 16 | G << 8 | B, each
// component taken unsigned and capped at 255; camera 1 passes them to camera 0.
void SetCameraFog(int camera, std::int32_t red, float start, float end, std::int32_t green,
                  std::int32_t blue);

void RegisterCharacterCommands();
void RegisterCameraCommands();
// Both groups above.
void RegisterScriptCommands();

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
