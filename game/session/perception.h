// Perception and AI, animated objects, trajectory followers and hero zones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "engine/render/mesh_part.h"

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

// Kinds of animated objects.
constexpr int ANIMATED_WATER = 2;
constexpr int ANIMATED_MIRROR = 3;

// An animated scene object as the scene passes read it.
struct AnimatedObject {
    std::int32_t used = 0;
    std::int32_t state = 0; // 0x200: fog mode 2
    std::int32_t kind = 0;
    char room[3] = {};
    Zarngen::MeshOwner* meshes = nullptr;   // the first part carries the mesh
    Zarngen::BoneOwner* skeleton = nullptr; // lit and fogged at its first part
    std::vector<std::uint16_t> rippleIndex; // water: a ripple grid point per texture coordinate
};
extern std::vector<AnimatedObject> TabAnimatedObjects;
// The ripple grid's texture coordinates, one pair per grid point.
extern std::vector<Zarngen::Float2> RippleCoords;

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
