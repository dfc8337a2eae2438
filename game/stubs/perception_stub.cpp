// Stand-in until perception, AI, followers and hero zones land.
#include "game/session/perception.h"

namespace Brask {

void UpdatePerception() {}
void UpdateAllCharacterAI() {}
void UpdateHeroZones() {}
void CheckSpecialMeshContacts() {}
void PlaceZoneCamera() {}
void UpdateAnimatedObjects() {}
void UpdateAllFollowers() {}
int StartReplayFollower(int, int, Zarngen::CTransform&, float) {
    return -1;
}
void UpdateFollower(int) {}
bool IsFollowerActive(int) {
    return false;
}

} // namespace Brask
