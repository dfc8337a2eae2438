// Light selection: the strongest level lights at a point, the default light, the real-time lights,
// and a character's lights fading in and out as the scene hides them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state_manager.h"
#include "engine/scene/box_tree.h"
#include "game/combat/real_time_lights.h"
#include "game/data/level_scene.h"
#include "game/session/game_session.h"
#include "game/session/perso.h"
#include "game/session/ray_queries.h"
#include "game/view/light_selection.h"

namespace Brask {
namespace {

using Zarngen::CLight;
using Zarngen::CVector3;
using Zarngen::MeshRenderer;

// These tests run the two selectors, SelectLightsForPoint and SelectLightsForCharacter, on lamps
// built by hand and read the outcome back from MeshRenderer.lights. A test adds its lamps, builds
// the box tree over them, selects, then compares the listed pointers by identity and order. The
// lamps, the real-time table, the frame time and the blocking hook are globals, so the fixture
// resets them around each test. The spot cone cases at the end need none of this and call
// LightInfluenceAt directly on local lights.
bool blocked = false;
// Ignores both end points, so one assignment to the flag walls off or uncovers every lamp at once.
bool BlockedForTest(const CVector3&, const CVector3&) {
    return blocked;
}

class LightSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An earlier test may have left real-time lights burning.
        ClearLevelLights();
        ClearRealTimeLights();
        blocked = false;
        // The hook replaces the real scene ray test, so no collision level is needed; TearDown
        // puts SegmentHitsScene back.
        LightBlockedTest = &BlockedForTest;
        savedFrameTime = FrameTime;
        character = std::make_unique<Perso>();
    }
    void TearDown() override {
        ClearLevelLights();
        // The renderer's list holds raw pointers into the light vectors just emptied, so it must
        // be emptied too.
        MeshRenderer.ClearLights();
        ClearRealTimeLights();
        LightBlockedTest = &SegmentHitsScene;
        FrameTime = savedFrameTime;
        Zarngen::RenderStateManager.SetMode(false);
    }

    static void ClearRealTimeLights() {
        for (RealTimeLight& l : TabRealTimeLight)
            l.state = 0;
    }
    // These containers run parallel by index and the tree is built over the boxes, so they are
    // emptied together.
    static void ClearLevelLights() {
        LevelLights.clear();
        LevelLights2.clear();
        LevelLightBoxes.clear();
        LevelLightNumbers.clear();
        LevelLightTree.reset();
    }

    // A smooth-range point light of the colour, full strength up to 100 and gone at 1000.
    void AddLamp(const CVector3& at, float r, float g, float b) {
        // The lamp goes into both lists at the same index. Character selection fades the colour of
        // the LevelLights2 copy, while LevelLights keeps the full colour it fades towards.
        for (auto* list : {&LevelLights, &LevelLights2}) {
            CLight& light = list->emplace_back();
            light.flags = Zarngen::LIGHT_POINT | Zarngen::LIGHT_RANGE_LIMITED;
            light.attenuation0 = 100.0f;
            light.attenuation1 = 1000.0f;
            light.diffuse.Set(r, g, b, 1.0f);
            light.frame.SetPosition(*Zarngen::RootTransform, at);
        }
        // The box reaches as far as the lamp does, 1000 each way: a lamp at x = 700 spans -300 to
        // 1700 and covers the origin, one at x = 5000 starts at 4000 and does not.
        LevelLightBoxes.push_back(Zarngen::AxisBox{CVector3{at.x - 1000, at.y - 1000, at.z - 1000},
                                                   CVector3{at.x + 1000, at.y + 1000, at.z + 1000}});
        // The size is read before the push, so a lamp's number equals its index: 0, 1, 2 and so
        // on.
        LevelLightNumbers.push_back(static_cast<int>(LevelLightNumbers.size()));
    }
    // Call it after the last AddLamp, since the tree is made from the boxes present at that
    // moment.
    void BuildTree() { Zarngen::BuildBoxTreeFromBoxes(LevelLightBoxes, LevelLightTree, 4); }

    const std::vector<CLight*>& Lights() const { return MeshRenderer.lights; }

    double savedFrameTime = 0.0;
    std::unique_ptr<Perso> character;
};

// No lamp is added and no tree built, so both selectors must also cope with an empty tree pointer.
TEST_F(LightSelectionTest, NothingInRangeGivesTheDefaultLightAlone) {
    SelectLightsForPoint(CVector3{0, 0, 0}, 40.0f, 2);
    ASSERT_EQ(Lights().size(), 1u);
    EXPECT_EQ(Lights()[0], &DefaultLight);
    EXPECT_EQ(DefaultLight.flags, 1u);
    EXPECT_FLOAT_EQ(DefaultLight.ambient.r, 15.0f / 255.0f);
    EXPECT_EQ(Zarngen::RenderStateManager.lighting, 1u);

    SelectLightsForCharacter(CVector3{0, 0, 0}, 40.0f, 4, *character);
    ASSERT_EQ(Lights().size(), 1u);
    EXPECT_EQ(Lights()[0], &DefaultLight);
}

