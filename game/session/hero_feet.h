// The current hero form's feet on steps and slopes: the ground point under
// its feet, the probes of each foot and the smoothed bend of each leg.
#pragma once

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"

namespace Brask {

constexpr float LEG_BEND_STEP = 0.012271847f; // pi / 256
constexpr float LEG_BEND_MAX = 1.5707964f;    // pi / 2
constexpr float LEG_BEND_RATE = 20.0f;        // per second

// Smoothed bend of each leg chain, in radians.
extern float LeftLegBend;
extern float RightLegBend;

// The floor point h replaced by the average of it and the floor 15 units
// ahead and behind in the frame at h with rotation q.
Zarngen::CVector3 HeroFootGroundPoint(const Zarngen::CVector3& h, const Zarngen::CQuaternion& q);
// The probes and bends of both feet of the current hero form.
void PlaceHeroFeet();
// 1 when a probe of the foot (0 left, 1 right) lies under the ground, with
// the point the foot's probe 1 should reach; else 0.
int ProbeHeroFoot(int side, Zarngen::CVector3& target);
// The bend that brings probe 1 of the leg closest to the target, smoothed
// into the leg's bend; the pose is left as it was.
void BendHeroLeftLeg(const Zarngen::CVector3& target);
void BendHeroRightLeg(const Zarngen::CVector3& target);
// Turns both leg chains by their bends.
void ApplyHeroLegBends();

} // namespace Brask
