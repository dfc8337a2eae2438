// The character and hero-form commands over characters built in code: each
// instruction's effect, the words it reads and whether it ends the turn.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/data/scripts.h"
#include "game/session/game_session.h"
#include "game/session/hero_record.h"
#include "game/session/perso.h"
#include "tests/game/data/script_commands_fixture.h"

using namespace Brask;
using namespace brask_test;

namespace {

// The effect is a function and not a value, so it is worked out after the step has run and not
// while the table is being built.
struct Row {
    std::string what;
    Words code;
    int heroForm;             // CurrentHeroForm before the step
    int yields;               // the step's result
    std::function<bool()> ok; // the effect
};

} // namespace

TEST(ScriptAnimNames, LookupIsExactAndRoundTrips) {
    ASSERT_EQ(ScriptAnimNames.size(), 82u);
    // The table has 82 entries but the round trip stops at index 80. Index 81 is not a playable
    // animation either: the PLAY_ANIM test below counts it among the bad ones.
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(FindAnimByName(ScriptAnimNames[static_cast<std::size_t>(i)]), i) << i;
    EXPECT_EQ(FindAnimByName("A_STRAFE_LEFT"), 15);
    EXPECT_EQ(FindAnimByName("A_USER_10"), 80);
    EXPECT_EQ(FindAnimByName(""), -1);
    // Case and trailing spaces count, so near misses give -1 like unknown names.
    EXPECT_EQ(FindAnimByName("a_stat"), -1);
    EXPECT_EQ(FindAnimByName("A_STAT "), -1);
}

