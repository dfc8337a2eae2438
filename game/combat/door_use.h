// Door use: the hero's use action, characters walking into doors, shots,
// the lock rules and the door queries in front of a character.
#pragma once

#include <cstddef>

#include "engine/core/vector3.h"

namespace Brask {

constexpr float DOOR_AIM_RANGE = 300.0f;
constexpr float DOOR_SHOT_RANGE = 500.0f;
constexpr std::size_t DOOR_FOUND_NAME_SIZE = 32;

// The last door the queries found: its scene object (-1 none), the hit
// point and the object's name.
struct LastDoorFound {
    int object = -1;
    Zarngen::CVector3 point{};
    char name[DOOR_FOUND_NAME_SIZE] = {};
};
extern LastDoorFound LastDoor;

void UseDoor(int character, int door);
void TryUseDoor(int character, int door);
void OpenDoorIfFree(int character, int door);
// The door whose scene object RayHit names, shot by the active hero.
void ShootDoor();
void HeroUseDoor();
int FindDoorUnderAim();
int FindDoorAhead(int character, const Zarngen::CVector3& offset);
// 1 when a collision object of exactly that name overlaps the box in
// front of the active hero's eye, else 0.
int IsObjectInFrontOfHero(const char* name);

// The hero's use flag and delay cleared, no door found.
void ResetDoorUse();

} // namespace Brask
