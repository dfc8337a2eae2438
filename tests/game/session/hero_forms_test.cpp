// The switch between the hero forms, the per-frame copy, the magic, the
// wings, flight and seduction.
#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/effects.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/game_tables.h"
#include "game/session/hero_forms.h"
#include "game/session/wings.h"
#include "game/view/cameras.h"
#include "tests/game/session/hero_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

// Tests the two hero forms as a pair: the timed switch between them, the per-frame copy of shared
// state, and the magic that pays for flight, seduction and the drone. WingTest extends the fixture
// for wing growth and flight. Time enters only through FrameTime, which a test sets before calling
// an update function directly, so no control frame or clock is involved. SwitchHeroForm only
// starts a switch; UpdateHeroFormSwitch has to run until FormSwitchRunning drops before control
// returns.
class HeroFormTest : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        MakeHeroes();
    }
    // Frames of the switch until it ends.
    static void FinishSwitch() {
        // Four frames of 0.5 s make 2 s, more than a switch takes. The cap on the loop keeps a
        // switch that never ends from hanging the test. FrameTime stays at 0.5 afterwards.
        FrameTime = 0.5;
        for (int i = 0; i < 4 && FormSwitchRunning; ++i)
            UpdateHeroFormSwitch();
    }
};

TEST_F(HeroFormTest, ASwitchIsRefusedWithAWeaponDrawnOrInTheAir) {
    struct Case {
        const char* what;
        int drawn;
        std::uint32_t flags;
        int anim;
    };
    // Each case has exactly one obstacle; a drawn weapon of -1 means empty hands. The last two
    // show that the draw and holster animations block a switch even while DrawnWeapon is -1.
    for (const Case& c : {Case{"weapon drawn", 2, 0, A_STAT}, Case{"falling", -1, F_FALLING, A_STAT},
                          Case{"jumping", -1, F_JUMPING, A_STAT}, Case{"flying", -1, F_FLYING, A_STAT},
                          Case{"drawing", -1, 0, A_DEGAINE}, Case{"holstering", -1, 0, A_RENGAINE}}) {
        SCOPED_TRACE(c.what);
        Perso& ruze = TabPerso[0];
        ruze.DrawnWeapon = c.drawn;
        ruze.Flags = F_VISIBLE | c.flags;
        ruze.Anim = c.anim;
        SwitchHeroForm(0);
        EXPECT_EQ(CurrentHeroForm, 0);
        EXPECT_EQ(FormSwitchRunning, 0);
        // A refusal must leave control on, since no later update would give it back.
        EXPECT_EQ(HeroControlEnabled, 1);
    }
}

TEST_F(HeroFormTest, ASwitchRunsForItsTimeThenHandsOver) {
    Perso& ruze = TabPerso[0];
    Perso& vyra = TabPerso[1];
    // Look angles that are not zero, so the checks below can show that the switch resets them.
    ruze.HeadYaw = 0.3f;
    HeroRecords[1].LookOffsetPitch = 0.2f;
    SwitchHeroForm(0);
    EXPECT_EQ(CurrentHeroForm, 1);
    // With argument 0 the switch also records the new form in the game table; with 1 the entry
    // stays as it was.
    EXPECT_EQ(GameTable[GAME_TABLE_HERO_FORM], 1);
    EXPECT_EQ(HeroControlEnabled, 0);
    EXPECT_EQ(FormSwitchRunning, 1);
    EXPECT_EQ(ruze.HeadYaw, 0.0f);
    EXPECT_EQ(HeroRecords[1].LookOffsetPitch, 0.0f);
    // For the length of the switch both forms are in the scene, so both must be valid, untouchable
    // and free of collision while they play animation 80.
    for (const Perso* p : {&ruze, &vyra}) {
        EXPECT_TRUE(p->Flags & F_NOCOL);
        EXPECT_TRUE(p->Flags & F_GOD);
        EXPECT_FALSE(p->Flags & F_UNVALID);
        EXPECT_EQ(p->Anim, 80);
    }
    // The view starts wide at 76 and closes in on 67. The switch back to the first form starts at
    // 67 instead.
    EXPECT_EQ(TabCamera[CAMERA_KEEPSIGHT].fieldOfView, 76.0f);
    EXPECT_EQ(TabCamera[CAMERA_KEEPSIGHT].targetFieldOfView, 67.0f);
    EXPECT_EQ(TabCamera[CAMERA_FOLLOW].followed, 1);
    EXPECT_FLOAT_EQ(WingSize, WINGS_SMALL);

    FrameTime = 1.0;
    UpdateHeroFormSwitch();
    EXPECT_EQ(FormSwitchRunning, 1);
    // The switch still runs after 1.0 s and is over by 1.8 s, so its length lies between the two.
    FrameTime = 0.8;
    UpdateHeroFormSwitch();
    EXPECT_EQ(FormSwitchRunning, 0);
    EXPECT_EQ(HeroControlEnabled, 1);
    // Only now does the old form become invalid. The god flag lent for the switch is taken from
    // both forms.
    EXPECT_TRUE(ruze.Flags & F_UNVALID);
    EXPECT_FALSE(vyra.Flags & F_UNVALID);
    EXPECT_FALSE(vyra.Flags & F_NOCOL);
    EXPECT_FALSE(vyra.Flags & F_GOD);
    EXPECT_FALSE(ruze.Flags & F_GOD);
}

