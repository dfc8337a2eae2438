// The player's control of the hero over scripted key states: running by
// double tap and run lock, weapon changes, attacks, mouse look and the aim.
#include <gtest/gtest.h>

#include <cmath>

#include "game/session/hero_control.h"
#include "tests/game/session/hero_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

// Feeds scripted key states to the hero control and checks the animation, run flags, pending
// weapon and look values that come out. A test sets keys with Press and runs ControlFrame, which
// moves the test clock and then calls HeroControl; a key stays down until it is released. The
// attack, mouse look and aim tests mostly call their function directly. All of this state is
// global, so the tests lean on the resets in HeroTest::SetUp.
class HeroControlTest : public HeroTest {
  protected:
    void SetUp() override {
        HeroTest::SetUp();
        // A weapon's animation group is 2 * weapon + 2, so groups 4 and 8 serve weapons 1 and 3,
        // the pair used in the holster test.
        MakeHeroes({4, 8});
        FrameTime = 1.0 / 24.0;
    }
    static int Forward() { return KeyOf(GameSettings.ForwardMove); }
    static int Strafe() { return KeyOf(GameSettings.Starfe); }
    static int Run() { return KeyOf(GameSettings.Run); }
    // Puts a character at rest without a control frame. The priority is zeroed after the play
    // call, so that the next request is not held back by the animation before it.
    static void Stand(int slot) {
        PlayCharacterAnim(slot, A_STAT, 0.0f);
        TabPerso[slot].AnimPriority = 0;
    }
};

TEST_F(HeroControlTest, ASecondPressWithinAQuarterSecondRunsLaterItWalks) {
    Press(Forward());
    ControlFrame();
    EXPECT_EQ(RunForward, 0);
    EXPECT_EQ(TabPerso[0].Anim, A_STARTWALK);
    EXPECT_EQ(HeroMoving, 1);
    Press(Forward(), false);
    // The release needs a frame of its own; without one the control would see a single long press.
    ControlFrame();
    Stand(0);
    Press(Forward());
    // The second press comes 0.2 s after the release frame and about 0.24 s after the first press,
    // inside the quarter second by either measure.
    ControlFrame(0.2);
    EXPECT_EQ(RunForward, 1);
    EXPECT_EQ(Running, 1);
    EXPECT_EQ(TabPerso[0].Anim, A_STARTRUN);
    ControlFrame(); // held: still running
    EXPECT_EQ(RunForward, 1);

    Press(Forward(), false);
    ControlFrame();
    for (int i = 0; i < 7; ++i)
        ControlFrame(); // 0.29 s released
    Stand(0);
    // With this press's own frame, 8/24 = 0.33 s have passed since the release was seen, too long
    // for a double tap.
    Press(Forward());
    ControlFrame();
    EXPECT_EQ(RunForward, 0);
    EXPECT_EQ(Running, 0);
    EXPECT_EQ(TabPerso[0].Anim, A_STARTWALK);
}

TEST_F(HeroControlTest, RunLockRunsAndTheStrafeModifierMakesItWalk) {
    RunLock = 1;
    Press(Forward());
    ControlFrame();
    EXPECT_EQ(Running, 1);
    EXPECT_EQ(TabPerso[0].Anim, A_STARTRUN);
    Stand(0);
    // Forward is still held, so only the modifier differs from the frame before.
    Press(Strafe());
    ControlFrame();
    EXPECT_EQ(Running, 0);
    EXPECT_EQ(RunForward, 0);
    EXPECT_EQ(TabPerso[0].Anim, A_STARTWALK);
}

TEST_F(HeroControlTest, RunTwiceWithinOneSecondTogglesTheLockOnce) {
    Press(Run());
    ControlFrame();
    EXPECT_EQ(RunLock, 1);
    EXPECT_EQ(MessageLineTime, 1.0);
    Press(Run(), false);
    ControlFrame();
    // Set by hand because ControlFrame does not run the code that counts it down. While it is
    // above zero, Run leaves the lock alone.
    MessageLineTime = 0.5; // the frame counts the timer down
    Press(Run());
    ControlFrame();
    EXPECT_EQ(RunLock, 1);
    MessageLineTime = 0.0;
    // Run is still held from the refused press, so the lock toggles as soon as the timer is zero,
    // with no new press.
    ControlFrame();
    EXPECT_EQ(RunLock, 0);
    EXPECT_EQ(MessageLineText, "");
}

