/*
 * Fires hero weapons, spells and opponents' attacks on hand-built characters and reads the outcome
 * from the global bullet, effect and light tables and from the recorded sound names. A test fills
 * a weapon slot, makes it the drawn weapon, and then either calls a firing function directly or
 * calls the per-frame update, which decides from the animation fields whether to fire. No clock
 * runs: AnimTime and IntervalFlags hold what the test last wrote. AnimAction carries the mark of a
 * shot already fired from one update to the next, so a test clears it to allow another. Bullets
 * pile up within a test, so counts and indexes run on until ResetBullets.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/game/combat/weapons_fixture.h"

namespace {

using namespace Brask;
using brask_test::AddBone;
using brask_test::FireTest;
using brask_test::WeaponSamples;
using Zarngen::CVector3;

constexpr float PI = 3.14159265f;

// The whole entry has to match, including the prefix that tells which sound hook was called.
bool Played(const std::string& sample) {
    return std::find(WeaponSamples.begin(), WeaponSamples.end(), sample) != WeaponSamples.end();
}

float HeadingOf(const Bullet& b) {
    const CVector3 f = brask_test::BulletForward(b);
    return std::atan2(f.x, f.z);
}

TEST_F(FireTest, APistolFiresOnceAnAnimationFromTheFirstUpdateAboveFrameZero) {
    MakeWeapon(0, 0);
    Perso& p = TabPerso[0];
    p.DrawnWeapon = 0;
    // Time 0 fires nothing, 0.5 fires and sets AnimAction, and 3.0 finds the mark set, which
    // leaves one bullet from three updates.
    p.AnimTime = 0.0f;
    UpdateRuzeFiring();
    EXPECT_EQ(Bullets(), 0);
    p.AnimTime = 0.5f;
    UpdateRuzeFiring();
    p.AnimTime = 3.0f;
    UpdateRuzeFiring();
    EXPECT_EQ(Bullets(), 1);
    EXPECT_EQ(p.AnimAction, 1);
    EXPECT_EQ(WeaponSamples, std::vector<std::string>{"pitch:weapons/COLTMAT_TIR_1_ARMDAV_1"});
    EXPECT_EQ(Effects(70), 1);
    EXPECT_EQ(Effects(71), 1);
    // The shot leaves FIRE toward the aim point.
    EXPECT_NEAR(HeadingOf(TabBullet[0]), 0.0f, 1e-5f);
    // MakeWeapon puts the FIRE node at height 100 on a model at the origin, so that is where the
    // bullet starts.
    EXPECT_NEAR(TabBullet[0].position.y, 100.0f, 1e-4f);
    // A new animation clears the flag and fires again; outside the attack states nothing.
    p.AnimAction = 0;
    UpdateRuzeFiring();
    EXPECT_EQ(Bullets(), 2);
    p.AnimAction = 0;
    p.Anim = A_STAT;
    UpdateRuzeFiring();
    EXPECT_EQ(Bullets(), 2);
}

TEST_F(FireTest, ASecondOfFlameThrowerGivesTenBulletsThatAllDiffer) {
    MakeWeapon(9, 4);
    Perso& p = TabPerso[0];
    p.DrawnWeapon = 9;
    FrameTime = 0.01;
    for (int frame = 0; frame < 100; ++frame) {
        p.AnimTime = static_cast<float>(frame) * 0.24f;
        // The tick is raised by hand on frames 9, 19 and so on up to 99. That makes ten ticks in
        // 100 frames of 0.01 s, and one bullet for each.
        IntervalFlags[INTERVAL_100MS] = frame % 10 == 9;
        UpdateRuzeFiring();
    }
    ASSERT_EQ(Bullets(), 10);
    // The flame thrower is paced by the tick and leaves the once-an-animation mark alone; setting
    // it would end the stream after one bullet.
    EXPECT_EQ(p.AnimAction, 0);
    EXPECT_NE(HeadingOf(TabBullet[0]), HeadingOf(TabBullet[1]));
    for (int i = 0; i < 10; ++i) {
        // The scatter may turn a bullet by at most 2 pi / 64, about 0.098 rad, to either side of
        // the aim.
        EXPECT_LE(std::fabs(HeadingOf(TabBullet[i])), 2.0f * PI / 64.0f);
        EXPECT_EQ(TabBullet[i].linkKind, 7) << "the bullet light is recorded last";
    }
    EXPECT_EQ(Effects(34), 10);
}

TEST_F(FireTest, MuzzleSmokeRisesInEveryUpdateFromFrameEightInGroupsTwoToFive) {
    MakeWeapon(2, 5);
    Perso& p = TabPerso[0];
    p.DrawnWeapon = 2;
    const struct {
        int group;
        int smoke; // after updates at frames 6 to 10
    } cases[] = {{2, 3}, {5, 3}, {1, 0}, {6, 0}};
    for (const auto& c : cases) {
        // Emitters from the case before would be counted again, so each case starts on empty
        // tables.
        ResetEffectTables();
        p.AnimGroup = c.group;
        p.AnimAction = 1; // already fired
        for (int frame = 6; frame <= 10; ++frame) {
            // The updates see 6.5, 7.5, 8.5, 9.5 and 10.5. Three of these are past frame 8, which
            // gives the three puffs in groups 2 and 5.
            p.AnimTime = static_cast<float>(frame) + 0.5f;
            UpdateRuzeFiring();
        }
        EXPECT_EQ(Effects(7), c.smoke) << "group " << c.group;
    }
    // Without a TARGET node the muzzle is not placed, and there is no smoke.
    ResetEffectTables();
    TabWeaponDef[2].target = nullptr;
    p.AnimGroup = 2;
    // AnimTime is still 10.5 and the group is one that smokes, so the missing node alone accounts
    // for the zero.
    UpdateRuzeFiring();
    EXPECT_EQ(Effects(7), 0);
}

TEST_F(FireTest, TheDoublePumpGunFiresItsSecondBarrelOnlyWithAnotherUnit) {
    MakeWeapon(3, 5);
    TabPerso[0].DrawnWeapon = 3;
    // One spare unit pays for the second barrel. The first call fires 4 + 4 = 8 bullets and uses
    // the unit up; the second call finds none and fires 4 with a clink.
    AddInventoryItem(TabWeaponDef[3].reloadItem, 1);
    HeroFireWeapon();
    EXPECT_EQ(Bullets(), 8);
    EXPECT_EQ(GetInventoryCount(TabWeaponDef[3].reloadItem), 0);
    EXPECT_EQ(WeaponSamples, std::vector<std::string>{"pitch:weapons/FPOMPE_TIRDB_2_ARMDAV_1"});
    // Some of the second barrel's shots leave FIRE2 (10 units aside).
    EXPECT_NEAR(TabBullet[4].position.x, 10.0f, 1e-4f);
    // Empties the table so that the pellets of the single barrel are found from index 0 again.
    ResetBullets();
    WeaponSamples.clear();
    HeroFireWeapon();
    EXPECT_EQ(Bullets(), 4);
    EXPECT_EQ(WeaponSamples,
              (std::vector<std::string>{"pitch:weapons/FPOMPE_TIRSP_1_ARMDAV_1", "3D:Fx/EFS_MUSC_08_EFF_1"}));
    // Pellets spread within 0.1 rad on each axis around the aim.
    for (int i = 1; i < 4; ++i)
        EXPECT_LE(std::fabs(HeadingOf(TabBullet[i])), 0.2f);
    EXPECT_NE(HeadingOf(TabBullet[1]), HeadingOf(TabBullet[2]));
}

TEST_F(FireTest, TheSilencedRifleFiresAFanOfThreeAndTheRifleAWhistlingTracer) {
    MakeWeapon(5, 17);
    TabPerso[0].DrawnWeapon = 5;
    HeroFireWeapon();
    ASSERT_EQ(Bullets(), 3);
    EXPECT_NEAR(HeadingOf(TabBullet[0]), 0.0f, 1e-5f);
    // The side bullets lie pi / 32, about 0.098 rad, off the aim. Which side comes first is left
    // open here, and the next check asks only that the third bullet mirrors the second.
    EXPECT_NEAR(std::fabs(HeadingOf(TabBullet[1])), PI / 32.0f, 1e-5f);
    EXPECT_NEAR(HeadingOf(TabBullet[2]), -HeadingOf(TabBullet[1]), 1e-5f);
    EXPECT_EQ(TabBullet[0].linkKind, 7);
    EXPECT_EQ(TabBullet[1].linkKind, 0);

    ResetBullets();
    // The samples are compared as a whole list, so those of the silenced rifle have to go first.
    WeaponSamples.clear();
    MakeWeapon(4, 17);
    TabPerso[0].DrawnWeapon = 4;
    HeroFireWeapon();
    EXPECT_EQ(Bullets(), 1);
    EXPECT_EQ(WeaponSamples,
              (std::vector<std::string>{"pitch:weapons/FLASSAU_TIR_1_ARMDAV_1", "mapped:weapons/Wiz"}));
}

TEST_F(FireTest, ABulletTheTableRefusesGetsNoTrailLightOrFollowingSound) {
    MakeWeapon(4, 17);
    TabPerso[0].DrawnWeapon = 4;
    // Marks every entry as taken, so the shot finds no free slot. The firing code must then skip
    // whatever it would have attached to the new bullet.
    for (Bullet& b : TabBullet)
        b.state = 2;
    HeroFireWeapon();
    EXPECT_FALSE(Played("mapped:weapons/Wiz"));
    for (const RealTimeLight& l : TabRealTimeLight)
        EXPECT_EQ(l.state, 0);
}

TEST_F(FireTest, TheRocketLauncherFiresKindEighteenWhateverItsBullet) {
    // The slot is set up with bullet kind 3, yet the bullet comes out as kind 18, so the weapon's
    // own setting is passed over.
    MakeWeapon(18, 3);
    TabPerso[0].DrawnWeapon = 18;
    HeroFireWeapon();
    ASSERT_EQ(Bullets(), 1);
    EXPECT_EQ(TabBullet[0].kind, 18);
    EXPECT_EQ(Effects(87), 1);
    // Without FIRE nothing leaves.
    ResetBullets();
    TabWeaponDef[18].fire = nullptr;
    HeroFireWeapon();
    EXPECT_EQ(Bullets(), 0);
}

// Makes Vyra, form 1, the current hero with 100 magic. The earthquake is global state, so it is
// cleared before and after each test to keep one test's quake out of the next.
class SpellTest : public FireTest {
  protected:
    void SetUp() override {
        FireTest::SetUp();
        CurrentHeroForm = 1;
        HeroRecords[0].Magic = HeroRecords[1].Magic = 100.0f;
        ResetEarthquake();
    }
    void TearDown() override {
        ResetEarthquake();
        // The weapon fixtures underneath do not set the form in their own SetUp, so it is put back
        // here.
        CurrentHeroForm = 0;
        FireTest::TearDown();
    }
};

TEST_F(SpellTest, TheQuakeSpellFarFromTheOnAirCameraSpendsMagicWithoutQuakeOrSound) {
    MakeWeapon(24, 15);
    TabPerso[1].DrawnWeapon = 24;
    SetPersoPosition(1, {5000.0f, 0.0f, 0.0f});
    VyraCastSpell();
    // MakeWeapon sets a cost of 10, so 100 - 10 = 90. The magic is spent even though no quake
    // follows.
    EXPECT_FLOAT_EQ(HeroRecords[1].Magic, 90.0f);
    EXPECT_EQ(Effects(80), 1);
    EXPECT_EQ(Effects(81), 1);
    EXPECT_EQ(Earthquake.state, 0);
    EXPECT_TRUE(WeaponSamples.empty());
    EXPECT_EQ(Bullets(), 0);
    // Within 1000 of it the ground shakes, harder the nearer.
    SetPersoPosition(1, {0.0f, 0.0f, 0.0f});
    VyraCastSpell();
    EXPECT_NE(Earthquake.state, 0);
    // For a distance of 100 the strength is 10 - 1 = 9, halved to 4.5. The same term falls to zero
    // at 1000, where the shaking ends.
    EXPECT_NEAR(Earthquake.amplitude, (10.0f - 0.01f * 100.0f) * 0.5f, 1e-3f);
    EXPECT_EQ(WeaponSamples, (std::vector<std::string>{"pitch:weapons/vyra/SORT5_TIR_1_VYRA_1",
                                                       "pitch:weapons/vyra/SORT5_IMP_1_VYRA_1"}));
}

TEST_F(SpellTest, SpellsLeaveTheRightHandGuidedAndSlotTwentyFiveRepeatsItsSecondKind) {
    MakeWeapon(20, 11);
    MakeWeapon(25, 15);
    Perso& v = TabPerso[1];
    v.DrawnWeapon = 20;
    VyraCastSpell();
    ASSERT_EQ(Bullets(), 1);
    EXPECT_EQ(TabBullet[0].guided, 1);
    // The bullet is guided from the start but has no target yet, which -1 stands for.
    EXPECT_EQ(TabBullet[0].guidedTarget, -1);
    EXPECT_FLOAT_EQ(TabBullet[0].guidance, 0.5f);
    EXPECT_EQ(TabBullet[0].linkKind, 5);
    EXPECT_NEAR(TabBullet[0].position.y, 100.0f, 1e-4f);
    EXPECT_TRUE(Played("mapped:weapons/vyra/SORT1_IMP_1_VYRA_1"));
    ResetBullets();
    v.DrawnWeapon = 25;
    // AnimAction picks the kind: 0 casts the slot's own bullet, 15, and 1 casts the repeat, 16.
    // VyraCastSpell is called directly here, so the test sets the mark itself.
    v.AnimAction = 0;
    VyraCastSpell();
    v.AnimAction = 1;
    VyraCastSpell();
    ASSERT_EQ(Bullets(), 2);
    EXPECT_EQ(TabBullet[0].kind, 15);
    EXPECT_EQ(TabBullet[0].linkKind, 0);
    EXPECT_EQ(TabBullet[1].kind, 16);
    EXPECT_EQ(TabBullet[1].linkKind, 5);
    // Without the hand node nothing is cast and nothing spent.
    HeroRecords[1].RightHand = nullptr;
    // Three casts have already been paid for, so the amount is read now and compared with itself
    // after the failed cast.
    const float magic = HeroRecords[1].Magic;
    VyraCastSpell();
    EXPECT_EQ(Bullets(), 2);
    EXPECT_EQ(HeroRecords[1].Magic, magic);
}

TEST_F(SpellTest, TheReleaseFrameAndTheRepeatsOfSlotTwentyFive) {
    MakeWeapon(25, 15);
    Perso& v = TabPerso[1];
    v.DrawnWeapon = 25;
    v.AnimGroup = 1;
    v.Anim = 73; // release at 14
    v.AnimAction = 0;
    v.AnimTime = 13.0f;
    UpdateVyraCasting();
    EXPECT_EQ(Bullets(), 0);
    v.AnimTime = 14.0f;
    UpdateVyraCasting();
    EXPECT_EQ(Bullets(), 1);
    EXPECT_EQ(v.AnimAction, 1);
    UpdateVyraCasting(); // no tick
    EXPECT_EQ(Bullets(), 1);
    // The tick stays raised from here on. The repeat comes at frame 30 but not at frame 50, so
    // repeats end somewhere between the two.
    IntervalFlags[INTERVAL_50MS] = 1;
    v.AnimTime = 30.0f;
    UpdateVyraCasting();
    EXPECT_EQ(Bullets(), 2);
    v.AnimTime = 50.0f;
    UpdateVyraCasting();
    EXPECT_EQ(Bullets(), 2);
    // In group 2 state 46 releases at 28 only.
    v.AnimGroup = 2;
    v.Anim = 46;
    // Clearing the mark makes the next shot a first release again. The tick is still up at frame
    // 27, yet nothing is fired before the release at 28.
    v.AnimAction = 0;
    v.AnimTime = 27.0f;
    UpdateVyraCasting();
    EXPECT_EQ(Bullets(), 2);
    v.AnimTime = 28.0f;
    UpdateVyraCasting();
    EXPECT_EQ(Bullets(), 3);
}

// An opponent in slot 2 at the origin facing +z with a fire point, the hero
// 1000 ahead.
class AttackTest : public FireTest {
  protected:
    // Both attacks are alike except for the fire point, so a test can run either index and expect
    // the same bullet and damage.
    void SetUp() override {
        FireTest::SetUp();
        Perso& o = MakeCharacter(2, {});
        Zarngen::CTransform* root = &o.Root.parts.front();
        for (int i = 0; i < 2; ++i) {
            AttackDef& a = o.Attacks[i];
            a.used = 1;
            a.type = 1;
            a.frameId = 5;
            a.bullet = 0;
            a.hit = 7;
            a.firePoint = &AddBone(o, i == 0 ? "Gun" : "Gun2", root, {0.0f, 100.0f, 0.0f});
        }
        o.RunningAttack = 0;
        // The target is a character slot; 0 is the hero's first form.
        o.AttackTarget = 0;
        o.Anim = A_SHOOT;
        // The torso is the point a shot is aimed at. At the height of the fire points and straight
        // ahead, it makes a true shot level with heading 0.
        TabPerso[0].Torso->SetPosition(*Zarngen::RootTransform, CVector3{0.0f, 100.0f, 1000.0f});
    }
    // Adds the node last in the list of parts, which is why a test can later move it through
    // parts.back().
    void AddTarget(const CVector3& at) {
        Perso& o = TabPerso[2];
        AddBone(o, "TARGET", &o.Root.parts.front(), at);
    }
};

TEST_F(AttackTest, ATargetNodeFarAsideKeepsItsDirectionAndANearOneIsReaimedAtTheTorso) {
    AddTarget({200.0f, 100.0f, 1000.0f});
    CharacterAttack(2, 0);
    ASSERT_EQ(Bullets(), 1);
    EXPECT_NEAR(HeadingOf(TabBullet[0]), std::atan2(200.0f, 1000.0f), 1e-4f);
    EXPECT_EQ(TabBullet[0].damage, 7);
    EXPECT_EQ(TabBullet[0].shooter, 2);
    EXPECT_EQ(Effects(27), 1);

    ResetBullets();
    // From 140 aside the node's own heading would be about 0.139 rad, above the limit of 0.12
    // below. A spread under that limit therefore shows that the shots were turned to the torso.
    TabPerso[2].Root.parts.back().SetPosition(TabPerso[2].Root.parts.front(),
                                              CVector3{140.0f, 100.0f, 1000.0f});
    float spread = 0.0f;
    // Each call adds one bullet, so shot i is read from slot i. The largest of twenty headings has
    // to be above zero, which shows that the scatter is at work.
    for (int i = 0; i < 20; ++i) {
        CharacterAttack(2, 0);
        spread = std::max(spread, std::fabs(HeadingOf(TabBullet[i])));
    }
    EXPECT_LT(spread, 0.12f) << "aimed at the torso (heading 0) within pi/32 of scatter";
    EXPECT_GT(spread, 0.0f);
}

TEST_F(AttackTest, WithoutATargetNodeTheShotGoesAlongTheFacingTurnedHalfAround) {
    // With neither a target nor a TARGET node only the facing is left. The opponent faces +z, so
    // the shot leaves along -z.
    TabPerso[2].AttackTarget = -1;
    CharacterAttack(2, 1);
    ASSERT_EQ(Bullets(), 1);
    const CVector3 f = brask_test::BulletForward(TabBullet[0]);
    EXPECT_NEAR(f.z, -1.0f, 1e-5f);
    // FireCurrentAttack needs a target.
    FireCurrentAttack(2);
    EXPECT_EQ(Bullets(), 1);
}

TEST_F(AttackTest, Elec2aBurstsOnTheQuarterSecondTickInsideItsWindows) {
    Perso& o = TabPerso[2];
    // The attack update picks the burst by this generic name, so the name has to be set before the
    // first case.
    std::strcpy(o.GenName, "elec2a");
    const struct {
        int state;
        float time;
        int tick;
        int bullets, flag;
    } cases[] = {
        {A_SHOOT, 20.0f, 1, 2, 0}, {A_SHOOT, 41.0f, 1, 2, 0}, {A_SHOOT, 45.0f, 1, 0, 0}, {44, 59.0f, 1, 2, 0},
        {44, 60.0f, 1, 0, 0},      {A_SHOOT, 45.0f, 0, 1, 1}, {A_SHOOT, 4.0f, 0, 0, 0},
    };
    // At 45 in A_SHOOT a raised tick gives nothing, as the burst window is over, while a lowered
    // tick gives the ordinary single shot and sets the mark. Bursts of two leave the mark at 0.
    for (const auto& c : cases) {
        ResetBullets();
        o.Anim = c.state;
        o.AnimTime = c.time;
        o.AnimAction = 0;
        IntervalFlags[INTERVAL_250MS] = c.tick;
        UpdateCharacterAttack(2);
        EXPECT_EQ(Bullets(), c.bullets) << c.state << " at " << c.time << " tick " << c.tick;
        EXPECT_EQ(o.AnimAction, c.flag) << c.state << " at " << c.time;
    }
    // Any other opponent fires once on the tick as well.
    std::strcpy(o.GenName, "GUARD");
    ResetBullets();
    o.AnimTime = 20.0f;
    // The last case left AnimAction at 0, so the first call fires and sets it, and the second call
    // finds it set.
    UpdateCharacterAttack(2);
    UpdateCharacterAttack(2);
    EXPECT_EQ(Bullets(), 1);
}

TEST_F(AttackTest, MuzzleAndClinkNeedTheNodes) {
    // Only FIRE and TARGET are made, which is enough for placing the muzzle and for the clink.
    MakeWeapon(1, 0, false);
    CVector3 at;
    Zarngen::CTransform node;
    TabPerso[0].DrawnWeapon = -1;
    EXPECT_EQ(PlaceAtHeroWeaponMuzzle(node), 0);
    TabPerso[0].DrawnWeapon = 1;
    EXPECT_EQ(PlaceAtHeroWeaponMuzzle(node), 1);
    node.GetPosition(at, *Zarngen::RootTransform);
    EXPECT_NEAR(at.y, 100.0f, 1e-4f);
    PlayWeaponClink();
    EXPECT_EQ(WeaponSamples, std::vector<std::string>{"3D:Fx/EFS_MUSC_08_EFF_1"});
    // The clink is played at the weapon, so losing FIRE silences it as well as making the muzzle
    // placement return 0.
    TabWeaponDef[1].fire = nullptr;
    WeaponSamples.clear();
    EXPECT_EQ(PlaceAtHeroWeaponMuzzle(node), 0);
    PlayWeaponClink();
    EXPECT_TRUE(WeaponSamples.empty());
}

TEST_F(AttackTest, SideOfPointTellsTheSidesApart) {
    const Zarngen::CTransform& root = TabPerso[2].Root;
    const float right = SideOfPoint(root, CVector3{100.0f, 0.0f, 100.0f});
    const float left = SideOfPoint(root, CVector3{-100.0f, 0.0f, 100.0f});
    // A product below zero means opposite signs, whichever side is positive. Staying above -1
    // shows that the result is not the raw offset, since 100 times -100 would give -10000.
    EXPECT_GT(right * left, -1.0f);
    EXPECT_LT(right * left, 0.0f);
    EXPECT_NEAR(SideOfPoint(root, CVector3{0.0f, 0.0f, 100.0f}), 0.0f, 1e-6f);
}

} // namespace
