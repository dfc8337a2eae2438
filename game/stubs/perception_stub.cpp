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

} // namespace Brask
