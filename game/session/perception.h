// Perception and AI, animated objects, trajectory followers and hero zones.
#pragma once

#include <string>

#include "engine/core/transform.h"

namespace Brask {

void UpdatePerception();
void UpdateAllCharacterAI();
void UpdateHeroZones();
void CheckSpecialMeshContacts();
void PlaceZoneCamera();
void UpdateAnimatedObjects();
void UpdateAllFollowers();

// Stops the trajectory followers that move the character.
void StopCharacterFollowers(int slot);
// The character gives up its goal and waits.
void EndCharacterGoal(int slot);
// Clears the active word of every trajectory follower.
void DeactivateAllFollowers();

// The first animated object whose name equals the text exactly, or -1.
int FindAnimatedObject(const std::string& name);
// Makes the animation the object's current one.
void SetAnimatedObjectAnimation(int object, int anim);

// Starts the replay camera's follower on the trajectory laid around the base frame; the follower
// row, or -1 when the trajectory cannot be followed.
int StartReplayFollower(int trajectory, int camera, Zarngen::CTransform& base, float speed);
void UpdateFollower(int row);
// True while the follower row runs.
bool IsFollowerActive(int row);

} // namespace Brask
