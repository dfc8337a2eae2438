// Stand-in until the option setters of the menu land: the settings and bits only.
#include "frontend/menu/option_flags.h"
#include "game/data/game_settings.h"

namespace Brask {

// Each setter stores a menu choice in GameSettings, and all but SetBloodLevel mirror it in a bit
// of OptionFlags, so the two agree while changes go through here.
std::uint32_t OptionFlags = 0;

namespace {
void SetBit(std::uint32_t bit, bool on) {
    OptionFlags = on ? (OptionFlags | bit) : (OptionFlags & ~bit);
}
} // namespace

// The two bits are opposites: value 3 stores 1, sets 0x02 and clears 0x04.
void SetLighting(MenuEntry*, int value) {
    GameSettings.Lighting = value >= 1 ? 1 : 0;
    SetBit(0x02, value >= 1);
    SetBit(0x04, value < 1);
}
void SetMirrors(MenuEntry*, int value) {
    GameSettings.Mirrors = value;
    SetBit(0x200, value != 0);
}
void SetShadows(MenuEntry*, int value) {
    GameSettings.ShadowMap = value;
    SetBit(0x08, value != 0);
}
void SetSlowMotion(MenuEntry*, int value) {
    GameSettings.SlowMotion = value;
    SetBit(0x40, value != 0);
}
// Inverted against the other setters: the bit is set when the value is 0.
void SetTextureDetails(MenuEntry*, int value) {
    GameSettings.TextureDetails = value;
    SetBit(0x80, value == 0);
}
void SetInverseMouse(MenuEntry*, int value) {
    GameSettings.MouseInv = value;
    SetBit(0x20, value != 0);
}
void SetFloatingCameras(MenuEntry*, int value) {
    GameSettings.FloatingCameras = value;
    SetBit(0x100, value != 0);
}
// Choices 0 and 1 become 1 and 2; every other value becomes 3.
void SetBloodLevel(MenuEntry*, int choice) {
    GameSettings.BloodLevel = choice == 0 ? 1 : choice == 1 ? 2 : 3;
}

} // namespace Brask