TEST_F(LightSelectionTest, StrongestFirstUpToTheCount) {
    AddLamp(CVector3{700, 0, 0}, 1, 1, 1);  // weakest
    AddLamp(CVector3{50, 0, 0}, 1, 1, 1);   // full strength
    AddLamp(CVector3{400, 0, 0}, 1, 1, 1);  // between
    AddLamp(CVector3{5000, 0, 0}, 1, 1, 1); // out of the query box
    BuildTree();
    SelectLightsForPoint(CVector3{0, 0, 0}, 40.0f, 2);
    ASSERT_EQ(Lights().size(), 2u);
    EXPECT_EQ(Lights()[0], &LevelLights[1]);
    EXPECT_EQ(Lights()[1], &LevelLights[2]);
    // Lights the tree gives are taken whatever their strength when they are among the first n.
    SelectLightsForPoint(CVector3{0, 0, 0}, 40.0f, 10);
    // At least three, because the tree may also hand over the far lamp, which would then rank
    // behind these.
    EXPECT_GE(Lights().size(), 3u);
    EXPECT_EQ(Lights()[2], &LevelLights[0]);
}

// All three stand 200 away and tie. Which two win is left open; the same lamp must not be taken
// twice.
TEST_F(LightSelectionTest, TwoOfThreeEqualLights) {
    AddLamp(CVector3{200, 0, 0}, 1, 1, 1);
    AddLamp(CVector3{-200, 0, 0}, 1, 1, 1);
    AddLamp(CVector3{0, 0, 200}, 1, 1, 1);
    BuildTree();
    SelectLightsForPoint(CVector3{0, 0, 0}, 40.0f, 2);
    ASSERT_EQ(Lights().size(), 2u);
    EXPECT_NE(Lights()[0], Lights()[1]);
    for (CLight* l : Lights())
        EXPECT_NE(l, &DefaultLight);
}

// Comparisons with NaN are false, so an unguarded search for the maximum could keep such a lamp.
// The broken ones are nearer, at 10 and 20, yet the sound one at 600 must win the single place.
TEST_F(LightSelectionTest, ANaNInfluenceCountsAsNone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AddLamp(CVector3{10, 0, 0}, nan, nan, nan);
    AddLamp(CVector3{600, 0, 0}, 1, 1, 1);
    AddLamp(CVector3{20, 0, 0}, nan, 0, 0);
    BuildTree();
    SelectLightsForPoint(CVector3{0, 0, 0}, 40.0f, 1);
    ASSERT_EQ(Lights().size(), 1u);
    EXPECT_EQ(Lights()[0], &LevelLights[1]);
}

TEST_F(LightSelectionTest, RealTimeLightsFollowInTableOrder) {
    AddLamp(CVector3{50, 0, 0}, 1, 1, 1);
    BuildTree();
    // Slot 7 is lit before slot 2 to show that table order decides, not the order of lighting. The
    // two come on top of the count: 2 are asked for and 3 listed.
    TabRealTimeLight[7].state = 1;
    TabRealTimeLight[2].state = 2;
    SelectLightsForPoint(CVector3{0, 0, 0}, 40.0f, 2);
    ASSERT_EQ(Lights().size(), 3u);
    EXPECT_EQ(Lights()[0], &LevelLights[0]);
    EXPECT_EQ(Lights()[1], &TabRealTimeLight[2].light);
    EXPECT_EQ(Lights()[2], &TabRealTimeLight[7].light);
}

TEST_F(LightSelectionTest, SevenHundredLightsInRange) {
    for (int i = 0; i < 700; ++i)
        AddLamp(CVector3{static_cast<float>(i % 50), 0, static_cast<float>(i / 50)}, 1, 1, 1);
    BuildTree();
    SelectLightsForPoint(CVector3{0, 0, 0}, 40.0f, 700);
    EXPECT_EQ(Lights().size(), 700u);
    // Characters are lit at a point 100 above the feet and up is negative y, so feet at y = 100
    // measure from the origin again.
    SelectLightsForCharacter(CVector3{0, 100, 0}, 40.0f, 700, *character);
    EXPECT_EQ(Lights().size(), 700u);
    EXPECT_EQ(character->LightMemory.size(), 700u);
}