TEST_F(ScriptCommandsTest, CharacterCommandsByTable) {
    // Under the hero rule, naming either form means the active one: Ruze with form 1 active
    // reaches character 1. CHARACTER_VISIBLE is an exception and acts on the form named, while
    // CHARACTER_NICE sets both. A missing character still has its words read, and the getters then
    // store a fixed answer, 0 for life and -1 for keys and positions. Positions are cut towards
    // zero: -20.9 gives -20, not -21.
    const Row rows[] = {
        {"CHARACTER_RUN hero rule", Op(109, {W(N_RUZE)}), 1, 0,
         [] { return (P(1).Flags & F_RUNNING) && !(P(0).Flags & F_RUNNING); }},
        {"CHARACTER_WALK", Op(108, {W(N_JACK)}), 0, 0, [] { return !(P(JACK).Flags & F_RUNNING); }},
        {"CHARACTER_GOD hero rule", Op(175, {W(N_VYRA), W(1)}), 0, 0,
         [] { return (P(0).Flags & F_GOD) && !(P(1).Flags & F_GOD); }},
        {"CHARACTER_VISIBLE no hero rule", Op(180, {W(N_RUZE), W(0)}), 1, 0,
         [] { return !(P(0).Flags & F_VISIBLE) && (P(1).Flags & F_VISIBLE); }},
        {"CHARACTER_SOUL off clears souls", Op(183, {W(N_JACK), W(0)}), 0, 0,
         [] { return P(JACK).Souls == 0 && !(P(JACK).Flags & F_SOUL); }},
        {"CHARACTER_NICE on a form sets both", Op(189, {W(N_RUZE), W(1)}), 0, 0,
         [] { return (P(0).Flags & F_NICE) && (P(1).Flags & F_NICE); }},
        {"CHARACTER_NICE on jack only", Op(189, {W(N_JACK), W(1)}), 0, 0,
         [] { return (P(JACK).Flags & F_NICE) && !(P(0).Flags & F_NICE); }},
        {"SET_CHARACTER_CULL_FLAG 1 clears", Op(167, {W(N_JACK), W(1)}), 0, 0,
         [] { return !(P(JACK).RenderFlags & 0x200u); }},
        {"SET_CHARACTER_CULL_FLAG 0 sets", Op(167, {W(N_JACK), W(0)}), 0, 0,
         [] { return (P(JACK).RenderFlags & 0x200u) != 0; }},
        {"ADD_LIFE without bound", Op(91, {W(N_JACK), Int(50)}), 0, 0, [] { return P(JACK).Life == 150; }},
        {"GET_LIFE hero rule", Op(92, {W(N_RUZE), Var(1)}), 1, 0, [] { return V(1) == 77; }},
        {"GET_LIFE missing stores 0", Op(92, {W(N_NOBODY), Var(1)}), 0, 0, [] { return V(1) == 0; }},
        {"GET_CHARACTER_KEY", Op(128, {W(N_JACK), Var(2)}), 0, 0, [] { return V(2) == 4; }},
        {"GET_CHARACTER_KEY missing", Op(128, {W(N_NOBODY), Var(2)}), 0, 0, [] { return V(2) == -1; }},
        {"GET_CHARACTER_POS truncates", Op(188, {W(N_JACK), Var(1), Var(2), Var(3)}), 0, 0,
         [] { return V(1) == 10 && V(2) == -20 && V(3) == 30; }},
        {"GET_CHARACTER_POS missing", Op(188, {W(N_NOBODY), Var(1), Var(2), Var(3)}), 0, 0,
         [] { return V(1) == -1 && V(2) == -1 && V(3) == -1; }},
        {"GET_NEAREST_TRAJECTORY_KEY missing", Op(124, {W(N_NOBODY), W(0), Var(4)}), 0, 0,
         [] { return V(4) == -1; }},
        {"SET_VIEW_ANGLE", Op(138, {W(N_JACK), Int(1024)}), 0, 0, [] { return P(JACK).ViewAngle == 1024; }},
        {"SET_SPEED_ROT", Op(139, {W(N_JACK), Real(2, 5000000)}), 0, 0,
         [] { return P(JACK).SpeedRot == 2.5f; }},
        {"SET_NOT_HERO_CLASS", Op(196, {W(N_JACK), W(3)}), 0, 0, [] { return P(JACK).NotHeroClass == 3; }},
        {"SET_OWNER_ITEM", Op(153, {Int(12)}), 0, 0, [] { return P(JACK).CarriedItem == 12; }},
        {"SET_OWNER_VIEW_DISTANCE", Op(158, {Real(400)}), 0, 0,
         [] { return P(JACK).ViewDistance == 400.0f; }},
        {"SET_TRANSPARENCY hero rule", Op(187, {W(N_RUZE), Real(0, 5000000)}), 1, 0,
         [] { return P(1).Transpa == 0.5f && P(0).Transpa == 0.0f; }},
        {"GET_VYRA_SOULS", Op(204, {Var(5)}), 0, 0, [] { return V(5) == 3; }},
        {"GET_OWNER_ANIM_GROUP", Op(141, {Var(6)}), 0, 0, [] { return V(6) == 0; }},
        {"SET_OWNER_ANIM_GROUP outside the groups", Op(51, {Int(40)}), 0, 0,
         [] { return P(JACK).AnimGroup == 0; }},
        {"SET_OWNER unknown gives the active form", Op(47, {W(N_NOBODY)}), 1, 0,
         [] { return OwnerIndex == 1 && TabScript[0].OwnerCharacter == 1; }},
        {"SET_OWNER jack", Op(47, {W(N_JACK)}), 1, 0, [] { return OwnerIndex == JACK; }},
        {"SET_OWNER Ruze while Vyra is active", Op(47, {W(N_RUZE)}), 1, 0, [] { return OwnerIndex == 1; }},
        {"WALK_TO yields", Op(52, {Real(100), Real(0), Real(0)}), 0, 1, [] { return true; }},
        {"RUN_TO yields", Op(54, {Real(100), Real(0), Real(0)}), 0, 1, [] { return true; }},
        {"ATTACK a missing target continues", Op(56, {W(N_NOBODY)}), 0, 0,
         [] { return P(JACK).AttackTarget == -1; }},
        {"ATTACK hero rule yields", Op(56, {W(N_RUZE)}), 1, 1, [] { return P(JACK).AttackTarget == 1; }},
        {"PLACE_OWNER", Op(46, {Real(5), Real(6), Real(7)}), 0, 0,
         [] { return P(JACK).Pos.x == 5.0f && P(JACK).Pos.z == 7.0f; }},
        {"DAMAGE_CHARACTER missing", Op(90, {W(N_NOBODY), Int(10)}), 0, 0,
         [] { return P(JACK).Life == 100; }},
        {"RELEASE_SOULS", Op(203), 0, 0, [] { return true; }},
        {"BECOME_VYRA on Vyra keeps her", Op(200), 1, 0, [] { return CurrentHeroForm == 1; }},
        {"BECOME_RUZE on Ruze keeps him", Op(201), 0, 0, [] { return CurrentHeroForm == 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The framework prepares the fixture once per test, not once per row, so it is rebuilt by
        // hand here. Without this, flags and lives changed by one row would leak into the next.
        TearDown();
        SetUp();
        // These values go in after SetUp, which would otherwise be free to replace them. The rows
        // count on them: life 77, three souls, key 4 and a position with fractions on both sides
        // of zero.
        P(0).Life = 77;
        P(1).Life = 77;
        P(1).Souls = 3;
        P(JACK).KeyTraject = 4;
        // Starts at no target, so the ATTACK row with a missing character can show that nothing
        // was chosen.
        P(JACK).AttackTarget = -1;
        P(JACK).Pos = {10.9f, -20.9f, 30.2f};
        CurrentHeroForm = row.heroForm;
        EXPECT_EQ(Step(row.code), row.yields);
        // Holds for the rows that yield as well: WALK_TO ends the turn but has moved past its
        // words, unlike the polling waits, which go back to their opcode.
        EXPECT_EQ(Pc(), static_cast<int>(row.code.size())) << "words read";
        EXPECT_TRUE(row.ok());
    }
}

// A test that holds steps over the two-word JUMP behind it and so enters the body; one that fails
// stops on the JUMP, which then leads past the body. IF_OWNER_STATUS is two words long, so it ends
// at 4 or at 2.
TEST_F(ScriptCommandsTest, TestsSkipTheJumpWhenTheyHold) {
    const Words jump = Op(SCRIPT_OP_JUMP, {W(40)});
    struct TestRow {
        std::string what;
        Words test;
        bool holds;
    };
    P(JACK).Status = 5;
    P(JACK).FlagSpeaking = 1;
    P(JACK).PerceptionCount = 2;
    // The sighting sits in the second entry, so the search has to go past the first. It names slot
    // 0, and Vyra counts as seen too because her name means the active form, which is slot 0 here.
    P(JACK).Perceptions[1].slot = 0;
    P(JACK).Perceptions[1].kind = 2;
    const TestRow rows[] = {
        {"IF_CHARACTER_EXISTS jack", Op(101, {W(N_JACK)}), true},
        {"IF_CHARACTER_EXISTS nobody", Op(101, {W(N_NOBODY)}), false},
        {"IF_OWNER_STATUS", Op(88, {W(5)}), true},
        {"IF_OWNER_STATUS other", Op(88, {W(1)}), false},
        {"IF_OWNER_SPEAKING", Op(159), true},
        {"IF_OWNER_SEES Ruze", Op(144, {W(N_RUZE)}), true},
        {"IF_OWNER_SEES Vyra while Ruze is active", Op(144, {W(N_VYRA)}), true},
        {"IF_OWNER_SEES nobody", Op(144, {W(N_NOBODY)}), false},
        {"IF_OWNER_ON_OBJECT unnamed", Op(157, {W(9)}), false},
    };
    for (const TestRow& row : rows) {
        SCOPED_TRACE(row.what);
        Words code = row.test;
        // The JUMP is appended so that there is something to skip; a single step must not run it.
        code.insert(code.end(), jump.begin(), jump.end());
        EXPECT_EQ(Step(code), 0);
        EXPECT_EQ(Pc(), static_cast<int>(row.test.size() + (row.holds ? 2 : 0)));
    }
}

TEST_F(ScriptCommandsTest, PlayAnimPlaysTheIndexAndNothingOutsideTheTable) {
    EXPECT_EQ(Step(Op(49, {W(15)})), 0);
    EXPECT_EQ(P(JACK).Anim, A_STRAFE_LEFT);
    for (std::int32_t bad : {81, 82, -1, 500}) {
        // Puts a known animation back before each bad index, so that an unchanged A_WALK proves
        // the command played nothing.
        PlayCharacterAnim(JACK, A_WALK, 0.0f);
        EXPECT_EQ(Step(Op(49, {W(bad)})), 0);
        EXPECT_EQ(P(JACK).Anim, A_WALK) << bad;
        // The waiting form still ends the turn on a bad index, but it must not set the wait flag:
        // with no animation started, nothing would clear it and the script would hang.
        EXPECT_EQ(Step(Op(50, {W(bad)})), 1);
        EXPECT_EQ(P(JACK).Flags & F_ANIMWAIT, 0u) << "nothing would end the wait";
    }
}

// The wait hangs on two things: the wait kind stored in the script and the F_ANIMWAIT flag on the
// owner. The script is released as soon as the flag goes.
TEST_F(ScriptCommandsTest, PlayAnimWaitYieldsUntilTheFlagGoes) {
    EXPECT_EQ(Step(Op(50, {W(A_WALK)})), 1);
    EXPECT_EQ(P(JACK).Anim, A_WALK);
    EXPECT_NE(P(JACK).Flags & F_ANIMWAIT, 0u);
    EXPECT_EQ(TabScript[0].WaitKind, WAIT_OWNER_ANIM);
    EXPECT_EQ(IsScriptWaiting(), 1);
    // Clears the flag by hand in place of an animation that has played to its end.
    P(JACK).Flags &= ~F_ANIMWAIT;
    EXPECT_EQ(IsScriptWaiting(), 0);
}

// A life of 1 marks a dead body here. Setting life to 0 therefore stores 1 and starts the dying
// animation, and a character already at 1 is left as it is.
TEST_F(ScriptCommandsTest, SetLifeLeavesBodiesAndKillsAtZero) {
    P(JACK).Life = 1;
    Step(Op(93, {W(N_JACK), Int(50)}));
    EXPECT_EQ(P(JACK).Life, 1) << "a dead body keeps its life";
    // Raised directly, since the command refuses to change a body and the next step would
    // otherwise do nothing.
    P(JACK).Life = 100;
    Step(Op(93, {W(N_JACK), Int(60)}));
    EXPECT_EQ(P(JACK).Life, 60);
    // A change that does not kill must leave the animation alone.
    EXPECT_EQ(P(JACK).Anim, A_STAT);
    Step(Op(93, {W(N_JACK), Int(0)}));
    EXPECT_EQ(P(JACK).Life, 1);
    EXPECT_EQ(P(JACK).Anim, A_DEADING);
}

TEST_F(ScriptCommandsTest, WaitOwnerIdlePollsUntilIdle) {
    // The command has no arguments, so a finished wait stops at 1 and an unfinished one at 0.
    const Words code = Op(65);
    for (int status : {S_WAIT, S_TRAJECT}) {
        P(JACK).Status = status;
        // Being on a trajectory counts as idle when the trajectory index is -1, that is, when
        // there is none to follow.
        P(JACK).Trajectory = -1;
        EXPECT_EQ(Step(code), 0) << status;
        EXPECT_EQ(Pc(), 1);
    }
    P(JACK).Status = S_TRAJECT;
    P(JACK).Trajectory = 0;
    EXPECT_EQ(Step(code), 1);
    EXPECT_EQ(Pc(), 0) << "runs again next frame";
}

// A control word of 0 on either form gives the player control, and 1 or 2 takes it away. The word
// is written to both forms whichever was named, so a change of form does not change who is in
// control, and what both had perceived is forgotten.
TEST_F(ScriptCommandsTest, SetCharacterControlOnAFormChangesBoth) {
    struct Case {
        std::int32_t name, word;
        int control;
    };
    for (const Case c : {Case{N_RUZE, 0, 1}, Case{N_VYRA, 2, 0}, Case{N_RUZE, 1, 0}}) {
        SCOPED_TRACE(c.word);
        // Set to the opposite of the expected result, so the check cannot pass on a value that was
        // already there.
        HeroControlEnabled = 1 - c.control;
        P(0).PerceptionCount = P(1).PerceptionCount = 3;
        Step(Op(102, {W(c.name), W(c.word)}));
        EXPECT_EQ(HeroControlEnabled, c.control);
        EXPECT_EQ(P(0).Ctrl, c.word);
        EXPECT_EQ(P(1).Ctrl, c.word);
        EXPECT_EQ(P(0).PerceptionCount + P(1).PerceptionCount, 0);
    }
    // Control starts switched off, so giving Jack the word 0 would show up if it wrongly turned
    // the hero's control on.
    HeroControlEnabled = 0;
    Step(Op(102, {W(N_JACK), W(0)}));
    EXPECT_EQ(P(JACK).Ctrl, 0);
    EXPECT_EQ(HeroControlEnabled, 0) << "only the forms give control back";
}

TEST_F(ScriptCommandsTest, MagicIsClampedToTheGauge) {
    // Values are held between 0 and 100: 150 is stored as 100 and -5 as 0, while 42 passes
    // unchanged. The gauge is a float in the record and comes back to the script as an integer.
    for (const auto& [value, gauge] : {std::pair{150, 100}, {-5, 0}, {42, 42}}) {
        Step(Op(209, {Int(value)}));
        EXPECT_EQ(HeroRecords[1].Magic, static_cast<float>(gauge)) << value;
        Step(Op(208, {Var(0)}));
        EXPECT_EQ(V(0), gauge);
    }
}

TEST_F(ScriptCommandsTest, SayReadsEverythingAndInactiveFormsStaySilent) {
    // Eight words in all: the opcode, an integer in two words and five plain words. They are read
    // in full even when the speaker is inactive or missing.
    const auto say = [](std::int32_t name) { return Op(152, {Int(7), W(1), W(2), W(name), W(9), W(1)}); };
    // With Vyra active, Ruze is the form that must stay silent.
    CurrentHeroForm = 1;
    EXPECT_EQ(Step(say(N_RUZE)), 0);
    EXPECT_EQ(Pc(), 8);
    EXPECT_EQ(P(0).FlagSpeaking, 0);
    EXPECT_EQ(Step(say(N_NOBODY)), 0);
    EXPECT_EQ(Pc(), 8);
    // No text table: nothing shown, so nobody speaks.
    SayLine(7, 0, 0, JACK, 0, 1);
    EXPECT_EQ(P(JACK).FlagSpeaking, 0);
}

TEST_F(ScriptCommandsTest, FacingTurnsTheSecondTransformAndTheRootOnRequest) {
    // Despite its name this returns the whole rotation, taken relative to the root transform, so a
    // turn of the character's Root shows up in its Second as well if the two are linked.
    const auto angleOf = [](const Zarngen::CTransform& node) {
        Zarngen::CQuaternion q;
        node.GetRotation(q, *Zarngen::RootTransform);
        return q;
    };
    // The word says whether Root is turned too; 0 leaves it alone. Second makes a half turn about
    // z, which is a quaternion with z of 1 or -1. Both signs are the same rotation, hence the
    // absolute value.
    Step(Op(112, {W(0)}));
    EXPECT_NEAR(std::abs(angleOf(P(JACK).Second).z), 1.0f, 1e-5f);
    EXPECT_NEAR(angleOf(P(JACK).Root).w, 1.0f, 1e-5f) << "root kept";
    Step(Op(173, {W(1)}));
    // A quarter turn about x has x equal to the sine of 45 degrees, the square root of one half.
    EXPECT_NEAR(angleOf(P(JACK).Root).x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(angleOf(P(JACK).Second).x, std::sqrt(0.5f), 1e-5f);
    // With the word at 1 this facing brings Root back to no rotation, which has a w of 1.
    Step(Op(111, {W(1)}));
    EXPECT_NEAR(angleOf(P(JACK).Root).w, 1.0f, 1e-5f);
}

TEST_F(ScriptCommandsTest, HeroPlaceAndAnimTakesTheActiveFormAndYields) {
    for (int form : {0, 1}) {
        SCOPED_TRACE(form);
        CurrentHeroForm = form;
        HeroControlEnabled = 1;
        // The flags are cleared and control switched on first, so the checks below can pass only
        // if the command itself changed them.
        P(form).Flags &= ~(F_NICE | F_GOD | F_ANIMWAIT);
        // The words give the animation, the place as three reals and an integer. The command takes
        // control from the player and leaves the script waiting for the animation to end.
        EXPECT_EQ(Step(Op(212, {W(A_WALK), Real(50), Real(0), Real(60), Int(0)}), form), 1);
        EXPECT_EQ(HeroControlEnabled, 0);
        EXPECT_EQ(P(form).Ctrl, CTRL_MANUAL);
        EXPECT_EQ(P(form).Pos.x, 50.0f);
        EXPECT_EQ(P(form).Pos.z, 60.0f);
        EXPECT_EQ(P(form).Anim, A_WALK);
        // F_NICE and F_GOD must be set together with the wait flag, so all three are compared at
        // once.
        EXPECT_EQ(P(form).Flags & (F_NICE | F_GOD | F_ANIMWAIT), F_NICE | F_GOD | F_ANIMWAIT);
        EXPECT_EQ(TabScript[0].WaitKind, WAIT_OWNER_ANIM);
    }
}

// Landing clears the flying flag and brings Vyra's scale back to 1. The animation group drops by
// one on both forms, 1 to 0 for Vyra and 3 to 2 for Ruze, although only Vyra was flying.
TEST_F(ScriptCommandsTest, HeroesLandEndsTheFlight) {
    P(1).Flags |= F_FLYING;
    P(1).Scale = 1.6f;
    P(1).AnimGroup = 1;
    P(0).AnimGroup = 3;
    HeroRecords[1].LeftWingEmitter = -1;
    HeroRecords[1].RightWingEmitter = -1;
    EXPECT_EQ(Step(Op(211)), 0);
    EXPECT_EQ(P(1).Flags & F_FLYING, 0u);
    EXPECT_EQ(P(1).Scale, 1.0f);
    EXPECT_EQ(P(1).AnimGroup, 0);
    EXPECT_EQ(P(0).AnimGroup, 2);
}
