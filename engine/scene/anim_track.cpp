/*
 * Converts animation records into key tracks and poses a transform from them at a given time.
 * EvaluateTrack chooses the channels, Sample finds the surrounding keys and interpolates through
 * the Between overload for the key type, and PoseWriter sets the result relative to the node's
 * parent or blends towards it. Both track classes share this path; an eased flag switches the
 * rotations and positions of CTcbAnimTrack to spline forms. The key search is binary and nothing
 * here sorts, so records must supply their keys in ascending time. Event texts are looked up
 * separately, by time alone.
 */
#include "engine/scene/anim_track.h"

#include <algorithm>

#include "engine/scene/float_key_map.h"

namespace Zarngen {

namespace {

CTransform* ParentOf(CTransform& node) {
    return node.parent;
}

// A mask with none of its low three bits set selects every channel, so 0 means the whole pose.
bool Selected(int mask, int channel) {
    return (mask & 7) == 0 || (mask & channel) != 0;
}

// A zero scale is replaced by 1, even one met on the way between two keys: halfway from -1 to 1
// gives 1, not 0.
float ScaleRule(float s) {
    return s == 0.0f ? 1.0f : s;
}

// The key times must differ. Sample ensures this for sorted keys by passing only times strictly
// between the two.
CVector3 LerpVector(const CVector3& p, const CVector3& k, float t, float pTime, float kTime) {
    const float f = (t - pTime) * (1.0f / (kTime - pTime));
    return CVector3{p.x + (k.x - p.x) * f, p.y + (k.y - p.y) * f, p.z + (k.z - p.z) * f};
}

float LerpScale(float p, float k, float t, float pTime, float kTime) {
    return ScaleRule(p + (k - p) * (t - pTime) / (kTime - pTime));
}

CQuaternion SlerpKeys(const CQuaternion& p, const CQuaternion& k, float t, float pTime, float kTime) {
    CQuaternion result;
    CQuaternion::Slerp(result, p, k, (t - pTime) / (kTime - pTime));
    return result;
}

// The KeyValue overloads give Sample one way to read a key, whatever its value field is called.
CQuaternion KeyValue(const AnimRotKey& k) {
    return k.rotation;
}
CVector3 KeyValue(const AnimPosKey& k) {
    return k.position;
}
float KeyValue(const AnimScaleKey& k) {
    return k.scale;
}
CQuaternion KeyValue(const TcbRotKey& k) {
    return k.value;
}
CVector3 KeyValue(const TcbPosKey& k) {
    return k.value;
}
float KeyValue(const TcbScaleKey& k) {
    return k.scale;
}

float KeyParameter(float t, float pTime, float kTime) {
    return (t - pTime) / (kTime - pTime);
}

// The value at time t between keys p and k; eased selects the spline forms.
CQuaternion Between(const AnimRotKey& p, const AnimRotKey& k, float t, bool) {
    return SlerpKeys(p.rotation, k.rotation, t, p.time, k.time);
}
CVector3 Between(const AnimPosKey& p, const AnimPosKey& k, float t, bool) {
    return LerpVector(p.position, k.position, t, p.time, k.time);
}
float Between(const AnimScaleKey& p, const AnimScaleKey& k, float t, bool) {
    return LerpScale(p.scale, k.scale, t, p.time, k.time);
}
CQuaternion Between(const TcbRotKey& p, const TcbRotKey& k, float t, bool eased) {
    if (!eased) return SlerpKeys(p.value, k.value, t, p.time, k.time);
    CQuaternion r;
    // The arriving key's easeTo shapes the end of the segment and the departing key's easeFrom its
    // start, which is the argument order AnimEase expects.
    return SquadInterpolate(r, p, k, AnimEase(KeyParameter(t, p.time, k.time), k.easeTo, p.easeFrom));
}
CVector3 Between(const TcbPosKey& p, const TcbPosKey& k, float t, bool eased) {
    if (!eased) return LerpVector(p.value, k.value, t, p.time, k.time);
    CVector3 r;
    return HermiteInterpolate(r, p, k, AnimEase(KeyParameter(t, p.time, k.time), k.easeTo, p.easeFrom));
}
// Scale has no spline form, so the eased flag changes nothing here.
float Between(const TcbScaleKey& p, const TcbScaleKey& k, float t, bool) {
    return LerpScale(p.scale, k.scale, t, p.time, k.time);
}

// The value of a non-empty key array at time t: the end keys outside, an
// exact key as it is, else between the previous key and the key.
template <class Key> auto Sample(const std::vector<Key>& keys, float t, bool eased) {
    // Finds the first key at or after t. With keys at 0, 10 and 20, time 12 finds 20 and blends
    // from 10. Where several keys share a time, an exact hit returns the first of them.
    auto it =
        std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float time) { return k.time < time; });
    if (it == keys.end()) return KeyValue(keys.back());
    // Testing for the first key here also keeps it - 1 below from stepping in front of the array.
    if (it->time == t || it == keys.begin()) return KeyValue(*it);
    return Between(*(it - 1), *it, t, eased);
}