TEST_F(LightSelectionTest, ACharactersLampFadesInThenOutBehindAWall) {
    // The lamp shines on the point 100 above the character.
    AddLamp(CVector3{0, -100, 50}, 0.8f, 0.4f, 0.2f);
    BuildTree();
    FrameTime = 0.05; // k = 0.2
    const CVector3 feet{0, 0, 0};

    SelectLightsForCharacter(feet, 40.0f, 4, *character);
    ASSERT_EQ(Lights().size(), 1u);
    EXPECT_EQ(Lights()[0], &LevelLights2[0]);
    // A newly seen lamp starts at one hundredth of its colour: 0.8 * 0.01 = 0.008, alpha included.
    EXPECT_FLOAT_EQ(LevelLights2[0].diffuse.r, 0.008f);
    EXPECT_FLOAT_EQ(LevelLights2[0].diffuse.a, 0.01f);
    // The level light itself keeps its colour.
    EXPECT_FLOAT_EQ(LevelLights[0].diffuse.r, 0.8f);

    SelectLightsForCharacter(feet, 40.0f, 4, *character);
    // Each visible frame closes the share k of the remaining gap: 0.008 + 0.792 * 0.2 = 0.1664.
    float r = 0.008f + (0.8f - 0.008f) * 0.2f;
    EXPECT_NEAR(LevelLights2[0].diffuse.r, r, 1e-6f);

    blocked = true;
    int frames = 0;
    while (!character->LightMemory.empty() && frames < 200) {
        const float before = LevelLights2[0].diffuse.r;
        SelectLightsForCharacter(feet, 40.0f, 4, *character);
        ++frames;
        // The frame that forgets the lamp sets its colour to zero outright, so the 0.8 ratio below
        // would not hold for it.
        if (character->LightMemory.empty()) break;
        ASSERT_EQ(Lights().size(), 1u);
        EXPECT_NEAR(LevelLights2[0].diffuse.r, before * 0.8f, 1e-6f);
    }
    ASSERT_TRUE(character->LightMemory.empty());
    EXPECT_GT(frames, 5);
    // Gone: the character is lit by the default light again.
    ASSERT_EQ(Lights().size(), 1u);
    EXPECT_EQ(Lights()[0], &DefaultLight);
    EXPECT_EQ(LevelLights2[0].diffuse.r, 0.0f);
}

TEST_F(LightSelectionTest, AFullShareWhenFourFrameTimesReachOne) {
    AddLamp(CVector3{0, -100, 50}, 0.5f, 0.5f, 0.5f);
    BuildTree();
    FrameTime = 0.5; // k = 2, clamped to 1
    // The first call starts the lamp at 0.005 and the second covers the whole gap. Unclamped, k =
    // 2 would overshoot to 0.995.
    SelectLightsForCharacter(CVector3{0, 0, 0}, 40.0f, 4, *character);
    SelectLightsForCharacter(CVector3{0, 0, 0}, 40.0f, 4, *character);
    EXPECT_FLOAT_EQ(LevelLights2[0].diffuse.r, 0.5f);
    blocked = true;
    SelectLightsForCharacter(CVector3{0, 0, 0}, 40.0f, 4, *character);
    EXPECT_TRUE(character->LightMemory.empty());
}

TEST(LightInfluence, ConesOfSpotLights) {
    CLight spot;
    spot.flags = Zarngen::LIGHT_SPOT;
    spot.diffuse.Set(1, 1, 1, 1);
    // Cosine 0.5 is a half angle of 60 degrees. The point (10, 0, 1) has cosine 1 / sqrt(101),
    // about 0.1, and falls outside.
    spot.spotCosine = 0.5f;
    spot.spotExponent = 2.0f;
    // Along the axis: full; at 45 degrees: cos^2; outside the cone: none.
    EXPECT_NEAR(LightInfluenceAt(spot, CVector3{0, 0, 10}), 1.0f, 1e-5f);
    EXPECT_NEAR(LightInfluenceAt(spot, CVector3{10, 0, 10}), 0.5f, 1e-5f);
    EXPECT_EQ(LightInfluenceAt(spot, CVector3{10, 0, 1}), 0.0f);

    CLight twoCone;
    twoCone.flags = Zarngen::LIGHT_SPOT | Zarngen::LIGHT_RANGE_LIMITED;
    twoCone.diffuse.Set(1, 1, 1, 1);
    twoCone.attenuation1 = 1000.0f; // linear range
    twoCone.spotCosine = 0.5f;      // outer
    twoCone.attenuation2 = 0.9f;    // inner
    EXPECT_NEAR(LightInfluenceAt(twoCone, CVector3{0, 0, 500}), 0.5f, 1e-5f);
    const float c = 0.70710678f; // 45 degrees: between the cones
    // Range and cone shares multiply: the distance 141.4 gives 0.859, the cone (0.707 - 0.5) / 0.4
    // gives 0.518, together about 0.445.
    EXPECT_NEAR(LightInfluenceAt(twoCone, CVector3{0, 100, 100}),
                (1.0f - std::sqrt(20000.0f) / 1000.0f) * (c - 0.5f) / 0.4f, 1e-4f);
    EXPECT_EQ(LightInfluenceAt(twoCone, CVector3{0, 100, 10}), 0.0f);

    CLight ambient;
    ambient.flags = Zarngen::LIGHT_AMBIENT;
    ambient.diffuse.Set(1, 1, 1, 1);
    EXPECT_EQ(LightInfluenceAt(ambient, CVector3{0, 0, 10}), 0.0f);
}

} // namespace
} // namespace Brask
