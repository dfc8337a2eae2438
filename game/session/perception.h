// Perception and AI, animated objects, trajectory followers and hero zones.
#pragma once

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

// Starts the replay camera's follower on the trajectory laid around the base frame; the follower
// row, or -1 when the trajectory cannot be followed.
int StartReplayFollower(int trajectory, int camera, Zarngen::CTransform& base, float speed);
void UpdateFollower(int row);
// True while the follower row runs.
bool IsFollowerActive(int row);

} // namespace Brask
