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

} // namespace Brask
