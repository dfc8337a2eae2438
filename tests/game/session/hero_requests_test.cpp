// Movement requests by group and animation, turning, the control switch,
// falls, attack starts and node normalising.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math_helpers.h"
#include "game/session/hero_control.h"
#include "game/session/hero_requests.h"
#include "tests/game/session/character_fixture.h"

namespace brask_test {
namespace {

using namespace Brask;
using Zarngen::CVector3;

using Request = void (*)(int);

// One row of the request table: the starting animation, an optional gap in the group, and what the
// request must lead to.
struct RequestCase {
    const char* what;
    Request request;
    int from;     // the running animation
    int missing;  // an id the group lacks, -1 none
    int expected; // the animation after the request
    float blend;  // the blend frames requested, -1 not checked
};

// Holds the starting and expected animations of all rows below, so a row lacks an animation only
// where its missing field removes it.
const int kIds[] = {A_STAT,        A_WALK,         A_RUN,          A_BACK,    A_LEFT,      A_RIGHT,
                    A_STRAFE_LEFT, A_STRAFE_RIGHT, A_GETUP,        A_GETDOWN, A_STARTWALK, A_STARTRUN,
                    A_ROLL,        A_ROLLBACK,     A_STARTBACKRUN, A_BACKRUN, A_STARTBACK};

// Rows with blend -1 are refusals, where the running animation stays. A fallback row removes the
// preferred id: without A_STARTWALK, a walk from standing goes straight to A_WALK with 4 blend
// frames instead of 1.
const RequestCase kRequests[] = {
    {"walk from standing starts", RequestWalkForward, A_STAT, -1, A_STARTWALK, 1.0f},
    {"walk while walking", RequestWalkForward, A_WALK, -1, A_WALK, 1.0f},
    {"walk from a run", RequestWalkForward, A_RUN, -1, A_WALK, 4.0f},
    {"walk without a start", RequestWalkForward, A_STAT, A_STARTWALK, A_WALK, 4.0f},
    {"run from standing starts", RequestRunForward, A_STAT, -1, A_STARTRUN, 1.0f},
    {"run while walking", RequestRunForward, A_WALK, -1, A_RUN, 1.0f},
    {"back from standing starts", RequestWalkBackward, A_STAT, -1, A_STARTBACK, 1.0f},
    {"back while backing", RequestWalkBackward, A_BACK, -1, A_BACK, 1.0f},
    {"back without a start", RequestWalkBackward, A_STAT, A_STARTBACK, A_BACK, 3.0f},
    {"back run from standing starts", RequestRunBackward, A_STAT, -1, A_STARTBACKRUN, 1.0f},
    {"back run after its start", RequestRunBackward, A_STARTBACKRUN, -1, A_BACKRUN, 3.0f},
    {"back run without one", RequestRunBackward, A_STARTBACKRUN, A_BACKRUN, A_BACK, 3.0f},
    {"strafe from standing", RequestStrafeLeft, A_STAT, -1, A_STRAFE_LEFT, 0.0f},
    {"strafe while walking", RequestStrafeRight, A_WALK, -1, A_STRAFE_RIGHT, 1.0f},
    {"roll", RequestRollForward, A_STAT, -1, A_ROLL, 1.0f},
    {"no roll out of a back roll", RequestRollForward, A_ROLLBACK, -1, A_ROLLBACK, -1.0f},
    {"no back roll out of a roll", RequestRollBackward, A_ROLL, -1, A_ROLL, -1.0f},
    {"get down from standing", RequestGetDown, A_STAT, -1, A_GETDOWN, 1.0f},
    {"get down from a run", RequestGetDown, A_RUN, -1, A_GETDOWN, 1.0f},
    {"no get down from a roll", RequestGetDown, A_ROLL, -1, A_ROLL, -1.0f},
    {"no get up while walking", RequestGetUp, A_WALK, -1, A_WALK, -1.0f},
};

class HeroRequestTest : public CharacterTest {
  protected:
    Perso& Mover(int slot) {
        Perso& p = MakeCharacter(slot, std::vector<int>(std::begin(kIds), std::end(kIds)));
        // A zero priority keeps the setup itself from blocking the request under test.
        p.AnimPriority = 0;
        return p;
    }
    // Puts the character into an animation without a blend, then drops the priority again so that
    // the starting animation cannot hold off the next request.
    static void Start(int slot, int anim) {
        Perso& p = TabPerso[slot];
        PlayCharacterAnim(slot, anim, 0.0f);
        p.AnimPriority = 0;
    }
};

TEST_F(HeroRequestTest, EachRequestChoosesByGroupAndAnimation) {
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.what);
        // Each row starts from a fresh table; otherwise an id removed for one row would still be
        // missing in the next.
        ResetCharacterTable();
        Perso& p = Mover(2);
        // An entry of -1 in the group's table means that the group has no such animation.
        if (c.missing >= 0) p.AnimTable[0][c.missing] = -1;
        Start(2, c.from);
        c.request(2);
        EXPECT_EQ(p.Anim, c.expected);
        // The time is checked only when the animation changes. Walking while walking lists 1
        // frame, but nothing new starts, so AnimTime says nothing about it.
        if (c.blend >= 0.0f && c.expected != c.from) {
            EXPECT_FLOAT_EQ(p.AnimTime, -c.blend); // a blend starts that many frames early
        }
    }
}