// Writes a sampled pose, or blends toward it by weight when blend is set.
struct PoseWriter {
    CTransform& node;
    CTransform& parent;
    bool blend;
    // Read only when blend is set: 0 keeps the current pose and 1 reaches the sample. It is not
    // clamped here.
    float weight;

    void Rotation(const CQuaternion& q) const {
        if (!blend) {
            node.SetRotation(parent, q);
            return;
        }
        CQuaternion current, result;
        node.GetRotation(current, parent);
        CQuaternion::Slerp(result, current, q, weight);
        node.SetRotation(parent, result);
    }
    void Position(const CVector3& p) const {
        if (!blend) {
            node.SetPosition(parent, p);
            return;
        }
        // The blend starts from the node's present position, so repeated calls keep moving it.
        // With weight 0.25 and a target of 8, a coordinate at 0 goes to 2, then to 3.5.
        CVector3 c;
        node.GetPosition(c, parent);
        const CVector3 result{c.x + weight * (p.x - c.x), c.y + weight * (p.y - c.y),
                              c.z + weight * (p.z - c.z)};
        node.SetPosition(parent, result);
    }
    void Scale(float s) const {
        if (!blend) {
            node.SetScale(parent, s);
            return;
        }
        float c = 1.0f;
        node.GetScale(c, parent);
        const float result = ScaleRule(weight * (s - c) + c);
        node.SetScale(parent, result);
    }
};

// The track forms share one evaluation: eased selects squad and Hermite.
template <class Track>
void EvaluateTrack(const Track& track, float t, CTransform& node, int mask, bool blend, float weight,
                   bool eased) {
    CTransform* parent = ParentOf(node);
    // Poses are relative to the parent, so a node without one is left unchanged. A channel with no
    // keys likewise keeps its present value.
    if (parent == nullptr) return;
    const PoseWriter writer{node, *parent, blend, weight};
    if (Selected(mask, ANIM_ROTATION) && !track.rotationKeys.empty())
        writer.Rotation(Sample(track.rotationKeys, t, eased));
    if (Selected(mask, ANIM_POSITION) && !track.positionKeys.empty())
        writer.Position(Sample(track.positionKeys, t, eased));
    if (Selected(mask, ANIM_SCALE) && !track.scaleKeys.empty())
        writer.Scale(Sample(track.scaleKeys, t, eased));
}

const std::string& EventText(const std::map<float, std::string>& events, float t) {
    // The function returns a reference, so the fallback text must outlive the call.
    static const std::string empty;
    if (events.empty()) return empty;
    auto it = FloatKeyMapFind(events, t);
    if (it != events.end() && it->first == t) return it->second;
    // Without an exact match the text comes from the entry before the one found. If that is
    // already the first entry, no event has been reached and the text is empty.
    if (it == events.begin()) return empty;
    return FloatKeyMapPrev(it)->second;
}

void ConvertEvents(const DbAnimation& record, std::map<float, std::string>& events) {
    // emplace keeps the first text when two events have the same time after conversion to float.
    for (const DbEventKey& e : record.eventKeys)
        events.emplace(static_cast<float>(e.time), e.text);
}

template <class T> void Reserve(std::vector<T>& list, std::size_t n) {
    if (list.capacity() < n) list.reserve(n);
}

} // namespace

void CAnimTrack::Evaluate(float time, CTransform& node, int mask) const {
    EvaluateTrack(*this, time, node, mask, false, 1.0f, false);
}

void CAnimTrack::EvaluateBlended(float time, float weight, CTransform& node, int mask) const {
    EvaluateTrack(*this, time, node, mask, true, weight, false);
}

const std::string& CAnimTrack::EventAt(float time) const {
    return EventText(events, time);
}

// Keys are appended and the track is not cleared, so it should arrive empty. Otherwise a second
// run of times would follow the first and break the ascending order Sample needs.
void ConvertDbAnimation(const DbAnimation& record, CAnimTrack& track) {
    track.name = record.name;
    track.frameCount = record.frameCount;
    // One filled key list is enough to choose keys for all three channels. A record with rotation
    // keys and only position samples therefore gets no position keys.
    if (!record.rotationKeys.empty() || !record.positionKeys.empty() || !record.scaleKeys.empty()) {
        Reserve(track.rotationKeys, record.rotationKeys.size());
        for (const DbRotKey& k : record.rotationKeys)
            track.rotationKeys.push_back(AnimRotKey{static_cast<float>(k.time), k.value});
        Reserve(track.positionKeys, record.positionKeys.size());
        for (const DbPosKey& k : record.positionKeys)
            track.positionKeys.push_back(AnimPosKey{static_cast<float>(k.time), k.value});
        Reserve(track.scaleKeys, record.scaleKeys.size());
        // Scale is uniform in a track: only the x component is used, with zero turned into 1.
        for (const DbScaleKey& k : record.scaleKeys)
            track.scaleKeys.push_back(AnimScaleKey{static_cast<float>(k.time), ScaleRule(k.value.x)});
    } else {
        Reserve(track.rotationKeys, record.rotationSamples.size());
        for (const DbRotSample& s : record.rotationSamples)
            track.rotationKeys.push_back(AnimRotKey{static_cast<float>(s.time), s.rotation});
        Reserve(track.positionKeys, record.positionSamples.size());
        for (const DbVecSample& s : record.positionSamples)
            track.positionKeys.push_back(AnimPosKey{static_cast<float>(s.time), s.value});
        Reserve(track.scaleKeys, record.scaleSamples.size());
        for (const DbVecSample& s : record.scaleSamples)
            track.scaleKeys.push_back(AnimScaleKey{static_cast<float>(s.time), ScaleRule(s.value.x)});
    }
    ConvertEvents(record, track.events);
}

