// Character models, object animations, trajectories and the level's data.
#pragma once

#include <cstdint>

#include "engine/core/transform.h"

namespace Brask {

// Scene object flag: the object lies in two rooms.
constexpr std::uint32_t SCENE_OBJECT_TWO_ROOMS = 0x8;
// A scene object's node (null for an unknown object), its room string and flags.
Zarngen::CTransform* SceneObjectNode(int object);
const char* SceneObjectRoom(int object);
std::uint32_t SceneObjectFlags(int object);

void InitAllObjAnims(int level);
void InitAllTraject();
void FreeLevelData();
void FreeAllTraject();
void FreeAllObjAnims();
void FreeAllCharacters();
// The number of trajectories the level loaded.
int LoadedTrajectoryCount();

} // namespace Brask
