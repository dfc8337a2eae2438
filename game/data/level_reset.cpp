// The release of the characters and the reset of the level in play.
#include "game/combat/bullets.h"
#include "game/combat/dropped_items.h"
#include "game/combat/effects.h"
#include "game/combat/real_time_lights.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/game_tables.h"
#include "game/data/level_objects.h"
#include "game/data/level_zones.h"
#include "game/session/characters.h"
#include "game/view/cameras.h"

namespace Brask {

// Releases all the slots, including 0 and 1, which FreeLevelData leaves alone.
void FreeAllCharacters() {
    ReleaseCharacter(0);
    ReleaseCharacter(1);
    for (int slot = 2; slot < CHARACTER_SLOTS; ++slot)
        ReleaseCharacter(slot);
}

void FreeLevelData() {
    // ReadLevelConfig sizes this table again when a level's scripts start.
    FreeDoorSampleTypes();
    CamZones.file.clear();
    ColZones.file.clear();
    // Starts at 2, so the characters in slots 0 and 1 are not released here when ChangeLevel frees
    // the old level.
    for (int slot = 2; slot < CHARACTER_SLOTS; ++slot)
        ReleaseCharacter(slot);
    ClearAllCameras();
    FreeAllSouls();
    FreeAllBulletsInFlight();
    KillAllSfxEmitters();
    FreeAllDroppedItems();
    FreeAllRealTimeLights();
}

} // namespace Brask