TEST_F(HeroControlTest, AnotherWeaponHolstersFirstAndDrawsAfterTheHolster) {
    Perso& ruze = TabPerso[0];
    AddInventoryItem(1, 1);
    AddInventoryItem(3, 1);
    ruze.DrawnWeapon = 1;
    // Group 4 is 2 * 1 + 2, the group of the drawn weapon 1.
    ruze.AnimGroup = 4;
    Stand(0);
    Press(5); // the "4" key: weapon 3
    ControlFrame();
    // The wanted weapon waits here while the old one is put away. The draw starts in a later
    // frame, once DrawnWeapon is -1.
    EXPECT_EQ(PendingWeapon, 3);
    EXPECT_EQ(ruze.Anim, A_RENGAINE);
    Press(5, false);
    ControlFrame(); // the holster still runs
    EXPECT_EQ(ruze.AnimGroup, 4);

    ruze.DrawnWeapon = -1; // the holster's end, as the weapon code leaves it
    ruze.AnimGroup = 0;
    Stand(0);
    ControlFrame();
    EXPECT_EQ(ruze.AnimGroup, 2 * 3 + 2);
    EXPECT_EQ(ruze.Anim, A_DEGAINE);
    EXPECT_EQ(ruze.DefaultWeapon, 3);
    EXPECT_EQ(HeroGaugeTimer, 3.0f);
    ruze.DrawnWeapon = 3;
    // The wanted weapon is now the drawn one, so this frame clears the request back to -1.
    ControlFrame();
    EXPECT_EQ(PendingWeapon, -1);
}

TEST_F(HeroControlTest, OnlyCarriedWeaponsAreWantedAndALaterKeyWins) {
    AddInventoryItem(2, 1);
    AddInventoryItem(6, 1);
    Press(3); // weapon 1: not carried
    ControlFrame();
    EXPECT_EQ(PendingWeapon, -1);
    Press(4); // weapon 2
    // Both keys go down in the same frame, so the result shows which weapon wins and not which key
    // was pressed first.
    Press(8); // weapon 6
    ControlFrame();
    EXPECT_EQ(PendingWeapon, 6);
}

TEST_F(HeroControlTest, ASpellAboveTheMagicDoesNotAttack) {
    CurrentHeroForm = 1;
    TabPerso[1].Flags = F_VISIBLE;
    TabPerso[1].DrawnWeapon = 21;
    TabWeaponDef[21].magic = 50.0f;
    HeroRecords[1].Magic = 40.0f;
    // 40 magic against a cost of 50 is refused and leaves the animation alone. Exactly 50 is
    // enough, as the second request shows.
    RequestHeroAttack();
    EXPECT_EQ(TabPerso[1].Anim, A_STAT);
    HeroRecords[1].Magic = 50.0f;
    RequestHeroAttack();
    EXPECT_EQ(TabPerso[1].Anim, 44);
}

// For weapon 11 the larger look movement decides: a yaw of -0.5 gives 45 and 0.5 gives 46, while a
// pitch of 0.5 gives A_SHOOT and -0.5, or no movement, gives 44. Weapon 10 goes by distance, with
// 200 still close and 201 far. Weapon 2 always shoots.
TEST_F(HeroControlTest, AttackAnimationsByWeaponAndLookMovement) {
    struct Case {
        const char* what;
        int weapon;
        float yaw, pitch, hitDistance;
        int anim;
    };
    const Case cases[] = {
        {"swipe left", 11, -0.5f, 0.1f, 0, 45},     {"swipe right", 11, 0.5f, -0.1f, 0, 46},
        {"swipe down", 11, 0.1f, 0.5f, 0, A_SHOOT}, {"swipe up", 11, 0.1f, -0.5f, 0, 44},
        {"still", 11, 0.0f, 0.0f, 0, 44},           {"close", 10, 0, 0, 200.0f, 44},
        {"far", 10, 0, 0, 201.0f, A_SHOOT},         {"other", 2, 0, 0, 0, A_SHOOT},
    };
    OptionFlags = 0x400; // ammunition is another test's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from rest, so the attack of the case before cannot block it or pass for
        // its result.
        Stand(0);
        TabPerso[0].DrawnWeapon = c.weapon;
        LookDeltaYaw = c.yaw;
        LookDeltaPitch = c.pitch;
        HeroRecords[0].HitDistance = c.hitDistance;
        RequestHeroAttack();
        EXPECT_EQ(TabPerso[0].Anim, c.anim);
    }
}

