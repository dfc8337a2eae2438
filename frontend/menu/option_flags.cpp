// The option word and the setters that turn settings into its bits.
#include "frontend/menu/option_flags.h"

#include "game/data/game_settings.h"

namespace Brask {

// Holds the display and control options as bits beside their values in GameSettings. Each setter
// stores the setting and then updates its bits; the blood level has no bit and is only stored.
std::uint32_t OptionFlags = 0;

namespace {

// Read-modify-write of the whole word: only the bit given changes.
void SetOptionBit(std::uint32_t bit, bool on) {
    const std::uint32_t word = OptionFlags;
    OptionFlags = on ? (word | bit) : (word & ~bit);
}

} // namespace

void SetLighting(MenuEntry*, int value) {
    // Any non-zero value counts as lightmap: 5 is stored as 1, sets 0x02 and clears 0x04, so
    // exactly one of the two bits is set afterwards.
    const bool lightmap = value != 0;
    GameSettings.Lighting = lightmap ? 1 : 0;
    SetOptionBit(0x02, lightmap);
    SetOptionBit(0x04, !lightmap);
}

void SetMirrors(MenuEntry*, int value) {
    GameSettings.Mirrors = value;
    SetOptionBit(0x200, value != 0);
}

void SetShadows(MenuEntry*, int value) {
    GameSettings.ShadowMap = value;
    SetOptionBit(0x08, value != 0);
}

void SetSlowMotion(MenuEntry*, int value) {
    GameSettings.SlowMotion = value;
    SetOptionBit(0x40, value != 0);
}

void SetTextureDetails(MenuEntry*, int value) {
    const bool high = value != 0;
    GameSettings.TextureDetails = high ? 1 : 0;
    // The bit stands for low detail, so it is the reverse of the setting: high detail clears it.
    SetOptionBit(0x80, !high);
}

void SetInverseMouse(MenuEntry*, int value) {
    GameSettings.MouseInv = value;
    SetOptionBit(0x20, value != 0);
}

void SetFloatingCameras(MenuEntry*, int value) {
    GameSettings.FloatingCameras = value;
    SetOptionBit(0x100, value != 0);
}

void SetBloodLevel(MenuEntry*, int choice) {
    GameSettings.BloodLevel = choice == 0 ? 1 : choice == 1 ? 2 : 3;
}

} // namespace Brask
