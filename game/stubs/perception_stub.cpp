// Stand-in until perception, AI, followers and hero zones land.
#include "game/session/perception.h"

#include "game/data/obj_anims.h"
#include "game/session/perso.h"

namespace Brask {

void UpdatePerception() {}
void UpdateAllCharacterAI() {}
void UpdateHeroZones() {}
void CheckSpecialMeshContacts() {}
void PlaceZoneCamera() {}
std::vector<AnimatedObject> TabAnimatedObjects;
std::vector<Zarngen::Float2> RippleCoords;

void UpdateAnimatedObjects() {}
void UpdateAllFollowers() {}
void DeactivateAllFollowers() {}

int FindAnimatedObject(const std::string& name) {
    for (int i = 0; i < ObjAnimCount && i < MAX_OBJ_ANIMS; ++i)
        if (TabObjAnim[i].name == name) return i;
    return -1;
}

void SetAnimatedObjectAnimation(int, int) {}

void EndCharacterGoal(int slot) {
    if (slot >= 0 && slot < MAX_PERSO) TabPerso[slot].Status = S_WAIT;
}
int StartReplayFollower(int, int, Zarngen::CTransform&, float) {
    return -1;
}
void UpdateFollower(int) {}
bool IsFollowerActive(int) {
    return false;
}

} // namespace Brask
