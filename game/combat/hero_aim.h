// The hero's aim and look: four look targets driven by the look deltas and
// the bones bent on top of the animation by smoothed values of them.
#pragma once

namespace Brask {

// The active form's look targets in radians (yaws relative to the body).
struct HeroAimTargets {
    float headPitch = 0.0f;
    float headYaw = 0.0f;
    float torsoPitch = 0.0f;
    float torsoYaw = 0.0f;
};
extern HeroAimTargets HeroAim;

// Both yaw targets 0; the body takes the frame's yaw delta instead.
void CenterHeroLookYaw();
// A head yaw target back toward 0 at 4/3 rad/s (the torso at half of it);
// the body follows at 2 rad/s.
void RecenterHeroLookYaw();

} // namespace Brask