TEST_F(HeroFormTest, GodModeKeptOnlyWhenTheHeroHadIt) {
    // Both forms carry the flag, as they do in play, where the copy keeps them equal. The switch
    // has to remember it, because it sets the same flag itself for its own duration.
    TabPerso[0].Flags |= F_GOD;
    TabPerso[1].Flags |= F_GOD; // as the per-frame copy left it
    SwitchHeroForm(1);
    EXPECT_EQ(GameTable[GAME_TABLE_HERO_FORM], 0); // a script's switch leaves the entry
    FinishSwitch();
    EXPECT_TRUE(TabPerso[1].Flags & F_GOD);
    EXPECT_TRUE(TabPerso[0].Flags & F_GOD);

    TabPerso[1].Flags &= ~F_GOD;
    TabPerso[0].Flags &= ~F_GOD;
    SwitchHeroForm(0);
    EXPECT_EQ(CurrentHeroForm, 0);
    EXPECT_EQ(TabCamera[CAMERA_KEEPSIGHT].fieldOfView, 67.0f);
    // The flag is on although the hero did not have it: this is the switch's own protection, gone
    // again once the switch ends.
    EXPECT_TRUE(TabPerso[0].Flags & F_GOD);
    FinishSwitch();
    EXPECT_FALSE(TabPerso[0].Flags & F_GOD);
    EXPECT_FALSE(TabPerso[1].Flags & F_GOD);
}