// The linear forms read the same keys as the eased ones but ignore their control rotations,
// tangents and ease values.
void CTcbAnimTrack::EvaluateLinear(float time, CTransform& node, int mask) const {
    EvaluateTrack(*this, time, node, mask, false, 1.0f, false);
}

void CTcbAnimTrack::EvaluateLinearBlended(float time, float weight, CTransform& node, int mask) const {
    EvaluateTrack(*this, time, node, mask, true, weight, false);
}

void CTcbAnimTrack::Evaluate(float time, CTransform& node, int mask) const {
    EvaluateTrack(*this, time, node, mask, false, 1.0f, true);
}

void CTcbAnimTrack::EvaluateBlended(float time, float weight, CTransform& node, int mask) const {
    EvaluateTrack(*this, time, node, mask, true, weight, true);
}

const std::string& CTcbAnimTrack::EventAt(float time) const {
    return EventText(events, time);
}

void ConvertDbAnimationTcb(const DbAnimation& record, CTcbAnimTrack& track) {
    track.name = record.name;
    track.frameCount = record.frameCount;
    if (!record.rotationKeys.empty() || !record.positionKeys.empty() || !record.scaleKeys.empty()) {
        Reserve(track.rotationKeys, record.rotationKeys.size());
        // The control rotations, and below them the tangents, are taken from the record as they
        // are; nothing is derived from neighbouring keys.
        for (const DbRotKey& k : record.rotationKeys)
            track.rotationKeys.push_back(TcbRotKey{static_cast<float>(k.time), k.value, k.inControl,
                                                   k.outControl, k.params.extra1, k.params.extra2});
        Reserve(track.positionKeys, record.positionKeys.size());
        for (const DbPosKey& k : record.positionKeys)
            track.positionKeys.push_back(TcbPosKey{static_cast<float>(k.time), k.value, k.inTangent,
                                                   k.outTangent, k.params.extra1, k.params.extra2});
    }
    ConvertEvents(record, track.events);
}

// Remaps t so that motion speeds up over the first c of the segment, runs evenly, and slows down
// over the last b. With b and c both 0.25, h is 2/3 and t = 0.25 gives 1/6 from either
// neighbouring formula, so the pieces join without a jump.
float AnimEase(float t, float b, float c) {
    const float s = b + c;
    if (s == 0.0f) return t;
    // Overlapping ease spans are shrunk in proportion to fill the segment exactly: b 0.9 and c 0.6
    // become 0.6 and 0.4, leaving no even stretch.
    if (s > 1.0f) {
        b /= s;
        c /= s;
    }
    const float h = 1.0f / (2.0f - c - b);
    // A c of 0 never reaches this division, because t is not below 0 for times between two keys.
    if (t < c) return (h / c) * t * t;
    if (t < 1.0f - b) return (2.0f * t - c) * h;
    if (t >= 1.0f) return 1.0f; // also where b is 0 and the last segment is empty
    return 1.0f - (h / b) * (1.0f - t) * (1.0f - t);
}

CQuaternion& SquadInterpolate(CQuaternion& result, const TcbRotKey& from, const TcbRotKey& to, float v) {
    CQuaternion a, b;
    CQuaternion::Slerp(a, from.value, to.value, v);
    CQuaternion::Slerp(b, from.outControl, to.inControl, v);
    // The pull towards the control rotations is zero at v = 0 and v = 1 and peaks at 0.5 halfway,
    // so the curve still passes through both keys.
    return CQuaternion::Slerp(result, a, b, 2.0f * v * (1.0f - v));
}

CVector3& HermiteInterpolate(CVector3& result, const TcbPosKey& from, const TcbPosKey& to, float v) {
    const float v2 = v * v, v3 = v2 * v;
    // The weights give exactly the from value at v = 0 and the to value at v = 1. Halfway they are
    // 0.5 for each value, 0.125 for outTangent and -0.125 for inTangent. The tangents are not
    // multiplied by the key spacing, so they must already be scaled to the whole segment.
    const float h00 = 2 * v3 - 3 * v2 + 1;
    const float h01 = -2 * v3 + 3 * v2;
    const float h10 = v3 - 2 * v2 + v;
    const float h11 = v3 - v2;
    result.x = h00 * from.value.x + h10 * from.outTangent.x + h01 * to.value.x + h11 * to.inTangent.x;
    result.y = h00 * from.value.y + h10 * from.outTangent.y + h01 * to.value.y + h11 * to.inTangent.y;
    result.z = h00 * from.value.z + h10 * from.outTangent.z + h01 * to.value.z + h11 * to.inTangent.z;
    return result;
}

} // namespace Zarngen
