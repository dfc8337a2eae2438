// Speech variants picked from the game's generator, and keyframe curves.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "game/session/key_curve.h"
#include "game/session/speech_variants.h"
#include "platform/system/game_random.h"

namespace brask_test {
namespace {

using namespace Brask;

// Checks two separate helpers. The speech tests seed the game's generator, build the variant table
// and look at its entries, at the ids that picking returns and at what is left after freeing. The
// curve tests add keys to a CKeyCurve, bake it, and then alternate Advance, which takes a time
// step and not an absolute time, with Evaluate, which writes one float per component.
class SpeechVariantTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed seed repeats the same picks on each run, so the test of shares cannot fail by
        // chance.
        platform::GameSeed(1234);
        BuildSpeechVariants();
    }
    void TearDown() override {
        FreeSpeechVariants();
        // Later tests in the same process should not inherit the generator state left by the
        // picks.
        platform::GameSeed(1);
    }
};

TEST_F(SpeechVariantTest, TheTableHasItsSeventyTwoEntriesInOrder) {
    EXPECT_EQ(SpeechVariants[0].textId, 300112);
    EXPECT_EQ(SpeechVariants[3].count, 3);
    EXPECT_EQ(SpeechVariants[3].alternatives[1], 302185);
    EXPECT_EQ(SpeechVariants[39].textId, 300151);
    // The ids run on from 300112, so entry 39 is 300151; 300152 is left out, and from entry 40 on
    // the id is 300113 plus the index.
    EXPECT_EQ(SpeechVariants[40].textId, 300153);
    EXPECT_EQ(SpeechVariants[71].textId, 300184);
    EXPECT_EQ(SpeechVariants[71].alternatives[2], 302194);
    for (const SpeechVariant& v : SpeechVariants) {
        EXPECT_GE(v.count, 1);
        EXPECT_LE(v.count, 3);
    }
}

TEST_F(SpeechVariantTest, FixedAnswers) {
    // Picks are random, so one call could hit the right answer by luck; 200 calls would expose a
    // second alternative.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(PickSpeechVariant(300152), 300152); // no entry
        ASSERT_EQ(PickSpeechVariant(42), 42);
        for (int dropped : {300113, 300139, 300140, 300141})
            ASSERT_EQ(PickSpeechVariant(dropped), 0);
        ASSERT_EQ(PickSpeechVariant(300116), 300116);
        ASSERT_EQ(PickSpeechVariant(300151), 300152);
    }
}

TEST_F(SpeechVariantTest, AlternativesAreEquallyLikely) {
    const struct {
        int textId;
        std::vector<int> alternatives;
    } cases[] = {
        {300119, {300210, 300119}}, {300115, {300185, 302185, 300115}}, {300184, {300194, 300184, 302194}}};
    for (const auto& c : cases) {
        std::map<int, int> seen;
        const int picks = 10000;
        for (int i = 0; i < picks; ++i)
            ++seen[PickSpeechVariant(c.textId)];
        // The count must be checked before the loop below, because seen[alt] inserts a missing id.
        // It also catches an id from outside the list.
        ASSERT_EQ(seen.size(), c.alternatives.size()) << c.textId;
        const double share = 1.0 / c.alternatives.size();
        for (int alt : c.alternatives)
            EXPECT_NEAR(seen[alt] / double(picks), share, 0.03) << c.textId << " -> " << alt;
    }
}

TEST_F(SpeechVariantTest, AfterFreeingNoListIsLeftAndIdsComeBackUnchanged) {
    FreeSpeechVariants();
    for (const SpeechVariant& v : SpeechVariants)
        EXPECT_EQ(v.alternatives, nullptr);
    // While the table was built this id gave 0; without its list it is returned as it came.
    EXPECT_EQ(PickSpeechVariant(300113), 300113);
    FreeSpeechVariants(); // twice is harmless
}

// Evaluates a curve of one component.
float Value(const CKeyCurve& c) {
    float v = 0;
    c.Evaluate(&v);
    return v;
}