TEST_F(HeroFormTest, SyncCopiesExactlyItsFields) {
    Perso& a = TabPerso[0];
    Perso& b = TabPerso[1];
    a.Pos = {1, 2, 3};
    a.PrevPos = {4, 5, 6};
    a.Room[0] = 'R';
    // Only the low 24 bits are copied and the top byte stays the target's own: 0xAB123456 over
    // 0xCD000000 gives 0xCD123456.
    a.Angles = 0xAB123456u;
    b.Angles = 0xCD000000u;
    // Only the low 12 bits are copied, so 0xFFFFF123 over 0 gives 0x123.
    a.Angles2 = 0xFFFFF123u;
    b.Angles2 = 0x00000000u;
    a.PrevAngles = 0x11654321u;
    // The top digit does not come across: 0x7777 arrives as 0x777.
    a.FormCopied10487 = 0x7777;
    a.Heading = 1.5f;
    a.Status = S_ATTACK;
    a.Trajectory = 7;
    a.Flags = F_GOD | F_SOUL | F_DEAD;
    // The flags are merged by a mask. F_GOD and F_SOUL come over, F_NOFALL is cleared because the
    // source lacks it, F_DEAD is not passed on, and F_UNVALID and F_FLYING stay the target's own.
    b.Flags = F_NOFALL | F_UNVALID | F_FLYING;
    a.Souls = 3;
    a.AttackTarget = 9;
    a.TargetDistance = 12.0f;
    a.Life = 42;
    // The count limits the copy: with 2, entries 0 and 1 are copied and entry 2 is not.
    a.PerceptionCount = 2;
    a.Perceptions[1].slot = 5;
    a.Perceptions[2].slot = 6; // beyond the count: not copied
    a.DefaultWeapon = 4;       // not a copied field
    a.AnimGroup = 6;
    HeroRecords[0].Magic = 33.0f;
    HeroRecords[0].CamNum = 4;
    HeroRecords[0].ZoneCount = 3; // not copied
    HeroRecords[0].HitDistance = 8.0f;
    HeroRecords[0].LeftWingEmitter = 12; // not copied
    std::strcpy(HeroRecords[0].Zone[2], "ZONE");
    SyncHeroForms();
    EXPECT_EQ(b.Pos.z, 3.0f);
    EXPECT_EQ(b.PrevPos.x, 4.0f);
    EXPECT_EQ(b.Room[0], 'R');
    EXPECT_EQ(b.Angles, 0xCD123456u);
    EXPECT_EQ(b.Angles2, 0x00000123u);
    EXPECT_EQ(b.PrevAngles & 0xFFFFFFu, 0x654321u);
    EXPECT_EQ(b.FormCopied10487, 0x777);
    EXPECT_EQ(b.Heading, 1.5f);
    EXPECT_EQ(b.Status, S_ATTACK);
    EXPECT_EQ(b.Trajectory, 7);
    EXPECT_EQ(b.Flags, F_GOD | F_SOUL | F_UNVALID | F_FLYING);
    EXPECT_EQ(b.Souls, 3);
    EXPECT_EQ(b.AttackTarget, 9);
    EXPECT_EQ(b.TargetDistance, 12.0f);
    EXPECT_EQ(b.Life, 42);
    EXPECT_EQ(b.Perceptions[1].slot, 5);
    EXPECT_NE(b.Perceptions[2].slot, 6);
    EXPECT_NE(b.DefaultWeapon, 4);
    EXPECT_NE(b.AnimGroup, 6);
    EXPECT_EQ(HeroRecords[1].Magic, 33.0f);
    EXPECT_EQ(HeroRecords[1].CamNum, 4);
    EXPECT_EQ(HeroRecords[1].ZoneCount, 0);
    EXPECT_EQ(HeroRecords[1].HitDistance, 8.0f);
    EXPECT_EQ(HeroRecords[1].LeftWingEmitter, -1);
    // The zone names are copied even though ZoneCount is not, so the target's count says nothing
    // about the names it holds.
    EXPECT_STREQ(HeroRecords[1].Zone[2], "ZONE");
}

TEST_F(HeroFormTest, MagicIsSpentByStateAndRegainedAtRest) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        int form;
        int drone;
        float perSecond;
    };
    for (const Case& c :
         {Case{"flying", F_FLYING, 1, 0, -2.0f}, Case{"seducing", F_SEDUCING, 1, 0, -3.0f},
          Case{"drone", 0, 1, 1, -4.0f}, Case{"drone of the first form", 0, 0, 1, 1.0f / 3.0f},
          Case{"rest", 0, 1, 0, 1.0f / 3.0f}}) {
        SCOPED_TRACE(c.what);
        TabPerso[1].Flags = F_VISIBLE | c.flags;
        CurrentHeroForm = c.form;
        DroneViewOn = c.drone;
        HeroRecords[1].Magic = 50.0f;
        FrameTime = 0.5;
        UpdateHeroMagic();
        EXPECT_NEAR(HeroRecords[1].Magic, 50.0f + c.perSecond * 0.5f, 1e-4f);
    }
    DroneViewOn = 0;
    TabPerso[1].Flags = F_VISIBLE;
    HeroRecords[1].Magic = 0.0f;
    FrameTime = 1.0 / 24.0;
    // 720 frames of 1/24 s are 30 s, and a third of a point per second makes 10.
    for (int i = 0; i < 30 * 24; ++i)
        UpdateHeroMagic();
    EXPECT_NEAR(HeroRecords[1].Magic, 10.0f, 1e-3f);
}

