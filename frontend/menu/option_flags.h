// The option word and the option setters the menu binds to its entries.
#pragma once

#include <cstdint>

namespace Brask {

class MenuEntry;

// Display and control options: 0x02 lightmap lighting, 0x04 Gouraud
// lighting, 0x08 shadows, 0x20 inverse mouse, 0x40 slow motion, 0x80 low
// texture detail, 0x100 floating cameras, 0x200 mirrors, 0x400 bonus show.
extern std::uint32_t OptionFlags;

// Each stores the value in GameSettings and sets or clears its bits; the
// entry may be none (start-up).
void SetLighting(MenuEntry* entry, int value);
void SetMirrors(MenuEntry* entry, int value);
void SetShadows(MenuEntry* entry, int value);
void SetSlowMotion(MenuEntry* entry, int value);
void SetTextureDetails(MenuEntry* entry, int value);
void SetInverseMouse(MenuEntry* entry, int value);
void SetFloatingCameras(MenuEntry* entry, int value);
// Blood level 1 for choice 0, 2 for choice 1, 3 for any other.
void SetBloodLevel(MenuEntry* entry, int choice);

} // namespace Brask
