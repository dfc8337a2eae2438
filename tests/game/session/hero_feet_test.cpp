// The hero's feet: ground point, probes, the bend search and its smoothing.
#include <gtest/gtest.h>

#include <cmath>

#include "game/session/hero_record.h"
#include "level_geometry_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;

// Checks how the hero's feet settle on level geometry: which probes count, how far a leg bends and
// how the bend is smoothed and applied. The fixture builds two legs with a row of probes under
// each foot and adds a floor. A test adds its own meshes first, then calls BuildIndex and then
// ContactAllFaces, since the feet look only at the contact faces. Results come back through
// LeftLegBend and RightLegBend or through the target of ProbeHeroFoot.
constexpr float kEpsilon = 1e-4f;

class HeroFeetTest : public LevelGeometryTest {
  protected:
    void SetUp() override {
        LevelGeometryTest::SetUp();
        ClearHeroRecord(0);
        ClearHeroRecord(1);
        Perso& p = MakeCharacter(0, {A_STAT});
        for (int side = 0; side < 2; ++side) {
            // The bone offsets down a leg add up to -90 + 40 + 10 + 35 + 5 = 0, so the probes rest
            // at y = 0, level with the foot of the step.
            const float x = side == 0 ? -10.0f : 10.0f;
            Zarngen::BonePart* thigh =
                &AddBone(p, side ? "Cuisse D - 3" : "Cuisse G - 9", &p.Root.parts.front(), {x, -90, 0});
            Zarngen::BonePart* knee = &AddBone(p, side ? "Genou D - 4" : "genou G - 10", thigh, {0, 40, 0});
            Zarngen::BonePart* shin = &AddBone(p, side ? "Jambe D - 5" : "jambe G - 11", knee, {0, 10, 0});
            Zarngen::BonePart* foot = &AddBone(p, side ? "Pied D - 6" : "pied G - 12", shin, {0, 35, 0});
            HeroRecord& r = HeroRecords[0];
            Zarngen::ModelPart** leg = side ? r.RightLeg : r.LeftLeg;
            leg[0] = thigh;
            leg[1] = knee;
            leg[2] = shin;
            leg[3] = foot;
            (side ? r.RightFoot : r.LeftFoot) = foot;
            // The probes sit 5 apart from z = -10, so probe 3 is at 5 and probe 4 at 10. The step
            // meshes are cut to these positions: one from z = 8 catches only probe 4, one from z =
            // 3 catches both.
            for (int i = 0; i < HERO_FOOT_PROBES; ++i) {
                const std::string name = std::string(side ? "Right" : "Left") + " Foot " + std::to_string(i);
                (side ? r.RightFootProbes : r.LeftFootProbes)[i] =
                    &AddBone(p, name, foot, {0, 5, -10.0f + 5.0f * static_cast<float>(i)});
            }
        }
        // The second record shares the pointers to slot 0's bones, so both forms probe the same
        // feet.
        HeroRecords[1] = HeroRecords[0];
        // The floor is added but not indexed yet, which leaves each test free to add more meshes.
        AddFloor();
    }
    void TearDown() override {
        // The records hold plain pointers to the characters' bones, so they are emptied before the
        // base fixture goes down.
        ClearHeroRecord(0);
        ClearHeroRecord(1);
        LevelGeometryTest::TearDown();
    }
    // A step 12 high under the left foot's probe 4 only.
    void AddStep() { AddMesh(BoxMesh("AA_STEP", {-30, -12, 8}, {-2, 0, 30})); }
    static HeroRecord& Record() { return HeroRecords[0]; }
};

TEST_F(HeroFeetTest, FlatGroundGivesNoBendAtOnce) {
    BuildIndex();
    ContactAllFaces();
    // Both bends start above zero, so reading exactly 0 after one call shows that flat ground
    // skips the smoothing.
    LeftLegBend = 0.4f;
    RightLegBend = 0.2f;
    PlaceHeroFeet();
    EXPECT_EQ(LeftLegBend, 0.0f);
    EXPECT_EQ(RightLegBend, 0.0f);
}

TEST_F(HeroFeetTest, ProbeInsideAStepRaisesTheTargetByItsDepth) {
    AddStep();
    BuildIndex();
    ContactAllFaces();
    CVector3 target;
    ASSERT_EQ(ProbeHeroFoot(0, target), 1);
    // The target is probe 1's position lifted by the depth found at probe 4. The step top is at y
    // = -12 and the probe at 0, so the lift is 12.
    const CVector3 a1 = WorldOf(*Record().LeftFootProbes[1]);
    EXPECT_NEAR(target.x, a1.x, kEpsilon);
    EXPECT_NEAR(target.y, a1.y - 12.0f, kEpsilon);
    EXPECT_NEAR(target.z, a1.z, kEpsilon);
    // The step ends at x = -2 and the right foot stands at x = 10.
    EXPECT_EQ(ProbeHeroFoot(1, target), 0);
}

