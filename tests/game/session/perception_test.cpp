/*
 * Checks the chain from sight to action for characters standing in a small level.
 * ComputeRelativeDirection measures the line between two eyes into the shared RelativeDirection,
 * and the sight tests ask about the same pair afterwards. What is seen goes into a short list held
 * by the character, which is refreshed, sorted and aged. Target choice, provocation and attacks
 * then work from that list and from the class relations, and the last tests follow the walking and
 * the status changes. Many tests fill the list by hand to reach one rule directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/hero_weapons.h"
#include "game/session/ai.h"
#include "game/session/perception.h"
#include "tests/game/session/perception_fixture.h"

namespace {

using namespace Brask;
using brask_test::CVector3;

class SightTest : public brask_test::PerceptionTest {};

// The view distance is inclusive: 800 is seen and 800.5 is not. The direction is computed again
// after the move because RelativeDirection still holds the old distance.
TEST_F(SightTest, ExactViewDistanceIsSeenAndOneBeyondIsNot) {
    MakeSeer(2, {0, 0, 0});
    Perso& b = MakeSeer(3, {0, 0, 800});
    ComputeRelativeDirection(2, 3);
    EXPECT_FLOAT_EQ(RelativeDirection.distance, 800.0f);
    EXPECT_TRUE(CanSeeCharacter(2, 3));
    SetPersoPosition(3, {0, 0, 800.5f});
    (void)b;
    ComputeRelativeDirection(2, 3);
    EXPECT_FALSE(CanSeeCharacter(2, 3));
}

// A cone of 2000 allows 1000 to each side. Headings wrap at 4096, so 3096 is -1000 and still
// inside, while 3095 is -1001 and outside.
TEST_F(SightTest, ConeEdgesAreInside) {
    // The target lies at heading 0; the cone is 2000 wide.
    struct Case {
        int heading;
        bool seen;
    } cases[] = {{0, true}, {1000, true}, {1001, false}, {3096, true}, {3095, false}, {2048, false}};
    MakeSeer(3, {0, 0, 300});
    for (const Case& c : cases) {
        MakeSeer(2, {0, 0, 0}, c.heading);
        ComputeRelativeDirection(2, 3);
        EXPECT_EQ(CanSeeCharacter(2, 3), c.seen) << "heading " << c.heading;
    }
}

TEST_F(SightTest, WallBlocksAndMissingEyeCountsAsBlocked) {
    // The wall stands between z 140 and 160 and reaches 400 up, well above the eyes at 150, so the
    // line from z 0 to z 300 must cross it.
    AddMesh(brask_test::BoxMesh("AA_WALL", {-200, -400, 140}, {200, 0, 160}));
    BuildIndex();
    MakeSeer(2, {0, 0, 0});
    MakeSeer(3, {0, 0, 300});
    MakeSeer(4, {200, 0, -300}, 2048);
    ComputeRelativeDirection(2, 3);
    EXPECT_FALSE(CanSeeCharacter(2, 3));
    EXPECT_TRUE(HeadLineBlocked(2, 3));
    TabPerso[3].Eye = nullptr;
    EXPECT_TRUE(HeadLineBlocked(4, 3));
    ComputeRelativeDirection(2, 3);
    // Without an eye there is no line to measure. The distance is set to 0, so the 300 of the
    // earlier call does not stay behind.
    EXPECT_EQ(RelativeDirection.distance, 0.0f);
}

// The line between the eyes has no horizontal part, so there is nothing to take a heading from.
// The result must be the fixed heading 0 and a finite distance, not a value from a division by
// zero.
TEST_F(SightTest, EyesStraightAboveEachOtherGiveFiniteDirections) {
    MakeSeer(2, {0, 0, 0});
    MakeSeer(3, {0, -400, 0});
    ComputeRelativeDirection(2, 3);
    EXPECT_TRUE(std::isfinite(RelativeDirection.distance));
    EXPECT_GE(RelativeDirection.heading, 0);
    EXPECT_LE(RelativeDirection.heading, 4095);
    EXPECT_EQ(RelativeDirection.heading, 0);
}

class PerceptionListTest : public brask_test::PerceptionTest {};

// Slot 6 is nearer than slot 5 and comes first despite its higher number, so the order is by
// distance and not by slot. Slot 7 is near enough but behind, and gets no entry.
TEST_F(PerceptionListTest, RefreshRecordsSeenCharactersNearestFirst) {
    MakeSeer(2, {0, 0, 0});
    MakeSeer(5, {0, 0, 500});
    MakeSeer(6, {0, 0, 200});
    MakeSeer(7, {0, 0, -200}); // behind
    UpdatePerception();
    const Perso& a = TabPerso[2];
    ASSERT_EQ(a.PerceptionCount, 2);
    EXPECT_EQ(a.Perceptions[0].slot, 6);
    EXPECT_EQ(a.Perceptions[1].slot, 5);
    EXPECT_EQ(a.Perceptions[0].kind, PERCEIVED_SEEN);
    // A new entry starts with the full memory time of the character that sees, and ages from
    // there.
    EXPECT_FLOAT_EQ(a.Perceptions[0].memory, a.TimeMemory);
    // Heading 0 in bits 12-23, pitch 0.
    EXPECT_EQ(a.Perceptions[0].direction & 0xFFFFFFu, 0u);
}

TEST_F(PerceptionListTest, EqualWholeDistancesKeepTheirOrder) {
    Perso& a = MakeSeer(2, {0, 0, 0});
    a.PerceptionCount = 3;
    a.Perceptions[0] = {10.9f, 5, 3, 0, 0, 0.0f};
    a.Perceptions[1] = {10.1f, 6, 3, 0, 0, 0.0f};
    a.Perceptions[2] = {3.0f, 7, 3, 0, 0, 0.0f};
    // The slots must hold living characters, as aging drops entries of inactive ones. They stand
    // behind the viewer so that no sighting replaces the distances written above.
    MakeSeer(5, {0, 0, -900});
    MakeSeer(6, {0, 0, -900});
    MakeSeer(7, {0, 0, -900});
    UpdatePerception();
    ASSERT_EQ(a.PerceptionCount, 3);
    EXPECT_EQ(a.Perceptions[0].slot, 7);
    EXPECT_EQ(a.Perceptions[1].slot, 5);
    EXPECT_EQ(a.Perceptions[2].slot, 6);
}

// Nine entries fill the list. A newcomer in sight is then refused, and so is the renewal of a
// character already listed.
TEST_F(PerceptionListTest, FullListRefusesNewcomersAndRefreshes) {
    Perso& a = MakeSeer(2, {0, 0, 0});
    for (int i = 0; i < 9; ++i)
        MakeSeer(10 + i, {0, 0, -300.0f - 10.0f * static_cast<float>(i)});
    UpdatePerception(); // nobody in sight yet
    EXPECT_EQ(a.PerceptionCount, 0);
    for (int i = 0; i < 9; ++i)
        a.Perceptions[i] = {100.0f, 10 + i, 2, 0, 0, 8.0f};
    a.PerceptionCount = 9;
    SetPersoPosition(10, {0, 0, 100}); // listed, now in sight
    MakeSeer(20, {0, 0, 200});         // new, in sight
    UpdatePerception();
    EXPECT_EQ(a.PerceptionCount, 9);
    EXPECT_EQ(FindPerceptionEntry(a, 20), -1);
    const int row = FindPerceptionEntry(a, 10);
    ASSERT_NE(row, -1);
    // Slot 10 is in sight and listed, yet it ends as remembered, because the full list does not
    // take the new sighting. Recording it directly returns -1 for the same reason.
    EXPECT_EQ(a.Perceptions[row].kind, PERCEIVED_REMEMBERED);
    EXPECT_EQ(RecordPerception(2, 10, PERCEIVED_SEEN), -1);
}

TEST_F(PerceptionListTest, MemoryDecaysByFourFrameTimesAndZeroNeverDecays) {
    FrameTime = 0.25;
    Perso& a = MakeSeer(2, {0, 0, 0});
    MakeSeer(3, {0, 0, -300});
    // The memory time is set before recording, since the entry takes its starting value from it.
    a.TimeMemory = 2.5f;
    ComputeRelativeDirection(2, 3);
    ASSERT_EQ(RecordPerception(2, 3, PERCEIVED_SEEN), 0);
    // One call takes 4 x 0.25 = 1 from the memory: 2.5 becomes 1.5, then 0.5, and the third call
    // uses up the rest and removes the entry.
    AgePerceptionMemory(2);
    EXPECT_FLOAT_EQ(a.Perceptions[0].memory, 1.5f);
    AgePerceptionMemory(2);
    EXPECT_FLOAT_EQ(a.Perceptions[0].memory, 0.5f);
    AgePerceptionMemory(2);
    EXPECT_EQ(a.PerceptionCount, 0);

    // A memory time of 0 means no limit. The entry survives 100 calls with its value still 0
    // instead of being taken for one that has run out.
    a.TimeMemory = 0.0f;
    RecordPerception(2, 3, PERCEIVED_SEEN);
    for (int i = 0; i < 100; ++i)
        AgePerceptionMemory(2);
    ASSERT_EQ(a.PerceptionCount, 1);
    EXPECT_EQ(a.Perceptions[0].memory, 0.0f);
    // An entry without a time limit still goes when its character is dead, or it would stay for
    // good.
    TabPerso[3].Life = 0; // gone
    AgePerceptionMemory(2);
    EXPECT_EQ(a.PerceptionCount, 0);
}

// Removal fills the gap with the last entry. Dropping slot 5 from row 0 brings slot 6 there, and
// that row must be looked at again; moving on to row 1 would leave the inactive slot 6 in the
// list.
TEST_F(PerceptionListTest, RemovalExaminesTheEntryMovedIn) {
    Perso& a = MakeSeer(2, {0, 0, 0});
    MakeSeer(4, {0, 0, -300});
    a.PerceptionCount = 3;
    a.Perceptions[0] = {1.0f, 5, 2, 0, 0, 1.0f}; // slot 5 inactive
    a.Perceptions[1] = {1.0f, 4, 2, 0, 0, 1.0f};
    a.Perceptions[2] = {1.0f, 6, 2, 0, 0, 1.0f}; // slot 6 inactive, moved into row 0
    AgePerceptionMemory(2);
    ASSERT_EQ(a.PerceptionCount, 1);
    EXPECT_EQ(a.Perceptions[0].slot, 4);
}

// The characters to alert are those the source has listed. At radius 300 the one at 100 learns of
// slot 2 and the one at 500 does not. It gets a remembered entry, since it has not seen the source
// itself.
TEST_F(PerceptionListTest, AlertReachesOnlyThoseNearerThanTheRadius) {
    Perso& s = MakeSeer(2, {0, 0, 0});
    MakeSeer(3, {0, 0, -100}, 0);
    MakeSeer(4, {0, 0, -500}, 0);
    s.PerceptionCount = 2;
    s.Perceptions[0] = {100.0f, 3, 2, 0, 0, 1.0f};
    s.Perceptions[1] = {500.0f, 4, 2, 0, 0, 1.0f};
    AlertNearbyCharacters(2, 300.0f);
    EXPECT_EQ(FindPerceptionEntry(TabPerso[3], 2), 0);
    EXPECT_EQ(TabPerso[3].Perceptions[0].kind, PERCEIVED_REMEMBERED);
    EXPECT_EQ(TabPerso[4].PerceptionCount, 0);
}

class TargetTest : public brask_test::PerceptionTest {};

// Finding and picking differ here: the search returns the other form, but picking it as a target
// is refused. Both slots are tried because the rule must hold in either direction.
TEST_F(TargetTest, PickVisibleTargetNeverTakesTheOtherHeroForm) {
    for (int slot : {0, 1}) {
        const int other = 1 - slot;
        Perso& a = MakeSeer(slot, {0, 0, 0}, 0, CLASS_HERO);
        MakeSeer(other, {0, 0, 100}, 0, CLASS_HERO);
        a.PerceptionCount = 1;
        a.Perceptions[0] = {100.0f, other, 2, 0, 0, 1.0f};
        EXPECT_EQ(FindPerceivedTarget(slot), other);
        EXPECT_FALSE(PickVisibleTarget(slot)) << slot;
        MakeSeer(7, {0, 0, 200}, 0, CLASS_MUMI);
        // A second character further away does not help. The first seen entry decides, and its
        // refusal ends the pick without trying the next one.
        a.Perceptions[1] = {200.0f, 7, 2, 0, 0, 1.0f};
        a.PerceptionCount = 2;
        EXPECT_FALSE(PickVisibleTarget(slot)) << "the first seen entry is the other form";
        ResetCharacterTable();
    }
}

TEST_F(TargetTest, HostileSeenEntryComesBeforeNearerFriends) {
    Perso& a = MakeSeer(2, {0, 0, 0}, 0, CLASS_GAZE);
    MakeSeer(3, {0, 0, 100}, 0, CLASS_GAZE);
    MakeSeer(4, {0, 0, 300}, 0, CLASS_HERO);
    a.PerceptionCount = 2;
    a.Perceptions[0] = {100.0f, 3, 2, 0, 0, 1.0f};
    a.Perceptions[1] = {300.0f, 4, 2, 0, 0, 1.0f};
    // The hostile character at 300 wins over the friend at 100, so the relation counts before the
    // distance. RelativeDirection is left describing the chosen target.
    EXPECT_EQ(FindPerceivedTarget(2), 4);
    EXPECT_FLOAT_EQ(RelativeDirection.distance, 300.0f);
    // With kind 3 the hostile entry no longer counts as seen, and the search falls back to the
    // friend.
    a.Perceptions[1].kind = 3;
    EXPECT_EQ(FindPerceivedTarget(2), 3);
}

TEST_F(TargetTest, DeadTargetIsNeverChosen) {
    Perso& a = MakeSeer(2, {0, 0, 0}, 0, CLASS_GAZE);
    a.Ctrl = CTRL_AUTO;
    Perso& hero = MakeSeer(3, {0, 0, 100}, 0, CLASS_HERO);
    // A life of 1 already counts as dead for targeting, so the check is not simply for zero.
    hero.Life = 1;
    a.PerceptionCount = 1;
    a.Perceptions[0] = {100.0f, 3, 2, 0, 0, 1.0f};
    UpdateCharacterAI(2);
    EXPECT_EQ(a.Status, S_WAIT);
    a.Status = S_ATTACK;
    // Even a target set by hand finds no entry while its life is that low. Raising it to 50 makes
    // the same list entry usable again.
    a.AttackTarget = 3;
    EXPECT_EQ(FindAttackTargetEntry(a), -1);
    hero.Life = 50;
    ChooseAttackTarget(2);
    EXPECT_EQ(a.Status, S_ATTACK);
    EXPECT_EQ(a.AttackTarget, 3);
    EXPECT_FLOAT_EQ(a.AttackTimer, ATTACK_DECISION_PERIOD);
}

// Members of one class do not fight back against each other, with CLASS_ELEC as the exception
// among the cases. Different classes can be at peace too, as CLASS_HOWL and CLASS_GAZE show.
TEST_F(TargetTest, ProvocationFollowsTheClassRelation) {
    struct Case {
        int attacker;
        int victim;
        bool attacks;
    } cases[] = {{CLASS_GAZE, CLASS_GAZE, false},
                 {CLASS_SCOR, CLASS_SCOR, false},
                 {CLASS_ELEC, CLASS_ELEC, true},
                 {CLASS_HERO, CLASS_GAZE, true},
                 {CLASS_HOWL, CLASS_GAZE, false}};
    for (const Case& c : cases) {
        ResetCharacterTable();
        MakeSeer(2, {0, 0, 0}, 0, c.attacker);
        Perso& v = MakeSeer(3, {0, 0, 100}, 0, c.victim);
        v.Ctrl = CTRL_AUTO;
        ProvokeCharacter(2, 3);
        EXPECT_EQ(v.Status == S_ATTACK, c.attacks) << c.attacker << " on " << c.victim;
        if (c.attacks) {
            EXPECT_EQ(v.AttackTarget, 2);
            EXPECT_FLOAT_EQ(v.AttackTimer, PROVOKED_ATTACK_TIME);
        }
    }
    // The hero forms are never provoked.
    MakeSeer(5, {0, 0, 0}, 0, CLASS_GAZE);
    Perso& hero = MakeSeer(0, {0, 0, 100}, 0, CLASS_HERO);
    // Automatic control matches that of the victims above, so the refusal comes from the hero slot
    // and not from the control mode.
    hero.Ctrl = CTRL_AUTO;
    ProvokeCharacter(5, 0);
    EXPECT_NE(hero.Status, S_ATTACK);
}

// The number of draws matters as much as the result, because a shared generator that is one draw
// off changes everything random that follows.
TEST_F(TargetTest, ChooseAttackDrawsOncePerFittingAttack) {
    Perso& a = MakeSeer(2, {0, 0, 0});
    a.MaxAttack = 3;
    a.TargetDistance = 100.0f;
    for (AttackDef& d : a.Attacks) {
        d.used = 1;
        d.distMin = 0.0f;
        d.distMax = 500.0f;
        d.freqFire = 50;
        d.anim = -1;
    }
    a.RunningAttack = -1;
    // The target is at 100 and this attack reaches 50. Attacks 0 and 2 remain, so r0 belongs to
    // attack 0 and r1 to attack 2.
    a.Attacks[1].distMax = 50.0f; // out of range: no draw
    // The draws the generator gives from seed 1.
    platform::RandomGenerator g(1);
    const double r0 = g.Next() / 32767.0 * 100.0;
    const double r1 = g.Next() / 32767.0 * 100.0;
    platform::GameSeed(1);
    ChooseAttack(2);
    // The last start wins RunningAttack; both draws were taken.
    const int expected = r1 <= 50.0 ? 2 : (r0 <= 50.0 ? 0 : -1);
    EXPECT_EQ(a.RunningAttack, expected);
    platform::RandomGenerator after(1);
    after.Next();
    after.Next();
    // After two draws the shared generator must give the third value of the sequence. A draw for
    // the attack out of range would have moved it on to the fourth.
    EXPECT_EQ(platform::GameRandom(), after.Next());
    // A running attack draws nothing.
    a.RunningAttack = 0;
    platform::GameSeed(1);
    ChooseAttack(2);
    // The first value of the sequence is still waiting, which shows that the running attack ended
    // the choice before a draw.
    EXPECT_EQ(platform::GameRandom(), platform::RandomGenerator(1).Next());
}

class WalkTest : public brask_test::PerceptionTest {};

TEST_F(WalkTest, FaceGoalTurnsTowardGoalsOnBothSides) {
    for (float side : {-1.0f, 1.0f}) {
        ResetCharacterTable();
        Perso& a = MakeSeer(2, {0, 0, 0});
        a.Goal = {400.0f * side, 0.0f, -100.0f};
        const float before = std::fabs(SideOfPoint(a.Root.parts.front(), a.Goal));
        for (int i = 0; i < 30; ++i)
            FaceGoal(2);
        // The side value is near zero when the goal is straight ahead and also when it is straight
        // behind, so a small value alone does not prove the turn.
        const float after = std::fabs(SideOfPoint(a.Root.parts.front(), a.Goal));
        EXPECT_LT(after, before) << side;
        EXPECT_LT(after, 0.05f) << side;
        // Facing it, not turned away.
        Zarngen::CQuaternion q;
        a.Root.parts.front().GetRotation(q, *Zarngen::RootTransform);
        CVector3 ahead;
        Zarngen::QuatRotate(ahead, q, CVector3{0, 0, -1});
        // Forward is -z in the bone's own space. Facing a goal at x 400, z -100 gives an x part of
        // about 0.97, while facing away would give the opposite sign.
        EXPECT_GT(ahead.x * side, 0.5f) << side;
    }
}

TEST_F(WalkTest, AttackerThatLostSightApproachesThenEnds) {
    Perso& a = MakeSeer(2, {0, 0, 0}, 0, CLASS_GAZE);
    a.Ctrl = CTRL_AUTO;
    MakeSeer(3, {0, 0, -300}, 0, CLASS_HERO);
    a.PerceptionCount = 1;
    // Kind 3 marks a target that is known but not in sight. The attacker walks toward it instead
    // of attacking from where it stands.
    a.Perceptions[0] = {300.0f, 3, 3, 0, 0, 8.0f};
    StartAttack(a, 0, 5.0f);
    UpdateAttack(2);
    EXPECT_EQ(a.Status, S_ATTACK); // still approaching
    // At 19.9 the approach has arrived and the attack ends, which also clears the target.
    SetPersoPosition(3, {0, 0, -19.9f});
    UpdateAttack(2);
    EXPECT_EQ(a.Status, S_WAIT);
    EXPECT_EQ(a.AttackTarget, -1);

    StartAttack(a, 0, 5.0f);
    SetPersoPosition(3, {0, 0, -300});
    // The target is back at 300, so distance cannot be what ends the attack this time; the touch
    // is.
    a.TouchedSlot = 3;
    UpdateAttack(2);
    EXPECT_EQ(a.Status, S_WAIT) << "touching ends it";
    StartAttack(a, 0, 5.0f);
    // The touch from before is ignored once collision is off, so the approach goes on.
    a.Flags |= F_NOCOL;
    UpdateAttack(2);
    EXPECT_EQ(a.Status, S_ATTACK) << "no touch without collision";
}

TEST_F(WalkTest, GoalsTrajectoriesAndCollisionCommands) {
    Perso& a = MakeSeer(5, {0, 0, 0});
    // 49 is just inside the arrival limit of 50, so the first update already ends the run. The
    // later goal at 60 is outside and keeps the character walking.
    CharacterRunTo(5, {0, 0, 49});
    EXPECT_EQ(a.Status, S_GOTORUN);
    EXPECT_TRUE(a.Flags & F_RUNNING);
    UpdateCharacterAI(5);
    EXPECT_EQ(a.Status, S_WAIT) << "within 50 in x and z";
    CharacterGoTo(5, {0, -500, 60});
    EXPECT_FALSE(a.Flags & F_RUNNING);
    UpdateCharacterAI(5);
    EXPECT_EQ(a.Status, S_GOTO);

    HandCharacterToFollower(5);
    EXPECT_EQ(a.Status, S_CARRIED);
    EXPECT_TRUE(a.Flags & F_FLYING);
    SetCharacterCollision(5, 0);
    // Switching collision off also ends the flying state set by the handover, so F_NOCOL is the
    // one left of the two flags.
    EXPECT_EQ(a.Flags & (F_FLYING | F_NOCOL), F_NOCOL);
    SetCharacterCollision(5, 1);
    EXPECT_FALSE(a.Flags & F_NOCOL);
}

} // namespace