TEST_F(HeroRequestTest, GetUpLeavesTheCrouchedGroup) {
    Perso& p = Mover(2);
    // Group 1 gets the same animations as group 0, so the crouched character can play A_STAT
    // before it gets up.
    for (int id : kIds)
        p.AnimTable[1][id] = p.AnimTable[0][id];
    p.AnimGroup = 1;
    Start(2, A_STAT);
    RequestGetUp(2);
    EXPECT_EQ(p.AnimGroup, 0);
    EXPECT_EQ(p.Anim, A_GETUP);
    // A running animation of higher priority keeps the group.
    p.AnimGroup = 1;
    Start(2, A_STAT);
    // One above the priority of A_GETUP is enough to refuse it. The group must then stay 1, since
    // a change of group without the animation would leave the two out of step.
    p.AnimPriority = AnimNameTable[A_GETUP].priority + 1;
    RequestGetUp(2);
    EXPECT_EQ(p.AnimGroup, 1);
}

TEST_F(HeroRequestTest, OnlyTheCurrentFormsRequestsMarkTheHeroMoving) {
    Mover(0);
    Mover(2);
    // Both slots hold a character that can move, so only the choice of current form decides
    // whether HeroMoving is set.
    CurrentHeroForm = 0;
    HeroMoving = 0;
    RequestWalkForward(2);
    EXPECT_EQ(HeroMoving, 0);
    RequestRollBackward(0);
    EXPECT_EQ(HeroMoving, 1);
}