TEST_F(HeroFeetTest, BendSearchGoesByWholeStepsBelowAQuarterTurnAndLeavesThePose) {
    AddStep();
    BuildIndex();
    ContactAllFaces();
    const CVector3 before = WorldOf(*Record().LeftFootProbes[1]);
    // The smoothing closes 20 * FrameTime of the gap, so 0.05 s closes all of it and LeftLegBend
    // holds the raw result of the search.
    FrameTime = 0.05;
    PlaceHeroFeet();
    const float searched = LeftLegBend;
    EXPECT_GT(searched, 0.0f);
    EXPECT_LE(searched, LEG_BEND_MAX);
    const float steps = searched / LEG_BEND_STEP;
    // The search tries whole multiples of LEG_BEND_STEP, so the quotient must be an integer up to
    // rounding.
    EXPECT_NEAR(steps, std::round(steps), 1e-3f);
    EXPECT_EQ(RightLegBend, 0.0f);
    // The search has to put the bones back after trying its bends; a pose left bent would move
    // this probe.
    const CVector3 after = WorldOf(*Record().LeftFootProbes[1]);
    EXPECT_NEAR(Dist(before, after), 0.0f, kEpsilon);

    // At 1/24 s the bend moves 20/24 of the way from 0.
    LeftLegBend = 0.0f;
    FrameTime = 1.0 / 24.0;
    PlaceHeroFeet();
    EXPECT_NEAR(LeftLegBend, searched * 20.0f / 24.0f, kEpsilon);
    // The next frame closes 20/24 of the gap that is left.
    PlaceHeroFeet();
    // Each frame leaves 4/24 of the gap, so two frames leave 1/36 and the bend is at about 0.972
    // of its goal.
    EXPECT_NEAR(LeftLegBend, searched * (1.0f - (4.0f / 24.0f) * (4.0f / 24.0f)), kEpsilon);
}

TEST_F(HeroFeetTest, SecondFormReadsTheFourthProbeTwice) {
    AddMesh(BoxMesh("AA_STEP", {-30, -12, 3}, {-2, 0, 30})); // under probes 3 and 4
    BuildIndex();
    ContactAllFaces();
    HeroRecords[0].LeftFootProbes[4] = nullptr;
    HeroRecords[1].LeftFootProbes[4] = nullptr;
    CVector3 target;
    CurrentHeroForm = 0;
    // Probe 3 stands in the step, yet the first form gets nothing: it needs probe 4, and a missing
    // probe drops the whole foot.
    EXPECT_EQ(ProbeHeroFoot(0, target), 0);
    CurrentHeroForm = 1;
    // Slot 1 needs its own root bone for the probes' reference.
    MakeCharacter(1, {A_STAT});
    // The second form reads probe 3 in place of probe 4, so the null entry does not matter and the
    // step is found.
    EXPECT_EQ(ProbeHeroFoot(0, target), 1);
}

TEST_F(HeroFeetTest, GroundPointAveragesTheFloorAheadAndBehind) {
    BuildIndex();
    ContactAllFaces();
    const CVector3 h{0, -6, 0};
    const CVector3 p = HeroFootGroundPoint(h, CQuaternion{});
    EXPECT_NEAR(p.y, -2.0f, kEpsilon);
    // The offsets ahead and behind cancel out, so the point stays under its start in z.
    EXPECT_NEAR(p.z, 0.0f, kEpsilon);
    // Both rays missing: H itself.
    ContactFaceList.clear();
    // The floor is still in the index, but the rays test only the contact list, so both miss.
    const CVector3 q = HeroFootGroundPoint({3, -6, 4}, CQuaternion{});
    EXPECT_NEAR(q.x, 3.0f, kEpsilon);
    EXPECT_NEAR(q.y, -6.0f, kEpsilon);
    EXPECT_NEAR(q.z, 4.0f, kEpsilon);
}

TEST_F(HeroFeetTest, LegBendsTurnTheChainsAndAMissingNodeLeavesTheLegOut) {
    BuildIndex();
    Zarngen::CQuaternion thigh0, rightThigh0;
    Record().LeftLeg[0]->GetRotation(thigh0, *Record().LeftLeg[0]->parent);
    Record().RightLeg[0]->GetRotation(rightThigh0, *Record().RightLeg[0]->parent);
    // One missing node is enough to leave the whole right leg alone, though its thigh is still
    // there to turn.
    Record().RightLeg[2] = nullptr;
    LeftLegBend = 0.25f;
    RightLegBend = 0.25f;
    ApplyHeroLegBends();
    Zarngen::CQuaternion thigh, knee, rightThigh;
    Record().LeftLeg[0]->GetRotation(thigh, *Record().LeftLeg[0]->parent);
    Record().LeftLeg[1]->GetRotation(knee, *Record().LeftLeg[1]->parent);
    Record().RightLeg[0]->GetRotation(rightThigh, *Record().RightLeg[0]->parent);
    // The x of a rotation about the x axis is the sine of half the angle. A bend of 0.25 turns the
    // thigh by -0.25 and the knee by +0.25, giving -0.1247 and 0.1247.
    EXPECT_NEAR(thigh.x, std::sin(-0.125f), kEpsilon);
    EXPECT_NEAR(knee.x, std::sin(0.125f), kEpsilon);
    EXPECT_NEAR(rightThigh.x, rightThigh0.x, kEpsilon);
    // The thigh started unturned, so the value above comes from the bend alone.
    EXPECT_NEAR(thigh0.x, 0.0f, kEpsilon);
}

} // namespace
} // namespace brask_test
