// The level-script commands that act on characters, the two hero forms, the
// TV cameras and the views, with the animation-name lookups they share.
#pragma once

#include <cstdint>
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

} // namespace Brask
