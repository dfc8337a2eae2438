// CAnimTrack: the runtime animation of one node, plain keys with float times
// (animation frames) that pose a CTransform; CTcbAnimTrack, its spline form.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/transform.h"
#include "engine/core/vector3.h"
#include "engine/scene/db_animation.h"

namespace Zarngen {

// Channel mask bits; a mask with none of them selects all three.
enum AnimChannels : int {
    ANIM_ROTATION = 1,
    ANIM_POSITION = 2,
    ANIM_SCALE = 4,
};

struct AnimPosKey {
    float time;
    CVector3 position;
};

struct AnimRotKey {
    float time;
    CQuaternion rotation;
};

struct AnimScaleKey {
    float time;
    float scale;
};

class CAnimTrack {
  public:
    std::string name;
    std::int32_t frameCount = 0;
    std::vector<AnimPosKey> positionKeys;
    std::vector<AnimRotKey> rotationKeys;
    std::vector<AnimScaleKey> scaleKeys;
    std::map<float, std::string> events;

    // Sets the node's local rotation, position and scale (relative to its
    // parent) to the track's values at time; empty channels are left alone.
    void Evaluate(float time, CTransform& node, int mask) const;
    // Moves the node's local pose toward the track's by weight (0 keeps it).
    void EvaluateBlended(float time, float weight, CTransform& node, int mask) const;
    // Text of the last event not after time; empty before the first event.
    const std::string& EventAt(float time) const;
};

// Fills a track given empty: the spline keys when the record has any, else
// its plain samples; scale 0 becomes 1.0; the first text of a time is kept.
void ConvertDbAnimation(const DbAnimation& record, CAnimTrack& track);

struct TcbPosKey {
    float time;
    CVector3 value;
    CVector3 inTangent;
    CVector3 outTangent;
    float easeTo;
    float easeFrom;
};

struct TcbRotKey {
    float time;
    CQuaternion value;
    CQuaternion inControl;
    CQuaternion outControl;
    float easeTo;
    float easeFrom;
};

struct TcbScaleKey {
    float time;
    float scale;
    float extra[4];
};

class CTcbAnimTrack {
  public:
    std::string name;
    std::int32_t frameCount = 0;
    std::vector<TcbPosKey> positionKeys;
    std::vector<TcbRotKey> rotationKeys;
    std::vector<TcbScaleKey> scaleKeys;
    std::map<float, std::string> events;

    // Slerp and linear between keys, controls and ease ignored.
    void EvaluateLinear(float time, CTransform& node, int mask) const;
    void EvaluateLinearBlended(float time, float weight, CTransform& node, int mask) const;
    // Eased squad rotations and eased Hermite positions.
    void Evaluate(float time, CTransform& node, int mask) const;
    void EvaluateBlended(float time, float weight, CTransform& node, int mask) const;
    const std::string& EventAt(float time) const;
};

// Spline keys with their controls and ease values; no scale keys, no samples.
void ConvertDbAnimationTcb(const DbAnimation& record, CTcbAnimTrack& track);

// Ease curve of the parameter t in [0, 1].
float AnimEase(float t, float easeTo, float easeFrom);
CQuaternion& SquadInterpolate(CQuaternion& result, const TcbRotKey& from, const TcbRotKey& to, float v);
CVector3& HermiteInterpolate(CVector3& result, const TcbPosKey& from, const TcbPosKey& to, float v);

} // namespace Zarngen
