// Stand-in until movement, ray queries, hero control, followers, the cameraman and the script
// interpreter land: characters are left where they are.
#include "game/data/scripts.h"
#include "game/session/game_session.h"
#include "game/session/hero_control.h"
#include "game/session/movement.h"
#include "game/session/perception.h"
#include "game/session/ray_queries.h"
#include "game/view/camera_behaviour.h"

namespace Brask {

int CameramanSlot = -1;

void SeparateFromCharacters(int) {}
void FindPersoGroundZone(int) {}
bool SegmentHitsScene(const Zarngen::CVector3&, const Zarngen::CVector3&) {
    return false;
}
void SetHeroControl(int on) {
    HeroControlEnabled = on;
}
void StopCharacterFollowers(int) {}
void MakeCameraman(int slot) {
    CameramanSlot = slot;
}
void RemoveCameraman() {
    CameramanSlot = -1;
}
void SayLine(int, int, int, int, int, int) {}
void StopScriptOfCharacter(int) {}

} // namespace Brask