// Mode 1 switches control on, mode 0 switches it off and mode 2 leaves it as it was. With mode 1 a
// life of 1 is already too low, so control stays off. The look deltas are zeroed in each case,
// also when the switch does not change.
TEST_F(HeroRequestTest, ControlIsRefusedToADeadHeroAndLookDeltasClear) {
    struct Case {
        int life;
        int before;
        int mode;
        int after;
    };
    for (const Case& c :
         {Case{100, 0, 1, 1}, Case{1, 0, 1, 0}, Case{100, 1, 0, 0}, Case{100, 1, 2, 1}, Case{100, 0, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.life << " " << c.mode);
        TabPerso[CurrentHeroForm].Life = c.life;
        HeroControlEnabled = c.before;
        LookDeltaYaw = 0.5f;
        LookDeltaPitch = -0.5f;
        SetHeroControl(c.mode);
        EXPECT_EQ(HeroControlEnabled, c.after);
        EXPECT_EQ(LookDeltaYaw, 0.0f);
        EXPECT_EQ(LookDeltaPitch, 0.0f);
    }
    // The switch is a global, so it is put back to off after the last case.
    HeroControlEnabled = 0;
}

// Checks one turn in three forms: the heading in radians, the packed 12-bit angle and the real
// rotation of the root bone.
TEST_F(HeroRequestTest, TurningAgreesWithTheHeadingTheBoneGives) {
    Perso& p = Mover(2);
    SetPersoPosition(2, {100, 0, 50});
    // The bone lies 10 units from the character's position, so turning about the position instead
    // of the bone would move it and fail the pivot check.
    p.Root.parts.front().SetPosition(*Zarngen::RootTransform, {110, 0, 50}); // the pivot
    TurnCharacter(2, 0.5f);
    EXPECT_FLOAT_EQ(p.Heading, 0.5f);
    // The conversion truncates: 0.5 radians is 325.9 units of 4096 to a turn, stored as 325 in
    // bits 12 to 23 of Angles. PrevAngles must not change with it.
    const std::uint32_t units = static_cast<std::uint32_t>(0.5f * 4096.0f / 6.2831855f);
    EXPECT_EQ((p.Angles >> 12) & 0xFFF, units);
    EXPECT_EQ((p.PrevAngles >> 12) & 0xFFF, 0u);
    // The pivot stays; the bone's forward axis (-z) now has the same heading.
    const CVector3 pivot = [&] {
        CVector3 v;
        return Zarngen::GetWorldPosition(v, p.Root.parts.front());
    }();
    EXPECT_NEAR(pivot.x, 110.0f, 1e-3f);
    EXPECT_NEAR(pivot.z, 50.0f, 1e-3f);
    Zarngen::CQuaternion rotation;
    p.Root.parts.front().GetRotation(rotation, *Zarngen::RootTransform);
    CVector3 ahead, point;
    // A point 100 units along the bone's -z axis is enough to measure its direction from the
    // pivot.
    Zarngen::QuatRotate(ahead, rotation, CVector3{0, 0, -100});
    pivot.Add(point, ahead);
    const int measured = Zarngen::HeadingToPoint(point, pivot) & Zarngen::ANGLE_MASK;
    // The measured heading is half a turn, 2048 units, away from the packed one: 2048 + 325 =
    // 2373. One unit of tolerance covers the rounding.
    const int expected = (2048 + static_cast<int>(units)) & Zarngen::ANGLE_MASK;
    EXPECT_NEAR(measured, expected, 1);

    // A negative heading keeps its 12 bits.
    TurnCharacter(2, -1.0f);
    // The heading is now 0.5 - 1.0 = -0.5, which truncates to -325 and is stored as 4096 - 325 =
    // 3771. The value goes through a signed integer first because converting a negative float
    // straight to unsigned is undefined.
    EXPECT_EQ((p.Angles >> 12) & 0xFFF, static_cast<std::uint32_t>(static_cast<std::int32_t>(
                                            std::trunc(-0.5f * 4096.0f / 6.2831855f))) &
                                            0xFFF);
}

// The heading adds up over the whole test, so each expected value depends on the calls before it
// and their order matters.
TEST_F(HeroRequestTest, TurnVariantsAndTheirAnimations) {
    Perso& p = Mover(2);
    FrameTime = 0.1;
    p.SpeedRot = 0.5f;
    // With SpeedRot 0.5 and FrameTime 0.1 one step is 0.2 radians. A second argument of 0 also
    // plays the turn animation; 1 turns the character but leaves its animation alone.
    TurnLeftStep(2, 0);
    EXPECT_FLOAT_EQ(p.Heading, -0.2f);
    EXPECT_EQ(p.Anim, A_LEFT);
    Start(2, A_STAT);
    TurnRightStep(2, 1);
    EXPECT_FLOAT_EQ(p.Heading, 0.0f);
    EXPECT_EQ(p.Anim, A_STAT);
    // Left and right both turn by -a.
    TurnCharacterLeft(2, 1, 0.25f);
    // From 0 the two calls give -0.25 and then -0.5. They differ in the animation, and only this
    // one may play it, hence A_RIGHT.
    TurnCharacterRight(2, 0, 0.25f);
    EXPECT_FLOAT_EQ(p.Heading, -0.5f);
    EXPECT_EQ(p.Anim, A_RIGHT);
    Start(2, A_STAT);
    // A zero angle plays no turn animation, even though the flag allows one.
    TurnCharacterBy(2, 0, 0.0f);
    EXPECT_EQ(p.Anim, A_STAT);
    // The angle is subtracted, so -0.5 brings the heading from -0.5 back to 0, and its sign picks
    // the left animation.
    TurnCharacterBy(2, 0, -0.5f);
    EXPECT_FLOAT_EQ(p.Heading, 0.0f);
    EXPECT_EQ(p.Anim, A_LEFT);
    // Heading is not wrapped and keeps all 5120 units, about 7.85 radians, while the packed angle
    // keeps 12 bits: 5120 - 4096 = 1024.
    TurnCharacterUnits(2, 4096 + 1024);
    EXPECT_FLOAT_EQ(p.Heading, 5120.0f * 6.2831855f / 4096.0f);
    EXPECT_EQ((p.Angles >> 12) & 0xFFF, 1024u);
}

TEST_F(HeroRequestTest, FallsAttacksAndNormalisedNodes) {
    Perso& p = Mover(2);
    p.Pos = {1, 2, 3};
    // The start of the fall is taken from Pos, so Pos must be current when the fall begins.
    StartFalling(2);
    EXPECT_TRUE(p.Flags & F_FALLING);
    EXPECT_EQ(p.FallStart.y, 2.0f);

    p.Attacks[1].anim = A_ROLL;
    p.Attacks[2].anim = -1;
    // An attack whose animation is -1 still becomes the running attack, but the character goes on
    // with A_STAT.
    StartAttackAnim(2, 2);
    EXPECT_EQ(p.RunningAttack, 2);
    EXPECT_EQ(p.Anim, A_STAT);
    StartAttackAnim(2, 1);
    EXPECT_EQ(p.RunningAttack, 1);
    EXPECT_EQ(p.Anim, A_ROLL);
    EXPECT_FLOAT_EQ(p.AnimTime, -1.0f);
    Start(2, A_STAT);
    // The same attack blends over 3 frames for this class instead of 1. Start has just put the
    // time back to 0, so the -3 comes from this attack.
    p.Class = CLASS_DEAD;
    StartAttackAnim(2, 1);
    EXPECT_FLOAT_EQ(p.AnimTime, -3.0f);

    Zarngen::CTransform node;
    // The quaternion has length 5, from 3 and 4, so normalising must give 0.6 and 0.8.
    node.SetRotation(*node.parent, Zarngen::CQuaternion{0, 0, 3, 4});
    NormalizeNodeRotation(node);
    EXPECT_FLOAT_EQ(node.localRotation.z, 0.6f);
    EXPECT_FLOAT_EQ(node.localRotation.w, 0.8f);
}

} // namespace
} // namespace brask_test
