// The second hero form's wings, flight and seduction.
#pragma once

#include "engine/core/vector3.h"

namespace Brask {

constexpr float WINGS_SMALL = 0.12f;
constexpr float WINGS_READY = 0.25f;
constexpr float WINGS_SPREAD = 1.0f;
constexpr float WINGS_MAGIC = 60.0f;
constexpr float SEDUCTION_MAGIC = 45.0f;
constexpr int SFX_WING = 32;

extern float WingSize;
extern float WingSizeDest;
extern float WingTime;
// The flight's smoothed velocity and lean, following FlyVelocity and FlightLean.
extern Zarngen::CVector3 FlySmoothVelocity;
extern float FlySmoothLean;

void SetWingScale(float size);
void SetWingsSpread();
void ResetWingGrowth();
void SetWingsReady();
void UpdateWings();

void ToggleFlight();
void EndFlight();
void EndFlightAndLand();

void FlyForward();
void FlyForwardFast();
void FlyBackward();
void FlyBackwardFast();
void FlyStrafeLeft();
void FlyStrafeRight();
void UpdateFlightMovement();
void TiltPelvisForFlight();

void StartSeduction();
void EndSeduction();

void ResetWings();

} // namespace Brask
