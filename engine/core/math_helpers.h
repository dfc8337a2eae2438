// Uniform-scale rule, scalar interpolation and distances, and the game's 4096-unit angles.
#pragma once

#include <cstdint>

#include "engine/core/vector3.h"

namespace Zarngen {

// Game angles: 4096 units per turn, kept in 12 bits. Heading 0 points along +z and grows toward +x.
constexpr int32_t ANGLE_UNITS = 4096;
constexpr int32_t ANGLE_HALF_TURN = 2048;
constexpr int32_t ANGLE_MASK = 4095;

// Left behind by HeadingBetween and HeadingToPoint (0..4095); callers read them right after the call.
extern int32_t LastHeading;
extern int32_t LastPitch;

// The scale rule: a product or quotient of scales that is 0 or not a number becomes 1.0.
float& MultiplyScale(float& result, const float& a, const float& b);
// b divided by a, under the scale rule.
float& DivideScale(float& result, const float& a, const float& b);

inline float AbsFloat(float x) {
    return x < 0.0f ? -x : x;
}

// a when t <= 0, b when t >= 1, else a + (b - a) t.
float LerpClamped(float a, float b, float t);
// a + (b - a) n / d: multiplied by n, then divided by d; not clamped.
float LerpRatio(float a, float b, float n, float d);
CVector3& LerpVectorClamped(CVector3& result, const CVector3& a, const CVector3& b, float t);
CVector3& LerpVectorRatio(CVector3& result, const CVector3& a, const CVector3& b, float n, float d);

// Single-precision distance between (x1, y1) and (x2, y2).
float Distance2D(float x1, float y1, float x2, float y2);
// Length of p - q at double precision.
double DistanceBetween(const CVector3& p, const CVector3& q);

// Unsigned shortest distance between two angles on the circle (0..2048).
int32_t AngleDelta(int32_t a, int32_t b);
// 0 when equal, +1 when a is ahead of b along the shorter arc, else -1.
int32_t AngleTurnDirection(int32_t a, int32_t b);
// Interpolation from a toward b by n / d along the shorter arc; a result that crosses 0 is wrapped.
float LerpAngleRatio(float a, float b, float n, float d);

// Heading and pitch of p - q into LastHeading and LastPitch; returns the pitch. Vertically aligned
// points give heading 0; coincident points give pitch 0 as well.
int32_t HeadingBetween(const CVector3& p, const CVector3& q);
// Heading of p - r into LastHeading; returns it.
int32_t HeadingToPoint(const CVector3& p, const CVector3& r);

} // namespace Zarngen
