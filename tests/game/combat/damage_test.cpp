// Damage: difficulty, hits by body zone and the cuts, the fall of a flying
// Vyra, fire and its spread, magic, area damage from effects, and the
// dying hero's game over.
#include <algorithm>
#include <cstring>

#include "frontend/menu/option_flags.h"
#include "game/combat/hero_weapons.h"
#include "game/combat/sfx_emitters.h"
#include "game/data/game_tables.h"
#include "game/session/hero_record.h"
#include "game/view/hud.h"
#include "tests/game/combat/bullet_fixture.h"

namespace brask_test {
namespace {

using Brask::TabPerso;

// The sides are scaled in opposite directions: an easy game triples the hero's 5 and cuts the
// enemy's to 2, and the hardest doubles the enemy's. Slot 1 counts as the hero's side through its
// class.
TEST_F(BulletTest, DifficultyScalesBySide) {
    MakeZonedCharacter(5, {0, 0, 500}, 1);
    TabPerso[1].Class = Brask::CLASS_ANGE;
    struct Row {
        int difficulty;
        int hero;  // damage 5 from slot 0
        int vyra;  // from slot 1
        int enemy; // from slot 5
    };
    const Row rows[] = {{0, 15, 15, 2}, {1, 10, 10, 3}, {2, 5, 5, 5}, {3, 5, 5, 10}};
    for (const Row& r : rows) {
        Brask::SetDifficultyFactors(r.difficulty);
        EXPECT_EQ(Brask::ScaleDamageByDifficulty(0, 5), r.hero) << r.difficulty;
        EXPECT_EQ(Brask::ScaleDamageByDifficulty(1, 5), r.vyra) << r.difficulty;
        EXPECT_EQ(Brask::ScaleDamageByDifficulty(5, 5), r.enemy) << r.difficulty;
    }
    // There is no difficulty 4, so the factors of 3 stay in force.
    Brask::SetDifficultyFactors(4);
    EXPECT_EQ(Brask::ScaleDamageByDifficulty(5, 5), 10); // unchanged
    // Damage with no shooter is scaled like an enemy's.
    EXPECT_EQ(Brask::ScaleDamageByDifficulty(-1, 5), 10);
}

// A counter is the damage a zone takes before it is cut off. It runs down separately from the
// life, and ApplyWeaponHit returns 1 only for the hit that brings it to zero.
TEST_F(BulletTest, HitCountersFollowTheLifeByZone) {
    Brask::Perso& p = MakeZonedCharacter(5, {0, 0, 500});
    Brask::SetCharacterHitCounters(5, 100);
    // The zeros belong to zones that cannot be cut. Zones 1 to 3 and 4 to 6 are the two arms and
    // have equal values.
    const int expected[Brask::HIT_COUNTERS] = {21, 3, 5, 11, 3, 5, 11, 15, 15, 5, 5, 5,
                                               0,  0, 0, 0,  0, 0, 5,  11, 0,  0, 0, 0};
    for (int z = 0; z < Brask::HIT_COUNTERS; ++z)
        EXPECT_EQ(p.HitCounters[z], expected[z]) << z;
    // Zone 1 starts at 3: this hit leaves 1 and the next one cuts.
    EXPECT_EQ(Brask::ApplyWeaponHit(5, 1, 2), 0);
    EXPECT_EQ(Brask::ApplyWeaponHit(5, 1, 1), 1);
    EXPECT_EQ(p.HitCounters[1], 0);
    EXPECT_EQ(Brask::ApplyWeaponHit(5, 1, 50), 0);  // already cut
    EXPECT_EQ(Brask::ApplyWeaponHit(5, 12, 50), 0); // cannot be cut
    EXPECT_EQ(Brask::ApplyWeaponHit(5, -1, 50), 0);
}

// The hit does only 1 damage against a full life, so the death can come from nothing but the cut.
TEST_F(BulletTest, AHeadCutKillsWhateverTheLife) {
    for (int zone : {0, 19}) {
        Brask::Perso& p = MakeZonedCharacter(5 + zone, {0, 0, 500});
        p.HitCounters[zone] = 1;
        AimAt(5 + zone, zone);
        EXPECT_EQ(Brask::HitCharacter(5 + zone, 1, 0), 1);
        // A dying character is held at life 1; the flag, not the life, says that it is dying.
        EXPECT_EQ(p.Life, 1) << zone;
        EXPECT_TRUE(p.Flags & Brask::F_NEAR_DEATCH) << zone;
        EXPECT_EQ(Brask::IsNodeHittable(5 + zone, zone), 0);
    }
    EXPECT_EQ(Brask::IsNodeHittable(5, 18), 0); // the head piece goes with zone 0
    // In slot 24 zone 19 was cut, and that one leaves zone 18 in place.
    EXPECT_EQ(Brask::IsNodeHittable(24, 18), 1);
}

// A cut removes the zones further down the limb too, along with the bullets stuck in them, which
// would otherwise hang in the air.
TEST_F(BulletTest, CuttingTheShoulderTakesTheArmAndTheBulletsInIt) {
    Brask::Perso& p = MakeZonedCharacter(5, {0, 0, 500});
    int stuck[3];
    const int nodes[3] = {1, 2, 12};
    for (int i = 0; i < 3; ++i) {
        stuck[i] = Brask::SpawnBullet(-1, Brask::B_COLT, 0, Muzzle({0, 0, 0}));
        Brask::Bullet& b = Brask::TabBullet[stuck[i]];
        // The bullets are stuck by hand. Kind, index and node of the hit tell which body part
        // holds them; node 12 is not in the arm, so its bullet must survive.
        b.state = Brask::BULLET_STUCK;
        b.hitKind = Brask::RAY_CHARACTER;
        b.hitIndex = 5;
        b.hitNode = nodes[i];
    }
    // 20 damage is more than the shoulder's counter of 11, so a single shot cuts it.
    const int shot = Brask::SpawnBullet(-1, Brask::B_COLT, 20, Muzzle({0, 0, 0}));
    AimAt(5, 3);
    Brask::BulletHitsCharacter(shot);
    for (int zone : {1, 2, 3})
        EXPECT_EQ(Brask::IsNodeHittable(5, zone), 0) << zone;
    // The other arm is untouched.
    EXPECT_EQ(Brask::IsNodeHittable(5, 4), 1);
    EXPECT_TRUE(p.BurnState & Brask::BURN_CUT);
    EXPECT_EQ(Brask::TabBullet[stuck[0]].state, Brask::BULLET_FREE);
    EXPECT_EQ(Brask::TabBullet[stuck[1]].state, Brask::BULLET_FREE);
    EXPECT_EQ(Brask::TabBullet[stuck[2]].state, Brask::BULLET_STUCK);
    EXPECT_EQ(Brask::TabBullet[shot].state, Brask::BULLET_FREE);
    // The stump bleeds: the spray comes from the shoulder node.
    EXPECT_EQ(Brask::RayHit.nodeIndex, 3);
    EXPECT_EQ(UsedEmitters(6), 1);
    // Showing a part again also makes it a target again.
    Brask::ShowBodyPart(5, 2);
    EXPECT_EQ(Brask::IsNodeHittable(5, 2), 1);
}

// Zones 22 and 23 take no damage and cannot be cut, even with a counter of 1 and a hit of 50.
TEST_F(BulletTest, ProtectedZonesOnlyAnimate) {
    for (int zone : {22, 23}) {
        const int slot = 5 + zone - 22;
        Brask::Perso& p = MakeZonedCharacter(slot, {0, 0, 500});
        p.HitCounters[zone] = 1;
        Brask::CameramanSlot = slot;
        AimAt(slot, zone);
        EXPECT_EQ(Brask::HitCharacter(slot, 50, 0), 0);
        EXPECT_EQ(p.Life, 100);
        EXPECT_EQ(Brask::IsNodeHittable(slot, zone), 1);
        EXPECT_EQ(UsedEmitters(28), 0);
    }
    // The slot number is global and would carry over into later tests.
    Brask::CameramanSlot = -1;
}

// The animation depends on the zone, on what is playing already and on the weapon flag. Zone 7
// gives 27, but 30 if 29 is playing; zone 8 gives 29, but 28 if 27 is playing.
TEST_F(BulletTest, TheImpactAnimationFollowsTheZoneAndTheState) {
    struct Case {
        int zone;
        int state; // the animation playing before the hit
        int sander;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0, 21}, {19, 0, 0, 21}, {1, 0, 0, 25},  {3, 0, 0, 25},  {4, 0, 0, 26},  {6, 0, 0, 26},
        {7, 0, 0, 27}, {7, 29, 0, 30}, {8, 0, 0, 29},  {8, 27, 0, 28}, {9, 0, 0, 22},  {11, 0, 0, 22},
        {18, 0, 0, 7}, {12, 0, 0, 7},  {12, 0, 1, 31}, {12, 2, 0, 2},  {9, 63, 0, 22}, {22, 0, 0, 7},
    };
    int slot = 2;
    for (const Case& c : cases) {
        Brask::Perso& p = MakeZonedCharacter(slot, {0, 0, 500});
        // The table holds each id that can be expected, including those already playing, so a
        // missing animation cannot be the reason for a wrong one.
        for (int id : {0, 2, 7, 21, 22, 25, 26, 27, 28, 29, 30, 31, 63})
            p.AnimTable[0][id] = AddAnimSlot(id, 30.0f, {MoveTrack("Z0", 30.0f, 0.0f)});
        p.Anim = c.state;
        // A counter of 1 against 2 damage means a cut in the zones that allow it. Zone 12 has to
        // stay at 0.
        p.HitCounters[c.zone] = c.zone == 12 ? 0 : 1;
        AimAt(slot, c.zone);
        Brask::HitCharacter(slot, 2, c.sander);
        // A running character keeps animation 63, so this row is compared with 63 and not with its
        // table value.
        if (c.state == 63 && c.expected == 22) {
            EXPECT_EQ(p.Anim, 63) << "running keeps running";
        } else {
            EXPECT_EQ(p.Anim, c.expected) << "zone " << c.zone << " state " << c.state;
        }
        ++slot;
    }
}

// Death in the air comes in two steps: the hit only starts the fall, and the per-frame update
// kills her once she is down.
TEST_F(BulletTest, VyraFlyingAtZeroLifeFallsAndDiesOnLanding) {
    Brask::Perso& vyra = MakeZonedCharacter(1, {0, 0, 500}, Brask::CLASS_ANGE);
    // With the second form current, Vyra is the hero, so her death is what raises HeroDeadFlag.
    Brask::CurrentHeroForm = 1;
    vyra.Flags |= Brask::F_FLYING;
    Brask::DamageCharacter(1, 200);
    EXPECT_EQ(vyra.Life, 1);
    EXPECT_TRUE(vyra.Flags & Brask::F_FALLING);
    EXPECT_FALSE(vyra.Flags & Brask::F_NEAR_DEATCH);
    EXPECT_EQ(Brask::HeroDeadFlag, 0);
    Brask::UpdateCharacterDeaths(); // still falling
    EXPECT_FALSE(vyra.Flags & Brask::F_NEAR_DEATCH);
    // The update waits for the flight flags to clear, so clearing them stands in for the landing.
    vyra.Flags &= ~(Brask::F_FALLING | Brask::F_FLYING); // landed
    Brask::UpdateCharacterDeaths();
    EXPECT_TRUE(vyra.Flags & Brask::F_NEAR_DEATCH);
    EXPECT_EQ(Brask::HeroDeadFlag, 1);
    EXPECT_FLOAT_EQ(Brask::HeroGaugeTimer, 3.0f);
}

// Slots 6 and 7 are both 30 units from the burning one, and only the room keeps the second from
// catching fire.
TEST_F(BulletTest, AHotNodeLightsOneNeighbourNodeATickInTheSameRoom) {
    Brask::Perso& a = MakeZonedCharacter(5, {0, 0, 500});
    Brask::Perso& b = MakeZonedCharacter(6, {30, 0, 500});
    Brask::Perso& c = MakeZonedCharacter(7, {0, 0, 530});
    std::memcpy(c.Room, "BB", 2);
    a.BurnState |= Brask::BURN_BURNING;
    // 100 is a freshly lit node. Nodes cool from there and need enough heat left to light others.
    for (int n = 0; n < kZoneNodes; ++n)
        Brask::NodeBurnCounter(5, n) = 100;
    // The flag is set by hand and stays set, so each call below counts as a 100 ms tick.
    Brask::IntervalFlags[Brask::INTERVAL_100MS] = 1;
    auto lit = [](int slot) {
        int n = 0;
        // Only a count of exactly 100 is taken: nodes that have just caught.
        for (int node = 0; node < kZoneNodes; ++node)
            n += Brask::NodeBurnCounter(slot, node) == 100;
        return n;
    };
    Brask::UpdateCharacterFire(5);
    EXPECT_EQ(lit(6), 1);
    EXPECT_TRUE(b.BurnState & Brask::BURN_BURNING);
    EXPECT_EQ(lit(7), 0); // another room
    EXPECT_EQ(Brask::NodeBurnCounter(5, 0), 99);
    EXPECT_EQ(a.Life, 99); // class 1 suffers on the tick
    // A second tick adds one more node, not one for each of the hot nodes nearby.
    Brask::UpdateCharacterFire(5);
    EXPECT_EQ(lit(6), 2);

    // Far apart: nothing catches; cold nodes put the fire out.
    Brask::SetPersoPosition(6, {200, 0, 500});
    // At 80 no node is hot enough to keep the body alight, so the burning state goes in a single
    // call.
    for (int n = 0; n < kZoneNodes; ++n)
        Brask::NodeBurnCounter(5, n) = 80;
    Brask::UpdateCharacterFire(5);
    EXPECT_EQ(a.BurnState & Brask::BURN_BURNING, 0);
}

// The first two classes lose their fire on the next tick. The hanging one keeps burning but loses
// no life.
TEST_F(BulletTest, FireProofCharactersPutTheirFireOut) {
    for (int cls : {Brask::CLASS_SINK, Brask::CLASS_ANGE, Brask::CLASS_HANG}) {
        Brask::Perso& p = MakeZonedCharacter(5, {0, 0, 500}, cls);
        // A strength of 1 sets the nodes to 90; the test below uses 2 and gets 100.
        Brask::SetCharacterOnFire(5, 1, 1.0f);
        EXPECT_EQ(p.BurnState & 0x18, 0x18);
        EXPECT_EQ(Brask::NodeBurnCounter(5, 3), 90);
        Brask::IntervalFlags[Brask::INTERVAL_100MS] = 1;
        Brask::UpdateCharacterFire(5);
        if (cls == Brask::CLASS_HANG) {
            EXPECT_EQ(p.BurnState & Brask::BURN_BURNING, Brask::BURN_BURNING);
            EXPECT_EQ(p.Life, 100); // hanging ones do not suffer from fire
        } else {
            EXPECT_EQ(p.BurnState & 0x18, 0) << cls;
            EXPECT_EQ(Brask::NodeBurnCounter(5, 3), 0);
        }
        // Slot 5 is used again for the next class, so the fire, the body and both node trees have
        // to go first.
        Brask::PutOutCharacterFire(5);
        Brask::ReleaseCharacter(5);
        TabPerso[5].Root.Clear();
        TabPerso[5].Second.Clear();
    }
}

// The burn counters belong to the slot and not to the body, so a release must clear them or the
// next character would start out partly alight.
TEST_F(BulletTest, AReleasedBodyLeavesNoFireInItsSlot) {
    Brask::Perso& body = MakeZonedCharacter(5, {0, 0, 500});
    Brask::SetCharacterOnFire(5, 1, 2.0f);
    ASSERT_EQ(Brask::NodeBurnCounter(5, 3), 100);
    Brask::ReleaseCharacter(5);
    EXPECT_EQ(body.BurnState & 0x18, 0);
    for (int n = 0; n < kZoneNodes; ++n)
        EXPECT_EQ(Brask::NodeBurnCounter(5, n), 0) << n;

    // The next character in the slot, caught by a single hot node next to
    // it, burns from that node only and suffers no more than its own fire.
    Brask::Perso& next = MakeZonedCharacter(5, {0, 0, 500});
    Brask::Perso& torch = MakeZonedCharacter(6, {30, 0, 500});
    torch.BurnState |= Brask::BURN_BURNING;
    // Just one node of the torch is hot, so no more than one can catch in this tick.
    Brask::NodeBurnCounter(6, 0) = 100;
    for (int n = 1; n < kZoneNodes; ++n)
        Brask::NodeBurnCounter(6, n) = 50; // burnt out: only the neighbour can catch
    Brask::IntervalFlags[Brask::INTERVAL_100MS] = 1;
    Brask::UpdateCharacterFire(6);
    ASSERT_TRUE(next.BurnState & Brask::BURN_BURNING);
    int lit = 0;
    // Any value other than zero counts here, because a leftover from the old body need not be 100.
    for (int n = 0; n < kZoneNodes; ++n)
        lit += Brask::NodeBurnCounter(5, n) != 0;
    EXPECT_EQ(lit, 1);
}

// 95 plus 20 is cut to 100, and the dying are skipped because healing would raise their life while
// the death runs on.
TEST_F(BulletTest, HealingStopsAtAHundredAndSparesTheDying) {
    Brask::Perso& hero = TabPerso[0];
    hero.Life = 90;
    Brask::HeroGaugeTimer = 0.0f;
    Brask::HealCharacter(0, 5);
    EXPECT_EQ(hero.Life, 95);
    EXPECT_FLOAT_EQ(Brask::HeroGaugeTimer, 3.0f);
    // The timer is cleared between calls, otherwise the value left by the first would hide what
    // the second does.
    Brask::HeroGaugeTimer = 0.0f;
    Brask::HealCharacter(0, 20);
    EXPECT_EQ(hero.Life, 100);
    EXPECT_FLOAT_EQ(Brask::HeroGaugeTimer, 0.0f); // capped: the gauge stays hidden
    hero.Life = 50;
    hero.Flags |= Brask::F_NEAR_DEATCH;
    Brask::HealCharacter(0, 20);
    EXPECT_EQ(hero.Life, 50);
}

TEST_F(BulletTest, LifeSumsFromScriptsSaturateInsteadOfWrapping) {
    // A script may set any life and deal any amount, negative ones too.
    Brask::Perso& other = TabPerso[5];
    other.Life = 1000;
    // The sum does not fit in 32 bits. Capped, it even brings a life of 1000 down to 100.
    Brask::HealCharacter(5, INT32_MAX);
    EXPECT_EQ(other.Life, 100);
    other.Life = 2013242710;
    // Negative damage adds life and is not held to 100. The true result, 4026485320, is too large
    // for an int and stops at its maximum.
    Brask::DamageCharacter(5, -2013242610);
    EXPECT_EQ(other.Life, INT32_MAX);
    other.Life = 50;
    Brask::DamageCharacter(5, INT32_MAX);
    EXPECT_EQ(other.Life, 1); // dead, not wrapped to a large life
}

// Spending more than there is leaves 0 and never a negative amount. A change shows the gauge for
// one second, not the three used for life.
TEST_F(BulletTest, MagicIsSpentToZeroAndAddedToAHundred) {
    Brask::CurrentHeroForm = 1;
    Brask::HeroRecords[1].Magic = 5.0f;
    Brask::SpendHeroMagic(2.0f);
    EXPECT_FLOAT_EQ(Brask::HeroRecords[1].Magic, 3.0f);
    EXPECT_FLOAT_EQ(Brask::HeroGaugeTimer, 1.0f);
    Brask::SpendHeroMagic(10.0f);
    EXPECT_FLOAT_EQ(Brask::HeroRecords[1].Magic, 0.0f);
    Brask::AddHeroMagic(150.0f);
    EXPECT_FLOAT_EQ(Brask::HeroRecords[1].Magic, 100.0f);
    Brask::HeroGaugeTimer = 0.0f;
    Brask::AddHeroMagic(1.0f); // already full: nothing changed to show
    EXPECT_FLOAT_EQ(Brask::HeroGaugeTimer, 0.0f);
    // With this option bit set, spending costs nothing.
    Brask::OptionFlags |= 0x400;
    Brask::SpendHeroMagic(10.0f);
    EXPECT_FLOAT_EQ(Brask::HeroRecords[1].Magic, 100.0f);
    // The options are global, so the bit is removed again for the tests that follow.
    Brask::OptionFlags &= ~0x400u;
}

TEST_F(BulletTest, AHaloDamagesTheBodiesWithinItsReach) {
    MakeZonedCharacter(5, {0, 0, 500});
    MakeZonedCharacter(6, {0, 0, 5000});
    // Difficulty 2 leaves damage as it is, so the losses below are the plain 7 and 4.
    Brask::SetDifficultyFactors(2);
    // Every node within 30 of the halo's centre can be hit.
    Brask::AreaDamageAll(-1, CVector3{0, -20, 500}, 30.0f, 7, 0);
    // Several nodes may lie in the halo, but the body pays the 7 only once.
    EXPECT_EQ(TabPerso[5].Life, 93);
    EXPECT_EQ(TabPerso[6].Life, 100);
    // The sample is drawn at random, so any of the four arrow sounds will do.
    EXPECT_TRUE(SoundPlayed("3D:ImpactsBody/ARME_IMPVIA_01_FLECH_1") ||
                SoundPlayed("3D:ImpactsBody/ARME_IMPVIA_02_FLECH_1") ||
                SoundPlayed("3D:ImpactsBody/ARME_IMPVIA_03_FLECH_1") ||
                SoundPlayed("3D:ImpactsBody/ARME_EFGOR_01_FLECH_1"));
    // A wave hits enemies of the side only, within the cylinder.
    TabPerso[6].Class = 0;
    Brask::SetPersoPosition(6, {20, 0, 500});
    // Both bodies now stand side by side; slot 6 is spared for its side and not for its distance.
    Brask::CylinderDamageEnemies(1, CVector3{0, -20, 500}, 100.0f, 20.0f, 4);
    EXPECT_EQ(TabPerso[5].Life, 89);
    EXPECT_EQ(TabPerso[6].Life, 100);
}

// 1000 frames make 100 seconds. With the first comment at 6 and the longest gaps of 20, the others
// fall at 26, 46, 66 and 86, so at least five must come.
TEST_F(BulletTest, TheDeadHeroHearsGameOverOnceThenACommentEveryTenToTwentySeconds) {
    Brask::Perso& hero = TabPerso[0];
    hero.Flags |= Brask::F_VISIBLE;
    hero.TimeDead = 6.0f;
    Brask::DamageCharacter(0, 500);
    EXPECT_TRUE(hero.Flags & Brask::F_NEAR_DEATCH);
    EXPECT_EQ(Brask::HeroDeadFlag, 1);
    // The death also slows time and takes the controls away.
    EXPECT_EQ(Brask::TimeScaleLevel, 2);
    EXPECT_EQ(Brask::HeroControlEnabled, 0);
    Brask::FrameTime = 0.1;
    std::vector<double> at;
    int gameOvers = 0;
    for (int frame = 1; frame <= 1000; ++frame) {
        const std::size_t before = Combat.shown.size();
        Brask::UpdateCharacterDeaths();
        if (Combat.shown.size() != before) at.push_back(frame * 0.1);
        // The audience is held at 30 in each frame after the hero's death.
        EXPECT_EQ(Brask::GameTable[Brask::GAME_TABLE_AUDIENCE], 30);
    }
    for (const std::string& s : Combat.sounds)
        gameOvers += s == "2D:90:GAMEOV";
    EXPECT_EQ(gameOvers, 1);
    ASSERT_GE(at.size(), 5u);
    // The comment comes when TimeDead has passed; the margin is about one frame.
    EXPECT_NEAR(at[0], 6.0, 0.11);
    for (std::size_t i = 1; i < at.size(); ++i) {
        // The gap of 10 to 20 seconds gets one frame of slack at either end.
        EXPECT_GE(at[i] - at[i - 1], 9.9);
        EXPECT_LE(at[i] - at[i - 1], 20.1);
    }
    for (int text : Combat.shown)
        EXPECT_TRUE(text == 300322 || text == 300323) << text;
    EXPECT_TRUE(std::find(Combat.shown.begin(), Combat.shown.end(), 300322) != Combat.shown.end());
    // Nobody is talking, so the comments are shown and not spoken.
    EXPECT_TRUE(Combat.said.empty());
    EXPECT_EQ(TabPerso[0].Life, 1); // the hero's slot is never released
}

// With the commentator talking, the lines go to said instead of shown and the gap is halved to
// between 5 and 10 seconds.
TEST_F(BulletTest, TheCommentatorSpeaksFasterWhileHeTalks) {
    Brask::Perso& ripper = MakeZonedCharacter(9, {0, 0, 500});
    std::snprintf(ripper.Name, sizeof ripper.Name, "st_ripper");
    ripper.FlagSpeaking = 1;
    Brask::CurrentHeroForm = 1;
    Brask::Perso& vyra = MakeZonedCharacter(1, {0, 0, 900}, Brask::CLASS_ANGE);
    vyra.TimeDead = 1.0f;
    Brask::KillCharacter(1);
    Brask::FrameTime = 0.1;
    std::vector<double> at;
    // In 60 seconds, even the longest gaps after a first line at 1 second give 1, 11, 21, 31, 41
    // and 51, so five is a sure minimum.
    for (int frame = 1; frame <= 600; ++frame) {
        const std::size_t before = Combat.said.size();
        Brask::UpdateCharacterDeaths();
        if (Combat.said.size() != before) at.push_back(frame * 0.1);
    }
    EXPECT_TRUE(Combat.shown.empty());
    ASSERT_GE(at.size(), 5u);
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 4.9);
        EXPECT_LE(at[i] - at[i - 1], 10.1);
    }
    for (int text : Combat.said)
        EXPECT_TRUE(text == 300324 || text == 300323) << text;
}

