/*
 * Builds small animation records by hand, converts them to runtime tracks, evaluates those onto
 * transform nodes and reads the pose back relative to the node's parent. The tests share one
 * simple source whose position, angle and scale run in straight lines over ten time units, so
 * expected values can be worked out in the head, and they change a copy of it for special cases.
 * Lookups of timed events, the search in maps with float keys and the easing curve are checked
 * directly, without a node. The last test takes the same source through the spline track, where
 * tangents and easing come into play.
 */
#include "engine/scene/anim_track.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/float_key_map.h"

namespace Zarngen {
namespace {

// The axis is the unit z vector, so the angle can be read back as twice atan2(z, w).
CQuaternion AboutZ(float angle) {
    CQuaternion q;
    q.SetAxisAngle(CVector3{0, 0, 1}, angle);
    return q;
}

// Between the keys the position x equals the time, the angle is a tenth of it and the scale is
// time / 5 - 1, which passes through 0 at time 5.
DbAnimation Linear() {
    DbAnimation a;
    a.name = "node";
    a.frameCount = 11;
    a.positionKeys = {DbPosKey{0, {0, 0, 0}, {}, {}, {}}, DbPosKey{10, {10, 0, 0}, {}, {}, {}}};
    DbRotKey r0, r1;
    r0.time = 0;
    r0.value = AboutZ(0);
    r1.time = 10;
    r1.value = AboutZ(1.0f);
    a.rotationKeys = {r0, r1};
    a.scaleKeys = {DbScaleKey{0, {-1, 0, 0}, {}}, DbScaleKey{10, {1, 0, 0}, {}}};
    return a;
}

struct Pose {
    CQuaternion rotation;
    CVector3 position;
    float scale;
};

// Reads relative to the node's own parent, so the node must have one. The result therefore does
// not depend on where the parent stands.
Pose PoseOf(const CTransform& node) {
    Pose p;
    node.GetRotation(p.rotation, *node.parent);
    node.GetPosition(p.position, *node.parent);
    node.GetScale(p.scale, *node.parent);
    return p;
}

TEST(AnimTrack, ConversionTakesSplineKeysElseSamples) {
    DbAnimation a = Linear();
    // Changes the first scale key to the value the conversion replaces. The position sample below
    // must be ignored, because spline keys exist for that channel: two keys are expected, not one.
    a.scaleKeys[0].value.x = 0;
    a.positionSamples = {DbVecSample{3, {3, 3, 3}}};
    // Two events share time 4 and the list is not in time order. The first of the two is kept, and
    // the track stores its events by time.
    a.eventKeys = {{4, "first"}, {4, "second"}, {1, "one"}};
    CAnimTrack track;
    ConvertDbAnimation(a, track);
    EXPECT_EQ(track.name, "node");
    EXPECT_EQ(track.frameCount, 11);
    ASSERT_EQ(track.positionKeys.size(), 2u);
    EXPECT_EQ(track.positionKeys[1].time, 10.0f);
    EXPECT_EQ(track.rotationKeys.size(), 2u);
    ASSERT_EQ(track.scaleKeys.size(), 2u);
    EXPECT_EQ(track.scaleKeys[0].scale, 1.0f); // x = 0 becomes 1
    ASSERT_EQ(track.events.size(), 2u);
    EXPECT_EQ(track.events[4.0f], "first");

    DbAnimation samples;
    samples.positionSamples = {DbVecSample{3, {3, 3, 3}}};
    // Only x of a scale sample is used. The fives in y and z would show up if another component
    // were read.
    samples.scaleSamples = {DbVecSample{3, {0, 5, 5}}, DbVecSample{4, {2, 5, 5}}};
    CAnimTrack fromSamples;
    ConvertDbAnimation(samples, fromSamples);
    ASSERT_EQ(fromSamples.positionKeys.size(), 1u);
    EXPECT_EQ(fromSamples.positionKeys[0].position.y, 3.0f);
    EXPECT_TRUE(fromSamples.rotationKeys.empty());
    EXPECT_EQ(fromSamples.scaleKeys[0].scale, 1.0f);
    EXPECT_EQ(fromSamples.scaleKeys[1].scale, 2.0f);
}

TEST(AnimTrack, SamplingBetweenAndOutsideTheKeys) {
    CAnimTrack track;
    ConvertDbAnimation(Linear(), track);
    struct Case {
        float time;
        float x;
        float angle;
        float scale;
    } cases[] = {
        {5, 5, 0.5f, 1.0f}, // the scale passes through 0, which becomes 1
        {-3, 0, 0, -1},     {12, 10, 1, 1}, {10, 10, 1, 1}, {0, 0, 0, -1}, {2.5f, 2.5f, 0.25f, -0.5f},
    };
    // Times before the first key or after the last take that key's value: -3 gives the pose at 0,
    // and 12 the pose at 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        CTransform node;
        track.Evaluate(c.time, node, 31);
        const Pose p = PoseOf(node);
        EXPECT_FLOAT_EQ(p.position.x, c.x);
        EXPECT_NEAR(2 * std::atan2(p.rotation.z, p.rotation.w), c.angle, 1e-5f);
        EXPECT_FLOAT_EQ(p.scale, c.scale);
    }
}

TEST(AnimTrack, OppositeQuaternionsTakeNoDetour) {
    const CQuaternion q = AboutZ(1.5707964f);
    DbAnimation a;
    DbRotKey k0, k1;
    k0.time = 0;
    k0.value = q;
    k1.time = 10;
    // The negated quaternion describes the same rotation, but the dot product of the two keys is
    // -1. A plain mix half way would cancel to zero, so one sign has to be flipped first.
    k1.value = CQuaternion{-q.x, -q.y, -q.z, -q.w};
    a.rotationKeys = {k0, k1};
    CAnimTrack track;
    ConvertDbAnimation(a, track);
    CTransform node;
    track.Evaluate(5, node, 0);
    CQuaternion r;
    node.GetRotation(r, *RootTransform);
    const float dot = r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w;
    // Compared through the absolute value, since the result may come back with either sign.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

TEST(AnimTrack, EmptyChannelsAndMasksLeaveTheNodeAlone) {
    DbAnimation rotOnly = Linear();
    rotOnly.positionKeys.clear();
    rotOnly.scaleKeys.clear();
    CAnimTrack rotTrack;
    ConvertDbAnimation(rotOnly, rotTrack);
    CAnimTrack full;
    ConvertDbAnimation(Linear(), full);

    // Bit 1 selects rotation, 2 position and 4 scale. Masks with none of these bits, such as 0 and
    // 8, move all three channels, while 16 | 4 moves scale alone. A channel without keys stays
    // untouched even when the mask asks for it.
    struct Case {
        const CAnimTrack* track;
        int mask;
        bool rotation, position, scale;
    } cases[] = {
        {&rotTrack, 31, true, false, false}, {&full, 0, true, true, true},
        {&full, 8, true, true, true},        {&full, 2, false, true, false},
        {&full, 5, true, false, true},       {&full, 16 | 4, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        CTransform node;
        // Start values that the track does not produce at time 2.5, where it gives 2.5, 0.25 and
        // -0.5, so an unchanged channel can be told from a written one.
        node.SetPosition(*RootTransform, CVector3{7, 7, 7});
        node.SetRotation(*RootTransform, AboutZ(3.0f));
        node.SetScale(*RootTransform, 7.0f);
        c.track->Evaluate(2.5f, node, c.mask);
        const Pose p = PoseOf(node);
        EXPECT_EQ(p.position.x == 7.0f, !c.position);
        EXPECT_EQ(p.scale == 7.0f, !c.scale);
        EXPECT_EQ(std::fabs(2 * std::atan2(p.rotation.z, p.rotation.w) - 3.0f) < 1e-5f, !c.rotation);
    }
}

TEST(AnimTrack, BlendWeightsZeroAndOne) {
    CAnimTrack track;
    ConvertDbAnimation(Linear(), track);
    CTransform parent;
    // An offset and scaled parent makes a blend in world space give other numbers than one
    // relative to the parent.
    parent.SetPosition(*RootTransform, CVector3{100, 0, 0});
    parent.SetScale(*RootTransform, 2.0f);
    for (int mask : {31, 15, 2}) {
        SCOPED_TRACE(mask);
        CTransform start(parent, CVector3{1, 2, 3}, AboutZ(-0.5f), 3.0f);
        CTransform kept(parent, CVector3{1, 2, 3}, AboutZ(-0.5f), 3.0f);
        // Weight 0 has to leave the node's pose as it was for each mask, so it is compared with an
        // untouched twin.
        track.EvaluateBlended(7.5f, 0.0f, kept, mask);
        const Pose a = PoseOf(start), b = PoseOf(kept);
        EXPECT_FLOAT_EQ(a.position.x, b.position.x);
        EXPECT_FLOAT_EQ(a.rotation.z, b.rotation.z);
        EXPECT_FLOAT_EQ(a.scale, b.scale);

        CTransform blended(parent, CVector3{1, 2, 3}, AboutZ(-0.5f), 3.0f);
        CTransform direct(parent, CVector3{1, 2, 3}, AboutZ(-0.5f), 3.0f);
        // Weight 1 has to match the plain evaluation. Both nodes start from the same pose, because
        // the masks 15 and 2 may leave channels unwritten.
        track.EvaluateBlended(7.5f, 1.0f, blended, mask);
        track.Evaluate(7.5f, direct, mask);
        const Pose c = PoseOf(blended), d = PoseOf(direct);
        EXPECT_FLOAT_EQ(c.position.x, d.position.x);
        EXPECT_NEAR(c.rotation.z, d.rotation.z, 1e-6f);
        EXPECT_NEAR(c.rotation.w, d.rotation.w, 1e-6f);
        EXPECT_FLOAT_EQ(c.scale, d.scale);
    }
    // Half way: position and scale half way between the node and the track.
    CTransform half(parent, CVector3{1, 0, 0}, CQuaternion{}, 3.0f);
    // Position goes from 1 towards 5 and lands on 3. The track's scale of 0 at this time counts as
    // 1 before the blend, so 3 towards 1 gives 2; blending with 0 would give 1.5.
    track.EvaluateBlended(5.0f, 0.5f, half, 31);
    const Pose h = PoseOf(half);
    EXPECT_FLOAT_EQ(h.position.x, 3.0f);
    EXPECT_FLOAT_EQ(h.scale, 2.0f);
    // A blend that lands on scale 0 (1.5 x (1 - 3) + 3) gives 1.0.
    CTransform flat(parent, CVector3{1, 0, 0}, CQuaternion{}, 3.0f);
    track.EvaluateBlended(5.0f, 1.5f, flat, 31);
    float scale = 0.0f;
    flat.GetScale(scale, parent);
    EXPECT_EQ(scale, 1.0f);
}

TEST(AnimTrack, EventAt) {
    CAnimTrack empty;
    EXPECT_EQ(empty.EventAt(3), "");
    CAnimTrack track;
    track.events = {{0.0f, "A"}, {10.0f, "B"}};
    struct Case {
        float time;
        // The latest event at or before the time is returned, so 9.5 still gives A and 100 gives
        // B. Times before the first event give an empty text.
        const char* text;
    } cases[] = {{10, "B"}, {9.5f, "A"}, {-1, ""}, {100, "B"}, {0, "A"}, {0.5f, "A"}};
    for (const Case& c : cases)
        EXPECT_EQ(track.EventAt(c.time), c.text) << c.time;
    // Compares addresses: the empty text is returned by reference, so it has to outlive the call
    // and cannot be a local.
    EXPECT_EQ(&empty.EventAt(1), &track.EventAt(-5)); // one shared empty text
}

TEST(AnimTrack, FloatKeyMapLookups) {
    const std::map<float, std::string> map{{1.0f, "a"}, {2.0f, "b"}};
    // Finds the first key that is not less than the one asked for, so 1.5 yields the entry at 2
    // and a time past the last key yields the end.
    EXPECT_EQ(FloatKeyMapFind(map, 1.5f)->second, "b");
    EXPECT_EQ(FloatKeyMapFind(map, 2.0f)->second, "b");
    EXPECT_EQ(FloatKeyMapFind(map, 3.0f), map.end());
    auto end = map.end();
    EXPECT_EQ(FloatKeyMapPrev(end)->second, "b");
}

TEST(AnimTrack, AnimEase) {
    // The expected values have easeFrom bend the start of the curve and easeTo its end. In the
    // last row t = 0.75 is past the bent start of 0.5, on the straight part: (2 x 0.75 - 0.5) / (2
    // - 0.5) = 0.6667.
    struct Case {
        float t, easeTo, easeFrom, expected;
    } cases[] = {
        {0.3f, 0, 0, 0.3f},
        {0.25f, 0.5f, 0.5f, 0.125f},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {0.75f, 0.5f, 0.5f, 0.875f},
        {0.5f, 1, 1, 0.5f}, // sums above 1 are scaled down
        {1, 0.2f, 0.3f, 1},
        // no ease-to: the curve still ends at 1
        {1, 0, 0.5f, 1},
        {1, 0, 1, 1},
        {0.75f, 0, 0.5f, 0.6666667f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AnimEase(c.t, c.easeTo, c.easeFrom), c.expected) << c.t;
}

TEST(TcbAnimTrack, ConversionAndEasedEvaluation) {
    DbAnimation a = Linear();
    a.positionKeys[0].outTangent = CVector3{4, 0, 0};
    a.positionKeys[1].inTangent = CVector3{8, 0, 0};
    // With both eases at 0 the time fraction reaches the spline unchanged, so time 2.5 gives
    // exactly v = 0.25.
    a.positionKeys[0].params.extra2 = 0.0f; // ease from of the first key
    a.positionKeys[1].params.extra1 = 0.0f; // ease to of the second
    a.rotationKeys[0].params.extra1 = 0.25f;
    a.rotationKeys[0].params.extra2 = 0.75f;
    a.eventKeys = {{2, "e"}};
    CTcbAnimTrack track;
    ConvertDbAnimationTcb(a, track);
    // The source has two scale keys, but this conversion takes none of them over.
    EXPECT_TRUE(track.scaleKeys.empty());
    ASSERT_EQ(track.rotationKeys.size(), 2u);
    EXPECT_EQ(track.rotationKeys[0].easeTo, 0.25f);
    EXPECT_EQ(track.rotationKeys[0].easeFrom, 0.75f);
    EXPECT_EQ(track.EventAt(3), "e");

    // Hermite at v = 0.25: h00 0.84375, h10 0.140625, h01 0.15625, h11 -0.046875.
    CTransform node;
    track.Evaluate(2.5f, node, ANIM_POSITION);
    CVector3 p;
    node.GetPosition(p, *RootTransform);
    // 0.5625 + 1.5625 - 0.375 = 1.75. The linear evaluation of the same keys ignores the tangents
    // and gives 2.5.
    EXPECT_FLOAT_EQ(p.x, 0.140625f * 4 + 0.15625f * 10 - 0.046875f * 8);
    track.EvaluateLinear(2.5f, node, ANIM_POSITION);
    node.GetPosition(p, *RootTransform);
    EXPECT_FLOAT_EQ(p.x, 2.5f);
    // The node stands at 2.5 from the linear call, so staying there shows that weight 0 does not
    // pull it to the spline's 1.75.
    track.EvaluateBlended(2.5f, 0.0f, node, ANIM_POSITION);
    node.GetPosition(p, *RootTransform);
    EXPECT_FLOAT_EQ(p.x, 2.5f);

    // Squad with controls equal to the keys is the slerp.
    TcbRotKey from{0, AboutZ(0), AboutZ(0), AboutZ(0), 0, 0};
    TcbRotKey to{10, AboutZ(1), AboutZ(1), AboutZ(1), 0, 0};
    CQuaternion q;
    SquadInterpolate(q, from, to, 0.5f);
    EXPECT_NEAR(2 * std::atan2(q.z, q.w), 0.5f, 1e-5f);
}

} // namespace
} // namespace Zarngen
