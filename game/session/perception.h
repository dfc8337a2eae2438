// Perception and AI, animated objects, trajectory followers and hero zones.
#pragma once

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

} // namespace Brask
