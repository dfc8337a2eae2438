// The hero's collision and camera zones, the zone camera and the audience
// rating.
#pragma once

namespace Brask {

// The zone segment runs from 100 above to 30 below the hero's position.
constexpr float ZONE_SEGMENT_ABOVE = 100.0f;
constexpr float ZONE_SEGMENT_BELOW = 30.0f;
constexpr int ZONE_NAMES_COLLECTED = 9;
constexpr int ZONE_CAMERA = 2;

void UpdateHeroZones();
void CheckSpecialMeshContacts();
void PlaceZoneCamera();
bool IsHeroInZone(int slot, int zone);
bool IsCharacterInRoom(int slot, int room);
// Adds to the rating (GameTable entry 10), clamped to 0..100.
void AddAudienceRating(int amount);

} // namespace Brask
