// Movement with collision: the characters' stepped sphere sweep, their
// ground handlers, separation, feelers and the hero's weapon corrections.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/vector3.h"

namespace Brask {

class CollisionPart;

// A level face near the body the last sweep step moved.
struct ContactFace {
    CollisionPart* instance = nullptr;
    std::uint16_t face = 0;
    std::int32_t object = 0;
};
// Rebuilt by every sweep step; the floor rays read it right after.
extern std::vector<ContactFace> ContactFaceList;

// Constants of the character movers (times the character's scale).
constexpr float SWEEP_STEP_FACTOR = 0.75f;
constexpr float SPHERE_LIFT_WALKING = 60.0f;
constexpr float SPHERE_LIFT_FLYING = 80.0f;
constexpr float SWEEP_HEADROOM = 150.0f;
constexpr float SWEEP_FOOTROOM = 75.0f;
constexpr int SWEEP_INTERIOR_PASSES = 15;
constexpr float SWEEP_EPSILON = 0.001f;

// Counts of the last sweep, for tests: steps, and per step the interior
// passes run and whether the edge pass ran.
struct SweepStats {
    int steps = 0;
    int interiorPasses = 0; // of the last step
    int edgePasses = 0;     // of the whole sweep
    int contacts = 0;       // of the whole sweep
};
extern SweepStats LastSweep;

// The number of sweep steps for a move of the length with the radius.
int SweepStepCount(double length, float radius);

void MoveCharacters();
// The stepped sweep of a walker (horizontal pushes) and of a flyer.
void MoveWalking(Zarngen::CTransform& root, const Zarngen::CTransform& bone, Zarngen::CVector3& prevPos,
                 float radius, Zarngen::CTransform& look, float headroom, float footroom, float lift);
void MoveFlying(Zarngen::CTransform& root, const Zarngen::CTransform& bone, Zarngen::CVector3& prevPos,
                float radius, Zarngen::CTransform& look, float headroom, float footroom, float lift);
// The same sweep for a bare node: the sphere at its origin, the query box
// its position +- radius in world axes; a radius of 0 counts as 1.
void MoveNodeWithCollision(Zarngen::CTransform& node, Zarngen::CVector3& lastPosition, float radius);

// Ground handlers.
void FollowGround(int slot);
void UpdateFalling(int slot);
void UpdateJumping(int slot);
void UpdateFlyingGround(int slot);
void TraceFloorNoCollision(int slot);

// Pushes the character out of the characters it overlaps.
void SeparateFromCharacters(int slot);
// The feeler turn of a computer-driven walker.
void SteerAroundObstacles(int slot);
// Keep the drawn weapon (first form) or spell hand (second form) out of walls.
void UpdateHeroProbesRuze();
void UpdateHeroProbesVyra();

} // namespace Brask