TEST_F(HeroControlTest, AWeaponWithoutAmmunitionClicksUnlessUnlimited) {
    // The fixture gives no weapon a reload item, so only weapon 4 can run dry here.
    TabWeaponDef[4].reloadItem = 42;
    TabPerso[0].DrawnWeapon = 4;
    RequestHeroAttack();
    EXPECT_EQ(TabPerso[0].Anim, A_STAT);
    OptionFlags = 0x400;
    RequestHeroAttack();
    EXPECT_EQ(TabPerso[0].Anim, A_SHOOT);
    OptionFlags = 0;
    Stand(0);
    AddInventoryItem(42, 1);
    // The fixture binds Action to key 29, so this attack goes through the whole control frame.
    Press(29); // Action
    ControlFrame();
    EXPECT_EQ(TabPerso[0].Anim, A_SHOOT);
    EXPECT_EQ(GetInventoryCount(42), 0); // the attack's start spends the unit
}

TEST_F(HeroControlTest, TheSecondFormsKeysAndFlyingMoves) {
    CurrentHeroForm = 1;
    Perso& vyra = TabPerso[1];
    // Assigning the flags also drops the F_UNVALID that MakeHeroes gave the second form.
    vyra.Flags = F_VISIBLE;
    AddInventoryItem(22, 1);
    // The same key asks for weapon 2 in the first form and spell 22 in the second. The spell uses
    // group 2, not 2 * 22 + 2.
    Press(4); // spell 22
    ControlFrame();
    EXPECT_EQ(PendingWeapon, 22);
    EXPECT_EQ(vyra.AnimGroup, 2);
    Press(4, false);

    // Flight is set up by hand here, without ToggleFlight and its conditions on wings and magic.
    vyra.AnimGroup = 1; // flying
    vyra.Flags |= F_FLYING;
    Stand(1);
    PendingWeapon = -1;
    Press(Forward());
    ControlFrame();
    // Only the horizontal length is checked, so the test holds whichever way the model faces.
    EXPECT_NEAR(std::sqrt(FlyVelocity.x * FlyVelocity.x + FlyVelocity.z * FlyVelocity.z), 5.0f, 1e-3f);
    Press(Forward(), false);
    ControlFrame();
    EXPECT_EQ(FlyVelocity.x, 0.0f);
    EXPECT_EQ(FlightLean, 0.0f);
}

TEST_F(HeroControlTest, MouseLookScalesBySensitivityAndTheInverseOption) {
    GameSettings.MouseSensibility = 50;
    Zarngen::MouseDeltaX = 100;
    Zarngen::MouseDeltaY = -20;
    ReadMouseLook();
    // A sensitivity of 50 doubles the base of a 2048th of a turn per count. 100 counts give about
    // 0.61 radians, and the yaw takes the opposite sign.
    const float unit = 6.2831855f / 2048.0f * 2.0f;
    EXPECT_FLOAT_EQ(LookDeltaYaw, -100.0f * unit);
    EXPECT_FLOAT_EQ(LookDeltaPitch, -20.0f * unit);
    // Option 0x20 flips the pitch, so -20 counts now give about +0.12 radians.
    OptionFlags = 0x20;
    ReadMouseLook();
    EXPECT_FLOAT_EQ(LookDeltaPitch, 20.0f * unit);
    Zarngen::MouseDeltaX = Zarngen::MouseDeltaY = 0;
    OptionFlags = 0;
    Press(KeyOf(GameSettings.HeadDown));
    ReadMouseLook();
    // With the mouse still, the key turns the view at 2 radians a second: about 0.083 in a frame
    // of 1/24 s.
    EXPECT_FLOAT_EQ(LookDeltaPitch, static_cast<float>(FrameTime) * 2.0f);
}

TEST_F(HeroControlTest, TheAimRayWithoutAHitReachesTenThousandAhead) {
    Perso& ruze = TabPerso[0];
    // Leftovers from an earlier hit. The update has to clear them when the ray meets nothing, or
    // the hero would keep aiming at slot 7.
    ruze.AttackTarget = 7;
    HeroRecords[0].HitKind = 2;
    UpdateHeroAimTarget();
    const HeroRecord& r = HeroRecords[0];
    EXPECT_EQ(r.HitKind, 0);
    EXPECT_EQ(ruze.AttackTarget, -1);
    // The ray starts at the eye bone, which MakeHeroes puts at y = -160; up is negative.
    EXPECT_NEAR(r.AimStart.y, -160.0f, 1e-3f);
    // Models face -Z; the ray goes the way the hero faces.
    EXPECT_NEAR(r.AimEnd.z - r.AimStart.z, -10000.0f, 1e-2f);
}

} // namespace
} // namespace brask_test
