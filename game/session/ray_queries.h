// Queries over the level's objects.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/vector3.h"

namespace Brask {

// The object id of the first level object with a mesh whose name equals the
// name exactly, or -1.
int FindNamedLevelObject(const std::string& name);

// Room of the character from the zone below it.
void FindPersoGroundZone(int slot);

// True when the segment from a to b crosses the level scene.
bool SegmentHitsScene(const Zarngen::CVector3& a, const Zarngen::CVector3& b);

// The result of the last reporting ray query.
struct RayHitResult {
    Zarngen::CVector3 point{};
    int kind = 0; // 0 nothing, 1 level mesh, 2 character, 3 camera
    float distance = 0.0f;
    int object = 0;
    int face = 0;
};
extern RayHitResult RayHit;

// Level-mesh rays from a to b filling RayHit: the nearest front face, or the
// first front face met. 1 on a hit, else 0.
int RayHitsScene(const Zarngen::CVector3& a, const Zarngen::CVector3& b);
int RayHitsSceneAnyFace(const Zarngen::CVector3& a, const Zarngen::CVector3& b);
// The name and tag bits of the level mesh the last reporting ray hit.
std::string RayHitMeshName();
std::uint32_t RayHitMeshTags();

} // namespace Brask