TEST_F(HeroFormTest, FlightFallsInTheFrameTheMagicReadsZero) {
    Perso& vyra = TabPerso[1];
    vyra.Flags = F_VISIBLE | F_FLYING;
    // Flying costs 2 a second, so 0.01 s takes 0.02: the first update leaves 0.01 and the flight
    // goes on.
    HeroRecords[1].Magic = 0.03f;
    FrameTime = 0.01;
    UpdateHeroMagic();
    EXPECT_FALSE(vyra.Flags & F_FALLING);
    EXPECT_NEAR(HeroRecords[1].Magic, 0.01f, 1e-6f);
    // Set again to drop the rounding of the first update. The next 0.02 would go below zero, so
    // the magic stops at exactly 0 and the fall starts in that same update.
    HeroRecords[1].Magic = 0.01f;
    UpdateHeroMagic();
    EXPECT_EQ(HeroRecords[1].Magic, 0.0f);
    EXPECT_TRUE(vyra.Flags & F_FALLING);
}

TEST_F(HeroFormTest, SeductionEndsAtZeroAndTheDroneBreaksDown) {
    Perso& vyra = TabPerso[1];
    vyra.Flags = F_VISIBLE | F_SEDUCING;
    vyra.Anim = A_STAT;
    // Seduction takes 0.03 in this frame, more than is left, so it ends at once.
    HeroRecords[1].Magic = 0.01f;
    FrameTime = 0.01;
    UpdateHeroMagic();
    EXPECT_FALSE(vyra.Flags & F_SEDUCING);

    vyra.Flags = F_VISIBLE;
    CurrentHeroForm = 1;
    DroneViewOn = 1;
    TabCamera[CAMERA_DRONE].interferenceTime = 0.0f;
    // The magic is still 0 from the step before, so the drone has nothing to run on and its camera
    // gets one second of interference.
    UpdateHeroMagic();
    EXPECT_EQ(TabCamera[CAMERA_DRONE].interferenceTime, 1.0f);
    DroneViewOn = 0;
}

TEST_F(HeroFormTest, TheGaugesStayWithAWeaponDrawnAndTheRatingIsClamped) {
    TabPerso[0].DrawnWeapon = 1;
    // The rating is held between 0 and 100: 130 becomes 100, and -4 below becomes 0.
    GameTable[GAME_TABLE_AUDIENCE] = 130;
    UpdateHeroMagic();
    EXPECT_EQ(HeroGaugeTimer, 1.0f);
    EXPECT_EQ(GameTable[GAME_TABLE_AUDIENCE], 100);
    GameTable[GAME_TABLE_AUDIENCE] = -4;
    UpdateHeroMagic();
    EXPECT_EQ(GameTable[GAME_TABLE_AUDIENCE], 0);
}

// Adds the wing bones, the two items and a known wing state to the second form. With FrameTime at
// 0.1, ten calls of UpdateWings make the one second a wing change takes.
class WingTest : public HeroFormTest {
  protected:
    void SetUp() override {
        HeroFormTest::SetUp();
        // The wings' emitters come from a table an earlier test may have left full.
        ResetEffectTables();
        Perso& vyra = TabPerso[1];
        vyra.Flags = F_VISIBLE;
        left = &AddBone(vyra, "aile G 1 - 38");
        AddBone(vyra, "Left Wing", left);
        AddBone(vyra, "Right Wing");
        AddBone(vyra, "pelvis - 1");
        // The map holds pointers to the bones under their upper-case names, so it is rebuilt once
        // the last bone has been added.
        vyra.NodeMap.clear();
        for (auto& bone : vyra.Root.parts)
            vyra.NodeMap.emplace(Zarngen::ToUpperCopy(bone.name), &bone);
        CurrentHeroForm = 1;
        AddInventoryItem(ITEM_WINGS, 1);
        AddInventoryItem(ITEM_SEDUCTION, 1);
        ResetWingGrowth();
        // Set by hand along with the growth state, because both outlive a test.
        WingSize = WINGS_SMALL;
        FrameTime = 0.1;
    }
    static void Wings(int frames) {
        for (int i = 0; i < frames; ++i)
            UpdateWings();
    }
    Zarngen::BonePart* left = nullptr;
};

