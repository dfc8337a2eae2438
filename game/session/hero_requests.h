// Movement requests and turning shared by the hero and the AI, the look
// deltas, falling and attack starts.
#pragma once

#include "engine/core/transform.h"

namespace Brask {

// This frame's look change from the mouse and the look keys, in radians.
extern float LookDeltaYaw;
extern float LookDeltaPitch;
// Set by any walk, run, roll or back request of the current hero form.
extern int HeroMoving;

void RequestWalkForward(int slot);
void RequestRunForward(int slot);
void RequestWalkBackward(int slot);
void RequestRunBackward(int slot);
void RequestStrafeLeft(int slot);
void RequestStrafeRight(int slot);
void RequestRollForward(int slot);
void RequestRollBackward(int slot);
void RequestGetUp(int slot);
void RequestGetDown(int slot);

// Turns the character about the world's vertical axis around its model's
// first node; Heading grows by the angle.
void TurnCharacter(int slot, float angle);
// By -FrameTime / SpeedRot and +FrameTime / SpeedRot; unless moving, the
// turning animation first.
void TurnLeftStep(int slot, int moving);
void TurnRightStep(int slot, int moving);
// Both turn by -a, after the turning animation unless moving.
void TurnCharacterLeft(int slot, int moving, float a);
void TurnCharacterRight(int slot, int moving, float a);
void TurnCharacterBy(int slot, int moving, float a);
// The absolute turn of scripts: Heading and the heading bits from the units.
void TurnCharacterUnits(int slot, int units);

// F_FALLING, and the fall starts at Pos.
void StartFalling(int slot);
// Attack n's animation when it has one; RunningAttack n.
void StartAttackAnim(int slot, int n);
// The node's rotation divided by its length.
void NormalizeNodeRotation(Zarngen::CTransform& node);

} // namespace Brask
