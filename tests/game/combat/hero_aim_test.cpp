/*
 * Checks how look input turns into the aim of a hero's head, torso, arms and heading. The tests
 * write the globals and character fields that an update reads, run it and compare the results.
 * HeroAim holds the targets, while the character's HeadPitch and HeadYaw hold the applied values.
 * UpdateHeroWeaponAim is run for the hero in slot 0, and UpdateHeroHeadAim for the one in slot 1
 * with CurrentHeroForm at 1. HeroAim carries over between calls, so a test sets it again where it
 * needs a known start.
 */
#include <cmath>

#include "tests/game/combat/weapons_fixture.h"

namespace {

using namespace Brask;
using brask_test::AimTest;

// One row of the aim table. The targets stand in the order head pitch, head yaw, torso pitch,
// torso yaw.
struct AimCase {
    const char* what;
    int weapon, group, state, running;
    HeroAimTargets start;
    float dY, dP;
    HeroAimTargets targets;
    float headingChange;
};

// A rifle in an even group splits the pitch. Downward the torso takes half: -0.2 gives -0.2 and
// -0.1, with stops at -0.9 and -0.45. Upward it takes four times the head: from 0.02, a look of
// 0.08 adds a quarter of itself, giving 0.04 and 0.16, with stops at 0.1 and 0.4. In an odd group
// the torso bends alone.
TEST_F(AimTest, RuzeTargetsFollowTheLookWithinTheLimitsOfWeaponAndGroup) {
    // At a yaw stop the body turns by the whole look, not just the part beyond the stop: a torso
    // yaw of 0.9 + 0.25 is cut to 1.0 and the heading moves by -0.25. Without a weapon in an even
    // group, the torso yaw is half the head yaw, so 0.65 at the stop of 1.3.
    const AimCase cases[] = {
        {"rifle looks up to its stop", 2, 0, A_STAT, 0, {0.05f, 0, 0, 0}, 0, 1.0f, {0.1f, 0, 0.4f, 0}, 0},
        {"rifle looks down to its stop", 2, 0, A_STAT, 0, {}, 0, -2.0f, {-0.9f, 0, -0.45f, 0}, 0},
        {"rifle looks a little down", 2, 0, A_STAT, 0, {}, 0, -0.2f, {-0.2f, 0, -0.1f, 0}, 0},
        {"rifle looks a little up", 2, 0, A_STAT, 0, {0.02f, 0, 0, 0}, 0, 0.08f, {0.04f, 0, 0.16f, 0}, 0},
        {"rifle, odd group bends the torso",
         4,
         1,
         A_STAT,
         0,
         {0.3f, 0, 0.3f, 0},
         0,
         0.5f,
         {0, 0, 0.4f, 0},
         0},
        {"pistol, even group bends the head",
         0,
         2,
         A_STAT,
         0,
         {0, 0.4f, 0.2f, 0},
         0,
         -2.0f,
         {-1.25f, 0, 0, 0},
         0},
        {"pistol, odd group", 1, 3, A_STAT, 0, {0.2f, 0, 0.4f, 0}, 0, 0.3f, {0, 0, 0.5f, 0}, 0},
        {"torso yaw stops at 1 and turns the body",
         0,
         0,
         A_STAT,
         0,
         {0, 0, 0, 0.9f},
         0.25f,
         0,
         {0, 0, 0, 1.0f},
         -0.25f},
        {"torso yaw stops at -1", 2, 0, A_STAT, 0, {0, 0, 0, -0.9f}, -0.25f, 0, {0, 0, 0, -1.0f}, 0.25f},
        {"no weapon: head yaw stops at 1.3",
         -1,
         0,
         A_STAT,
         0,
         {0, 1.2f, 0, 0.6f},
         0.3f,
         0,
         {0, 1.3f, 0, 0.65f},
         -0.3f},
        {"no weapon: inside the limit the body stays", -1, 0, A_STAT, 0, {}, 0.3f, 0, {0, 0.3f, 0, 0.15f}, 0},
        {"no weapon, odd group: head pitch -0.25..0.5",
         -1,
         1,
         A_STAT,
         0,
         {0, 0.5f, 0.3f, 0.4f},
         0.1f,
         -1.0f,
         {-0.25f, 0.6f, 0, 0},
         0},
        {"running recentres and turns with the mouse",
         -1,
         0,
         A_STAT,
         1,
         {0, 0.8f, 0, 0.4f},
         0.2f,
         0,
         {0, 0, 0, 0},
         -0.2f},
        {"running with a rifle recentres", 2, 0, A_STAT, 1, {0, 0, 0, 0.5f}, 0.2f, 0, {0, 0, 0, 0}, -0.2f},
        {"another slot changes nothing",
         18,
         0,
         A_STAT,
         0,
         {0.1f, 0.2f, 0.3f, 0.4f},
         0.5f,
         0.5f,
         {0.1f, 0.2f, 0.3f, 0.4f},
         0},
    };
    for (const AimCase& c : cases) {
        Perso& p = TabPerso[0];
        p.DrawnWeapon = c.weapon;
        p.AnimGroup = c.group;
        p.Anim = c.state;
        p.Heading = 0.0f;
        Running = c.running;
        HeroAim = c.start;
        LookDeltaYaw = c.dY;
        LookDeltaPitch = c.dP;
        UpdateHeroWeaponAim();
        EXPECT_NEAR(HeroAim.headPitch, c.targets.headPitch, 1e-6f) << c.what;
        EXPECT_NEAR(HeroAim.headYaw, c.targets.headYaw, 1e-6f) << c.what;
        EXPECT_NEAR(HeroAim.torsoPitch, c.targets.torsoPitch, 1e-6f) << c.what;
        EXPECT_NEAR(HeroAim.torsoYaw, c.targets.torsoYaw, 1e-6f) << c.what;
        EXPECT_NEAR(p.Heading, c.headingChange, 1e-6f) << c.what;
    }
}

TEST_F(AimTest, AppliedValuesEaseAtSixteenTimesTheFrameTimeAndSnapWhileRunningWithAWeapon) {
    Perso& p = TabPerso[0];
    p.AnimGroup = 0;
    p.Anim = A_STAT;
    const struct {
        int weapon, running;
        float expected; // applied head pitch after one update from 0 toward -0.4
    } cases[] = {{2, 0, -0.1f}, {2, 1, -0.4f}, {-1, 1, -0.1f}};
    // A step of 0.25 takes the head from 0 to -0.1 on its way to -0.4. Running with a weapon goes
    // the whole way at once; running without one still eases.
    for (const auto& c : cases) {
        p.DrawnWeapon = c.weapon;
        Running = c.running;
        HeroAim = {};
        p.HeadPitch = 0.0f;
        LookDeltaPitch = -0.4f;
        UpdateHeroWeaponAim(); // k = 16 / 64
        EXPECT_NEAR(p.HeadPitch, c.expected, 1e-6f) << c.weapon << " " << c.running;
    }
}

TEST_F(AimTest, AttackFramesFiveToEighteenLevelTheHeadOfTheLongWeaponsWhileTheTargetStays) {
    Perso& p = TabPerso[0];
    p.AnimGroup = 0;
    p.Anim = A_SHOOT;
    const struct {
        int weapon;
        float time;
        float expected;
    } cases[] = {{2, 10.0f, -0.375f}, {3, 5.0f, -0.375f}, {7, 18.0f, -0.375f}, {10, 12.0f, -0.375f},
                 {2, 4.0f, -0.5f},    {2, 19.0f, -0.5f},  {4, 10.0f, -0.5f},   {0, 10.0f, -0.5f}};
    // Within the frames the head eases toward level: a quarter of the way from -0.5 to 0 gives
    // -0.375. Frames 5 and 18 count, 4 and 19 don't. The target keeps -0.5, so the aim isn't lost
    // when the frames are over.
    for (const auto& c : cases) {
        p.DrawnWeapon = c.weapon;
        p.AnimTime = c.time;
        HeroAim = {-0.5f, 0, -0.25f, 0};
        p.HeadPitch = -0.5f;
        UpdateHeroWeaponAim();
        EXPECT_NEAR(p.HeadPitch, c.expected, 1e-6f) << c.weapon << " at " << c.time;
        EXPECT_FLOAT_EQ(HeroAim.headPitch, -0.5f);
    }
}

TEST_F(AimTest, TheArmsBendByTheHeadPitchWithTheFactorsOfTheWeaponAndSign) {
    Perso& p = TabPerso[0];
    p.AnimGroup = 0;
    p.Anim = A_SHOOT;
    p.AnimTime = 2.0f;
    Running = 1; // snap, so that the applied pitch is the target
    const struct {
        int weapon;
        float dP, pitch, leftFactor;
    } cases[] = {
        {0, -0.3f, -0.3f, 1.2f}, {1, 0.2f, 0.2f, 1.37f}, {2, -0.3f, -0.3f, 1.55f}, {5, 0.08f, 0.08f, 1.9f}};
    const Zarngen::CVector3 x{1, 0, 0};
    for (const auto& c : cases) {
        // Back to no rotation, so that a bend from the case before can't show up in this one.
        for (Zarngen::BonePart& bone : p.Root.parts)
            bone.SetRotation(*bone.parent, Zarngen::CQuaternion{});
        p.DrawnWeapon = c.weapon;
        HeroAim = {};
        LookDeltaPitch = c.dP;
        UpdateHeroWeaponAim();
        ASSERT_NEAR(p.HeadPitch, c.pitch, 1e-6f);
        Zarngen::CQuaternion left, right;
        // Both arms turn about x, the right by the applied pitch and the left by more: for weapon
        // 0, -0.3 * 1.2 = -0.36.
        left.FromAxisAngle(x, c.pitch * c.leftFactor);
        right.FromAxisAngle(x, c.pitch);
        brask_test::ExpectSameRotation(RotationOf(0, *HeroRecords[0].LeftArm), left);
        brask_test::ExpectSameRotation(RotationOf(0, *p.RightArm), right);
    }
}

TEST_F(AimTest, WithoutEveryBoneTheAimDoesNothing) {
    // One missing bone is enough to end the update before the targets change, so the look of 0.3
    // leaves no trace in HeroAim.
    TabPerso[0].RightArm = nullptr;
    LookDeltaPitch = 0.3f;
    UpdateHeroWeaponAim();
    EXPECT_EQ(HeroAim.headPitch, 0.0f);
}

TEST_F(AimTest, VyraRecentresHerHeadInOddGroupsWhileHerBodyFollows) {
    CurrentHeroForm = 1;
    FrameTime = 0.1;
    Perso& v = TabPerso[1];
    v.AnimGroup = 1;
    v.Anim = A_STAT;
    // In this 0.1 s frame the head yaw falls by 0.4 / 3 to about 0.367, the torso follows at half
    // of that, and the heading turns by 0.2.
    HeroAim = {0, 0.5f, 0, 0.25f};
    UpdateHeroHeadAim();
    EXPECT_NEAR(HeroAim.headYaw, 0.5f - 0.4f / 3.0f, 1e-6f);
    EXPECT_NEAR(HeroAim.torsoYaw, HeroAim.headYaw * 0.5f, 1e-6f);
    EXPECT_NEAR(v.Heading, -0.2f, 1e-6f);
    // Never past 0; a negative yaw comes back the other way.
    HeroAim = {0, -0.05f, 0, 0};
    v.Heading = 0.0f;
    // The step of 0.4 / 3 is larger than the 0.05 left, so the yaw stops at 0, yet the heading
    // still turns by the full 0.2.
    UpdateHeroHeadAim();
    EXPECT_EQ(HeroAim.headYaw, 0.0f);
    EXPECT_NEAR(v.Heading, 0.2f, 1e-6f);
    // Moving the mouse, or an even group, keeps the yaw.
    HeroAim = {0, 0.5f, 0, 0.25f};
    LookDeltaYaw = 0.1f;
    UpdateHeroHeadAim();
    EXPECT_NEAR(HeroAim.headYaw, 0.6f, 1e-6f);
    LookDeltaYaw = 0.0f;
    v.AnimGroup = 2;
    UpdateHeroHeadAim();
    EXPECT_NEAR(HeroAim.headYaw, 0.6f, 1e-6f);
}

TEST_F(AimTest, RuzeKeepsHisHeadYawInAnOddGroupWithoutAWeapon) {
    Perso& p = TabPerso[0];
    p.AnimGroup = 1;
    HeroAim = {0, 0.5f, 0, 0};
    // Unlike UpdateHeroHeadAim, this update doesn't recentre the yaw in an odd group when there is
    // no look input.
    UpdateHeroWeaponAim();
    EXPECT_FLOAT_EQ(HeroAim.headYaw, 0.5f);
}

TEST_F(AimTest, VyraWithASpellDrawnTurnsHerTorsoAndHerAttackStatesLimitThePitch) {
    CurrentHeroForm = 1;
    Perso& v = TabPerso[1];
    v.DrawnWeapon = 21;
    v.AnimGroup = 2;
    v.Anim = A_STAT;
    HeroAim = {0, 0.4f, 0, 0.95f};
    LookDeltaYaw = 0.1f;
    // With a spell drawn the torso takes the yaw: 0.95 + 0.1 is cut to 1.0, the head yaw goes to 0
    // and the body turns by the whole 0.1.
    UpdateHeroHeadAim();
    EXPECT_EQ(HeroAim.headYaw, 0.0f);
    EXPECT_FLOAT_EQ(HeroAim.torsoYaw, 1.0f);
    EXPECT_NEAR(v.Heading, -0.1f, 1e-6f);
    // In an attack the stored pitch takes the delta once more within -0.5..0.5.
    LookDeltaYaw = 0.0f;
    LookDeltaPitch = -0.3f;
    const struct {
        int state;
        float expected;
    } cases[] = {{A_SHOOT, -0.5f}, {45, -0.25f}, {72, 0.0f}, {A_STAT, -0.3f}};
    // A_STAT takes the look once, -0.3. A_SHOOT takes it twice, and -0.6 is cut to -0.5. States 45
    // and 72 end higher, at -0.25 and 0.
    for (const auto& c : cases) {
        v.Anim = c.state;
        HeroAim = {};
        UpdateHeroHeadAim();
        EXPECT_NEAR(HeroAim.headPitch, c.expected, 1e-6f) << c.state;
    }
}

TEST_F(AimTest, DampingHalvesOrClearsTheLookAndKeepsTheDirection) {
    Perso& p = TabPerso[0];
    HeroAim = {0.2f, 0.4f, 0.1f, 0.2f};
    p.HeadPitch = 0.2f;
    p.HeadYaw = 0.4f;
    HeroRecords[0].LookOffsetYaw = 0.2f;
    // What the yaws lose goes into the heading: 0.2 from the head and 0.1 from the look offset
    // make -0.3. The second call clears the remaining 0.2 and 0.1, which brings the heading to
    // -0.6.
    DampHeroLookSpeeds(0);
    EXPECT_FLOAT_EQ(HeroAim.headYaw, 0.2f);
    EXPECT_FLOAT_EQ(HeroAim.torsoYaw, 0.1f);
    EXPECT_FLOAT_EQ(HeroAim.headPitch, 0.1f);
    EXPECT_FLOAT_EQ(p.HeadYaw, 0.2f);
    EXPECT_FLOAT_EQ(HeroRecords[0].LookOffsetYaw, 0.1f);
    EXPECT_NEAR(p.Heading, -0.3f, 1e-6f);
    DampHeroLookSpeeds(1);
    EXPECT_EQ(HeroAim.headYaw, 0.0f);
    EXPECT_EQ(HeroAim.headPitch, 0.0f);
    EXPECT_EQ(p.HeadPitch, 0.0f);
    EXPECT_NEAR(p.Heading, -0.6f, 1e-6f);
    // Nothing without a yaw.
    HeroAim = {0.3f, 0, 0.3f, 0};
    // With a head yaw of 0 the call changes nothing, so the pitch isn't halved either.
    DampHeroLookSpeeds(0);
    EXPECT_FLOAT_EQ(HeroAim.headPitch, 0.3f);
}

} // namespace
