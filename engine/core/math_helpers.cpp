// Scale rule, scalar helpers and game angles.
#include "engine/core/math_helpers.h"

#include <cmath>

namespace Zarngen {

int32_t LastHeading = 0;
int32_t LastPitch = 0;

namespace {

float ApplyScaleRule(float value) {
    // NaN fails the comparison with itself.
    if (value == 0.0f || value != value) return 1.0f;
    return value;
}

// One degree in radians as a single-precision constant, and units per degree at double precision.
constexpr float RADIANS_PER_DEGREE = 0.017453292f;
constexpr double UNITS_PER_DEGREE = 11.377777777777778;

// Radians to game units, unwrapped.
double RadiansToUnits(double radians) {
    return radians / static_cast<double>(RADIANS_PER_DEGREE) * UNITS_PER_DEGREE;
}

// Truncates toward zero and keeps the low 12 bits. A value with no integer form (not a number, or out
// of range) gives 0, as the processor's integer indefinite value does.
int32_t UnitsOf(double value) {
    if (!(value > -2147483648.0 && value < 2147483648.0)) return 0;
    return static_cast<int32_t>(value) & ANGLE_MASK;
}

// Arcsine of component / length, the quotient clamped to [-1, 1] against rounding.
double ArcsineOfRatio(float component, float length) {
    double ratio = static_cast<double>(component / length);
    if (ratio > 1.0)
        ratio = 1.0;
    else if (ratio < -1.0)
        ratio = -1.0;
    return std::asin(ratio);
}

// Heading of d (x/z plane): 0 when the horizontal distance is 0 or the quotient is not a number.
int32_t HeadingOf(const CVector3& d, float& horizontal) {
    horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    if (horizontal == 0.0f || !(horizontal == horizontal)) return 0;
    const float ratio = d.x / horizontal;
    if (ratio != ratio) return 0;
    double units = RadiansToUnits(ArcsineOfRatio(d.x, horizontal));
    if (!(d.z > 0.0f)) units = ANGLE_HALF_TURN - units;
    return UnitsOf(units);
}

} // namespace

float& MultiplyScale(float& result, const float& a, const float& b) {
    result = ApplyScaleRule(a * b);
    return result;
}

float& DivideScale(float& result, const float& a, const float& b) {
    result = ApplyScaleRule((1.0f / a) * b);
    return result;
}

float LerpClamped(float a, float b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    return a + (b - a) * t;
}

float LerpRatio(float a, float b, float n, float d) {
    return a + (b - a) * n / d;
}

CVector3& LerpVectorClamped(CVector3& result, const CVector3& a, const CVector3& b, float t) {
    return result.Set(LerpClamped(a.x, b.x, t), LerpClamped(a.y, b.y, t), LerpClamped(a.z, b.z, t));
}

CVector3& LerpVectorRatio(CVector3& result, const CVector3& a, const CVector3& b, float n, float d) {
    return result.Set(LerpRatio(a.x, b.x, n, d), LerpRatio(a.y, b.y, n, d), LerpRatio(a.z, b.z, n, d));
}

float Distance2D(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double DistanceBetween(const CVector3& p, const CVector3& q) {
    const double dx = static_cast<double>(p.x - q.x);
    const double dy = static_cast<double>(p.y - q.y);
    const double dz = static_cast<double>(p.z - q.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int32_t AngleDelta(int32_t a, int32_t b) {
    if (a == b) return 0;
    const int32_t c = a > b ? a - b : b - a;
    return c < ANGLE_HALF_TURN ? c : ANGLE_UNITS - c;
}

int32_t AngleTurnDirection(int32_t a, int32_t b) {
    if (a == b) return 0;
    const int32_t d = a - b;
    if ((d > 0 && d < ANGLE_HALF_TURN) || -d >= ANGLE_HALF_TURN) return 1;
    return -1;
}

float LerpAngleRatio(float a, float b, float n, float d) {
    if (b > a) {
        if (b - a < ANGLE_HALF_TURN) return a + (b - a) * n / d;
        const float from = a + ANGLE_UNITS;
        return static_cast<float>(UnitsOf(from + (b - from) * n / d));
    }
    if (a - b < ANGLE_HALF_TURN) return a + (b - a) * n / d;
    return static_cast<float>(UnitsOf(a + (b + ANGLE_UNITS - a) * n / d));
}

int32_t HeadingBetween(const CVector3& p, const CVector3& q) {
    CVector3 d;
    p.Sub(d, q);
    float horizontal = 0.0f;
    LastHeading = HeadingOf(d, horizontal);
    const float length = std::sqrt(horizontal * horizontal + d.y * d.y);
    if (length == 0.0f || !(length == length) || d.y != d.y)
        LastPitch = 0;
    else
        LastPitch = UnitsOf(RadiansToUnits(ArcsineOfRatio(d.y, length)));
    return LastPitch;
}

int32_t HeadingToPoint(const CVector3& p, const CVector3& r) {
    CVector3 d;
    p.Sub(d, r);
    float horizontal = 0.0f;
    LastHeading = HeadingOf(d, horizontal);
    return LastHeading;
}

} // namespace Zarngen