TEST_F(BulletTest, ADyingOpponentIsReleasedWhenItsTimeRunsOut) {
    Brask::Perso& p = MakeZonedCharacter(5, {0, 0, 500});
    // The time runs out between the fourth frame, at 0.4, and the fifth, at 0.5.
    p.TimeDead = 0.45f;
    p.LastAttacker = 0;
    const int before = Brask::GameTable[Brask::GAME_TABLE_AUDIENCE];
    Brask::DamageCharacter(5, 500);
    // The hero in slot 0 is the last attacker, so the kill earns 10 points, with 100 as the
    // ceiling.
    EXPECT_EQ(Brask::GameTable[Brask::GAME_TABLE_AUDIENCE], std::min(100, before + 10));
    Brask::FrameTime = 0.1;
    for (int i = 0; i < 4; ++i)
        Brask::UpdateCharacterDeaths();
    EXPECT_EQ(p.Life, 1);
    Brask::UpdateCharacterDeaths();
    // Life 0 marks the slot as released; until then the dying body holds 1.
    EXPECT_EQ(p.Life, 0);
    // A body whose time is 0 stays.
    Brask::Perso& body = MakeZonedCharacter(6, {0, 0, 600});
    // The body is restored as already dead, with no time to count down, so no number of updates
    // releases it.
    Brask::RestoreDeadCharacter(6);
    for (int i = 0; i < 20; ++i)
        Brask::UpdateCharacterDeaths();
    EXPECT_EQ(body.Life, 1);
}

} // namespace
} // namespace brask_test