TEST_F(WingTest, WingsGrowWithMagicAndShrinkBelowSixty) {
    // 60 is the lowest magic at which the wings open; 59 further down closes them.
    HeroRecords[1].Magic = 60.0f;
    Wings(1);
    EXPECT_EQ(WingSizeDest, WINGS_READY);
    // Kept because the record's entry goes back to -1 when the wings shrink, and the emitter's
    // slot must still be checked then.
    const int leftEmitter = HeroRecords[1].LeftWingEmitter;
    EXPECT_NE(leftEmitter, -1);
    EXPECT_NE(HeroRecords[1].RightWingEmitter, -1);
    EXPECT_GT(WingSize, WINGS_SMALL);
    Wings(10);
    EXPECT_FLOAT_EQ(WingSize, WINGS_READY);
    // The bone is scaled to twice WingSize.
    EXPECT_FLOAT_EQ(left->localScale, 2.0f * WINGS_READY);

    HeroRecords[1].Magic = 59.0f;
    Wings(1);
    EXPECT_EQ(WingSizeDest, WINGS_SMALL);
    // The emitters go in the first shrinking frame, while the wings are still nearly full size.
    EXPECT_EQ(HeroRecords[1].LeftWingEmitter, -1);
    EXPECT_EQ(TabSfx[leftEmitter].owner, -1) << "the emitter is let go";
    Wings(10);
    EXPECT_FLOAT_EQ(WingSize, WINGS_SMALL);

    HeroRecords[1].Magic = 60.0f;
    Wings(1);
    EXPECT_EQ(WingSizeDest, WINGS_READY);
    EXPECT_NE(HeroRecords[1].LeftWingEmitter, -1);
}

TEST_F(WingTest, AWingChangeTakesOneSecondAndMostOfItEarly) {
    HeroRecords[1].Magic = 100.0f;
    Wings(1);
    const float firstStep = WingSize - WINGS_SMALL;
    // Five frames are half the time but more than half the growth, so the change starts fast and
    // slows down. After nine frames it is still short of its goal, and the tenth lands on it
    // exactly.
    Wings(4);
    EXPECT_GT(WingSize - WINGS_SMALL, 0.5f * (WINGS_READY - WINGS_SMALL));
    EXPECT_GT(firstStep, 0.0f);
    Wings(4);
    EXPECT_LT(WingSize, WINGS_READY);
    Wings(1);
    EXPECT_FLOAT_EQ(WingSize, WINGS_READY);
}

TEST_F(WingTest, TakeOffNeedsReadyWingsTheItemAndTheMagic) {
    Perso& vyra = TabPerso[1];
    HeroRecords[1].Magic = 100.0f;
    // One frame in, the target is already WINGS_READY but the size is not. Take-off goes by the
    // size, so the toggle sets F_FALLING instead of F_FLYING.
    Wings(1); // growing toward ready
    ToggleFlight();
    EXPECT_FALSE(vyra.Flags & F_FLYING);
    EXPECT_TRUE(vyra.Flags & F_FALLING);
    vyra.Flags &= ~F_FALLING;

    Wings(10);
    ToggleFlight();
    EXPECT_TRUE(vyra.Flags & F_FLYING);
    EXPECT_EQ(vyra.AnimGroup, 1);
    EXPECT_EQ(vyra.Anim, A_FLYSTART);
    EXPECT_EQ(WingSizeDest, WINGS_SPREAD);
    // Up is negative y, so take-off rises at 5.
    EXPECT_FLOAT_EQ(FlyVelocity.y, -5.0f);

    EndFlight();
    EXPECT_FALSE(vyra.Flags & F_FLYING);
    EXPECT_EQ(vyra.AnimGroup, 0);
    EXPECT_EQ(WingSizeDest, WINGS_READY);

    // Puts animation and size back to a state fit for take-off, so that the magic of 59 is the
    // only thing in the way.
    PlayCharacterAnim(1, A_STAT, 0.0f);
    WingSize = WINGS_READY;
    HeroRecords[1].Magic = 59.0f;
    ToggleFlight();
    EXPECT_FALSE(vyra.Flags & F_FLYING);
    // Too little magic does nothing at all, unlike unfinished wings, which make the form fall.
    EXPECT_FALSE(vyra.Flags & F_FALLING);
}