TEST(KeyCurveTest, TwoKeysMakeTheCubicWithTheirEndTangents) {
    CKeyCurve c(1);
    const float a = 2.0f, b = 10.0f;
    c.AddKey(&a, 0.0f);
    EXPECT_EQ(c.AddKey(&b, 2.0f), 2);
    c.Bake();
    EXPECT_FLOAT_EQ(Value(c), 2.0f);
    // Outgoing b - a at the first key, incoming b - a at the second, not
    // scaled by the 2 s duration: h00 a + h01 b + (h10 + h11)(b - a).
    const float u = 0.25f;
    // At 0.5 s of 2 s, u is 0.25, so h01 = 0.15625, h10 = 0.140625 and h11 = -0.046875. The value
    // is 1.6875 + 1.5625 + 0.75 = 4.
    const float h01 = (3 - 2 * u) * u * u, h10 = u * (1 - u) * (1 - u), h11 = -u * u * (1 - u);
    c.Advance(0.5f);
    EXPECT_FLOAT_EQ(Value(c), (1 - h01) * a + h01 * b + (h10 + h11) * (b - a));
    c.Advance(1.5f);
    EXPECT_FLOAT_EQ(Value(c), b);
    c.Advance(100.0f);
    EXPECT_FLOAT_EQ(Value(c), b); // held after the end
}

TEST(KeyCurveTest, EvenKeysGiveCatmullRomTangentsAndUnevenKeysAreWeighted) {
    // Tangents show as the slope at the start of a segment: d/du at u = 0
    // is the outgoing tangent of the key.
    auto slopeAtKey1 = [](float t2) {
        CKeyCurve c(1);
        const float v[] = {0.0f, 1.0f, 5.0f};
        c.AddKey(&v[0], 0.0f);
        c.AddKey(&v[1], 1.0f);
        c.AddKey(&v[2], t2);
        c.Bake();
        c.Advance(1.0f); // the start of segment 1
        const float at = Value(c);
        // The step is a thousandth of the segment's length, so u grows by 0.001 for either spacing
        // and the quotient is the slope in u, not in seconds.
        c.Advance(1e-3f * (t2 - 1.0f));
        return (Value(c) - at) / 1e-3f;
    };
    // Equal spacings weight the difference of the outer keys by a half, which gives 2.5.
    EXPECT_NEAR(slopeAtKey1(2.0f), 0.5f * (5.0f - 0.0f), 0.02f);
    // Spacing 1 then 3: the outgoing weight is 3 / 4 of the difference.
    EXPECT_NEAR(slopeAtKey1(4.0f), 0.75f * 5.0f, 0.03f);
}

TEST(KeyCurveTest, ALargeStepCrossesSegmentsAndCarriesTheRemainder) {
    CKeyCurve c(2);
    const float k[][2] = {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 40}};
    for (int i = 0; i < 5; ++i)
        c.AddKey(k[i], static_cast<float>(i));
    c.Bake();
    c.Advance(2.0f); // exactly onto key 2
    // A time exactly on a key belongs to the segment that starts there, not the one that ends
    // there.
    EXPECT_EQ(c.Segment(), 2);
    float out[2];
    c.Evaluate(out);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    EXPECT_FLOAT_EQ(out[1], 20.0f);
    c.Advance(1.5f); // into segment 3, half way
    EXPECT_EQ(c.Segment(), 3);
    c.Evaluate(out);
    EXPECT_NEAR(out[1], 35.0f, 1.0f);
    c.Advance(10.0f);
    // Five keys make segments 0 to 3; past the end the curve stays in the last one and holds its
    // final key.
    EXPECT_EQ(c.Segment(), 3);
    c.Evaluate(out);
    EXPECT_FLOAT_EQ(out[0], 4.0f);
    EXPECT_FLOAT_EQ(out[1], 40.0f);
}

TEST(KeyCurveTest, ZeroLengthSegmentsAreCrossedWithoutNaN) {
    CKeyCurve c(1);
    const float v[] = {1.0f, 2.0f, 3.0f, 4.0f};
    c.AddKey(&v[0], 0.0f);
    c.AddKey(&v[1], 1.0f);
    c.AddKey(&v[2], 1.0f);
    c.AddKey(&v[3], 1.0f);
    // Three keys share time 1, so segments 1 and 2 have no length and both spacings around the
    // third key are zero; dividing by them would give NaN.
    c.Bake();
    c.Advance(0.5f);
    EXPECT_FALSE(std::isnan(Value(c)));
    c.Advance(0.5f);
    EXPECT_FLOAT_EQ(Value(c), 4.0f);
}

TEST(KeyCurveTest, OneKeyHoldsItAndNoKeyGivesZeros) {
    CKeyCurve one(2);
    const float v[] = {3.0f, -1.0f};
    one.AddKey(v, 5.0f);
    one.Bake();
    // The time reached is 1, before the single key's time of 5, and its value still applies.
    one.Advance(1.0f);
    float out[2] = {9, 9};
    one.Evaluate(out);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);

    CKeyCurve none(2);
    none.Bake();
    none.Advance(1.0f);
    // Refilled so that the zeros checked below must have been written by Evaluate.
    out[0] = out[1] = 9;
    none.Evaluate(out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}

} // namespace
} // namespace brask_test
