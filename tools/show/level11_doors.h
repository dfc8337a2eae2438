// Level 11's doors: a hinged door in the opening between rooms AA and BB,
// whose frame object is the portal there, a gallery of studio doors of every
// code along room CC's walls, and a breakable beam.
#pragma once

#include <vector>

#include "engine/scene/scene_db.h"

namespace BraskShow {

// The door between AA and BB: its node stands at the hinge.
inline constexpr const char* LEVEL11_HINGED_DOOR = "AA_POR_BB";
inline constexpr float LEVEL11_DOOR_HINGE[3] = {-1000.0f, 0.0f, -2398.0f};

// The gallery's doors, one for each door code, and the beam "SM_POU_1".
struct ShowDoor {
    const char* name;
    float x;    // the node's x (the door's left edge)
    bool north; // against the north wall, else the south wall
};
const std::vector<ShowDoor>& Level11GalleryDoors();

// The doors the door script locks: locked, partly locked and fire-locked;
// it unlocks the first after a while.
inline constexpr const char* LEVEL11_LOCKED_DOOR = "CC_PSE_CC";
inline constexpr const char* LEVEL11_PARTLY_LOCKED_DOOR = "CC_PBL_CC";
inline constexpr const char* LEVEL11_FIRE_LOCKED_DOOR = "CC_PME1";

// The samples of the door sound models the show uses (0 wood, 9 sliding)
// and the buzzers of a locked door.
std::vector<const char*> Level11DoorSamples();

// Adds the doors' meshes and nodes (posts and lintel included).
void AddLevel11Doors(Zarngen::CSceneDb& db);

} // namespace BraskShow