TEST_F(WingTest, FlightMovesFollowTheEyeAndStrafeLeftGoesWhereTheLeftTurnTurns) {
    Perso& vyra = TabPerso[1];
    FlyForward();
    CVector3 facing = FlyVelocity;
    // The speed is 5 along the line of sight, height included, with a forward lean of 30 degrees.
    EXPECT_NEAR(std::sqrt(facing.x * facing.x + facing.y * facing.y + facing.z * facing.z), 5.0f, 1e-4f);
    EXPECT_NEAR(FlightLean, 3.14159265f / 6.0f, 1e-6f);
    FlyBackwardFast();
    // Fast backward flight is the opposite direction at twice the speed, with the lean reversed.
    EXPECT_NEAR(FlyVelocity.x, -2.0f * facing.x, 1e-4f);
    EXPECT_NEAR(FlyVelocity.z, -2.0f * facing.z, 1e-4f);
    EXPECT_NEAR(FlightLean, -3.14159265f / 6.0f, 1e-6f);

    FlyStrafeLeft();
    const CVector3 left = FlyVelocity;
    EXPECT_EQ(FlightLean, 0.0f);
    vyra.SpeedRot = 1.0f;
    FrameTime = 0.1;
    TurnLeftStep(1, 1);
    FlyForward();
    const CVector3 turned = FlyVelocity;
    // The facing after a left turn moved toward the strafe's side.
    const float dx = turned.x - facing.x, dz = turned.z - facing.z;
    // A positive dot product means the turn moved the facing toward the strafe's side. This
    // catches a flipped sign in either move without fixing a direction in world axes.
    EXPECT_GT(dx * left.x + dz * left.z, 0.0f);
}

TEST_F(WingTest, FlightMovesTheRootByTheSmoothedVelocityEachFrame) {
    Perso& vyra = TabPerso[1];
    vyra.Flags |= F_FLYING;
    vyra.Anim = A_STAT;
    FlySmoothVelocity = {0.0f, 0.0f, 0.0f};
    FlyVelocity = {10.0f, 0.0f, 0.0f};
    FlightLean = 0.5f;
    FrameTime = 0.25;
    CVector3 before;
    vyra.Root.GetPosition(before, *Zarngen::RootTransform);
    UpdateFlightMovement();
    // A frame of 0.25 s closes half of the gap, so 10 gives 5 and the lean of 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(FlySmoothVelocity.x, 5.0f);
    EXPECT_FLOAT_EQ(FlySmoothLean, 0.25f);
    CVector3 after;
    vyra.Root.GetPosition(after, *Zarngen::RootTransform);
    // The root moves by the whole smoothed velocity in one frame. Scaled by FrameTime it would
    // have moved only 1.25.
    EXPECT_FLOAT_EQ(after.x - before.x, 5.0f);

    // During the take-off animation the smoothing stands still; otherwise the value would have
    // gone on to 7.5.
    vyra.Anim = A_FLYSTART;
    UpdateFlightMovement();
    EXPECT_FLOAT_EQ(FlySmoothVelocity.x, 5.0f);
}

TEST_F(WingTest, SeductionEndsTheGoalsOfTheSecondFormsAttackersOnly) {
    // 45 is just enough to start a seduction, and 44 below is refused.
    HeroRecords[1].Magic = 45.0f;
    Perso& a = MakeCharacter(5, {A_STAT});
    a.Status = S_ATTACK;
    a.AttackTarget = 1;
    Perso& b = MakeCharacter(6, {A_STAT});
    b.Status = S_ATTACK;
    b.AttackTarget = 0;
    Perso& dead = MakeCharacter(7, {A_STAT});
    dead.Status = S_ATTACK;
    dead.AttackTarget = 1;
    // Slot 7 attacks the second form just as slot 5 does, so its Life of 1 is the only reason it
    // keeps S_ATTACK. Slot 6 keeps it because its target is the first form.
    dead.Life = 1;
    StartSeduction();
    EXPECT_TRUE(TabPerso[1].Flags & F_SEDUCING);
    EXPECT_EQ(a.Status, S_WAIT);
    EXPECT_EQ(b.Status, S_ATTACK);
    EXPECT_EQ(dead.Status, S_ATTACK);

    // Flag and animation are put back, so that only the magic can stop the second attempt.
    TabPerso[1].Flags &= ~F_SEDUCING;
    PlayCharacterAnim(1, A_STAT, 0.0f);
    HeroRecords[1].Magic = 44.0f;
    StartSeduction();
    EXPECT_FALSE(TabPerso[1].Flags & F_SEDUCING);
}

} // namespace
} // namespace brask_test
