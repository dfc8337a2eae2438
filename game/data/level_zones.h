// The level's zone files: collision zones that scripts test the hero
// against, and camera zones tied to the cameras of their file.
#pragma once

#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"
#include "game/data/level_scene.h"

namespace Brask {

constexpr int MAX_ZONE_CAMERAS = 180;

// One loaded zone file: its collision records, root, instances, the zone
// list (the zone numbers scripts use), boxes, pairs and box tree. A
// camera-zone instance keeps its zone camera number (-1: none) in its tag.
struct ZoneSet {
    CollisionLibrary meshes;
    CollisionOwner root;
    std::vector<CollisionPart*> zones;
    std::vector<Zarngen::AxisBox> boxes;
    std::vector<CollisionPair> pairs;
    Zarngen::BoxTreeHolder tree;
    std::string file; // the loaded file's path, empty when none
};

struct ZoneCamera {
    std::string name; // upper-cased
    Zarngen::CVector3 position{0.0f, 0.0f, 0.0f};
    Zarngen::CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    float fieldOfView = 0.0f; // degrees
};

extern ZoneSet ColZones;
extern ZoneSet CamZones;
extern ZoneCamera ZoneCameras[MAX_ZONE_CAMERAS];
extern int ZoneCameraCount;

// Replaces the collision zones by those of the file (level archive first);
// 0 when the file does not exist, the set then left cleared.
int LoadColZone(const std::string& path);
// Replaces the camera zones and their cameras; 0 when the file does not exist.
int LoadCamZone(const std::string& path);
void ClearColZone();
void ClearCamZone();

} // namespace Brask
