// Steps of the level scene load shared with the zone loaders and the tests.
#pragma once

#include <vector>

#include "game/data/level_scene.h"

namespace Brask {

// Builds every level table from the scene (the level slot taken), then
// empties the scene. Throws CException for a scene that cannot be used.
void BuildLevelFromScene(Zarngen::CSceneDb& scene, int firstProgress, int lastProgress);
// One collision instance per mesh node below the scene root, in scene order.
void BuildCollisionInstances(const Zarngen::CSceneDb& scene, CollisionLibrary& library,
                             CollisionOwner& owner);
// The box and (position, instance) pair of every instance with a mesh.
void BuildInstanceBoxes(CollisionOwner& owner, std::vector<Zarngen::AxisBox>& boxes,
                        std::vector<CollisionPair>& pairs);

} // namespace Brask
