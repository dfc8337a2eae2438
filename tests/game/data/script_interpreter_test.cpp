// The interpreter core over assembled scripts and raw code words: values,
// SET, conditions, ONCE blocks, waits, signals, script control, the command
// table and reads outside the code.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/data/script_opcode_table.h"
#include "tests/game/data/script_fixture.h"

using namespace Brask;

namespace {

using Words = std::vector<std::int32_t>;
constexpr std::int32_t VAR = SCRIPT_KIND_VAR;

class ScriptInterpreterTest : public brask_test::ScriptTest {
  protected:
    // A slot running raw words, with n zeroed variables (-1: as they are).
    void Load(int slot, const Words& code, int vars = 4, const char* name = "Raw") {
        ScriptSlot& s = Slot(slot);
        std::snprintf(s.Name, sizeof s.Name, "%s", name);
        s.Code = code;
        s.State = SCRIPT_RUNNING;
        if (vars >= 0) ScriptVars.assign(static_cast<std::size_t>(vars), 0);
    }
};

} // namespace

TEST_F(ScriptInterpreterTest, SetAssignsAndCombinesWithWrapAround) {
    StartLevel({{"Main", "SET a := 5\n"
                         "SET b := a * 3\n"
                         "SET c := b - 20\n"
                         "SET d := 2147483647\n"
                         "SET d := d + 1\n"
                         "SET e := a\n"
                         "SET e := e - a\n"
                         "YIELD\n"}});
    RunFrames(1);
    EXPECT_EQ(Var("a"), 5);
    EXPECT_EQ(Var("b"), 15);
    EXPECT_EQ(Var("c"), -5);
    EXPECT_EQ(Var("d"), -2147483647 - 1);
    EXPECT_EQ(Var("e"), 0);
    EXPECT_EQ(Slot(0).State, SCRIPT_RUNNING);
}

TEST_F(ScriptInterpreterTest, SetRawFormsAndStepBacks) {
    struct Case {
        const char* what;
        Words code;
        Words vars;
        int pcAfterYield;
    };
    const Case cases[] = {
        // := a, then the next opcode (YIELD) read as a kind word and stepped back over.
        {"assign", {14, VAR, 1, 0, 10, 9, 66}, {0, 9, 0}, 7},
        // 245 multiplies like 244.
        {"245", {14, VAR, 0, 0, 10, 6, 10, 7, 245, 66}, {42, 0, 0}, 10},
        // An unknown operator word is stepped back over: here it is YIELD.
        {"bad operator", {14, VAR, 0, 0, 10, 6, 10, 7, 66}, {6, 0, 0}, 9},
        // A kind-20 value read as an integer takes one word.
        {"real as int", {14, VAR, 2, 0, 20, 5, 66}, {0, 0, 5}, 7},
        // A value of no kind assigns nothing.
        {"no kind", {14, VAR, 1, 0, 99, 66}, {0, 0, 0}, 6},
        // A first word other than 32785 keeps the previous target (here 1).
        {"kept target", {14, VAR, 1, 0, 10, 3, 14, 0, 0, 10, 4, 66}, {0, 4, 0}, 12},
        // A variable source.
        {"from var", {14, VAR, 0, 0, 10, 8, 14, VAR, 2, 0, VAR, 0, VAR, 0, 247, 66}, {8, 0, 16}, 16},
    };
    for (const Case& c : cases) {
        ResetScripts();
        Load(0, c.code, 3);
        RunFrames(1);
        EXPECT_EQ(ScriptVars, c.vars) << c.what;
        EXPECT_EQ(Slot(0).ProgramCounter, c.pcAfterYield) << c.what;
    }
}

TEST_F(ScriptInterpreterTest, ConditionsWithOneOrTwoComparisons) {
    struct Case {
        const char* test;
        int expected; // r after one frame
    };
    const Case cases[] = {
        {"x == 1", 1},
        {"x != 1", 0},
        {"x < 2", 1},
        {"x > 1", 0},
        {"x >= 1", 1},
        {"x <= 0", 0},
        {"x == 1 AND y == 2", 1},
        {"x == 1 AND y == 3", 0},
        {"x == 0 OR y == 2", 1},
        {"x == 0 OR y == 3", 0},
    };
    for (const Case& c : cases) {
        SetUp();
        StartLevel({{"Main", std::string("SET x := 1\nSET y := 2\nIF ") + c.test +
                                 "\nSET r := 1\nENDIF\nSET after := 1\nYIELD"}});
        RunFrames(1);
        EXPECT_EQ(Var("r"), c.expected) << c.test;
        EXPECT_EQ(Var("after"), 1) << c.test;
        TearDown();
    }
}

TEST_F(ScriptInterpreterTest, ConditionEdgesAndTheJoinError) {
    // IF with a kind-20 integer, one comparison: the JUMP after the operator
    // is read as the second kind word and stepped back over.
    Load(0, {31, 20, 3, 10, 3, 248, 67, 4, 14, VAR, 0, 0, 10, 1, 66}, 2);
    RunFrames(1);
    EXPECT_EQ(ScriptVars[0], 1);
    // An unknown comparison operator gives false.
    ResetScripts();
    Load(0, {31, 10, 3, 10, 3, 253, 67, 6, 14, VAR, 0, 0, 10, 1, 66, 66}, 2);
    RunFrames(1);
    EXPECT_EQ(ScriptVars[0], 0);
    // A first kind word of no kind: the result -1 is no 1; one word read.
    ResetScripts();
    Load(0, {31, 99, 67, 6, 14, VAR, 0, 0, 10, 1, 66, 66}, 2);
    RunFrames(1);
    EXPECT_EQ(ScriptVars[0], 0);
    EXPECT_EQ(Slot(0).InstructionStart, 10);
    // Two comparisons and a join word that is neither 37 nor 38.
    ResetScripts();
    Load(0, {31, 10, 1, 10, 1, 248, 10, 1, 10, 1, 248, 39, 67, 0, 66});
    EXPECT_THROW(
        {
            try {
                RunFrames(1);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Variable comparison code error");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(ScriptInterpreterTest, OnceBlocksRunTheirBodyOnce) {
    StartLevel({{"Main", "loop:\n"
                         "SET n := n + 1\n"
                         "ONCE_IF n >= 2\n"
                         "SET once := once + 1\n"
                         "ENDIF\n"
                         "ONCE_IF n == 100\n"
                         "SET never := 1\n"
                         "ENDIF\n"
                         "YIELD\n"
                         "JUMP loop"}});
    RunFrames(1);
    EXPECT_EQ(Var("once"), 0);
    EXPECT_EQ(OnceFlags, (std::vector<std::uint8_t>{0, 0}));
    RunFrames(4);
    EXPECT_EQ(Var("n"), 5);
    EXPECT_EQ(Var("once"), 1);
    EXPECT_EQ(Var("never"), 0);
    EXPECT_EQ(OnceFlags, (std::vector<std::uint8_t>{1, 0}));
}

TEST_F(ScriptInterpreterTest, ATimedWaitThatRunsOutContinuesInTheSameFrame) {
    StartLevel({{"Main", "WAIT 150\nSET done := 1\nYIELD"}});
    RunFrames(1, 0.5); // the wait starts: 1.5 s
    EXPECT_EQ(Slot(0).WaitKind, WAIT_TIMED);
    EXPECT_FLOAT_EQ(Slot(0).WaitTime, 1.5f);
    RunFrames(2, 0.5);
    EXPECT_EQ(Var("done"), 0);
    EXPECT_FLOAT_EQ(Slot(0).WaitTime, 0.5f);
    RunFrames(1, 0.5);
    EXPECT_EQ(Var("done"), 1);
    EXPECT_EQ(Slot(0).WaitKind, WAIT_NONE);
    EXPECT_EQ(Slot(0).WaitTime, 0.0f);
}

TEST_F(ScriptInterpreterTest, SkippableWaitsEndOnCancel) {
    StartLevel({{"Main", "WAIT_SKIPPABLE 1000\nSET done := 1\nWAIT 1000\nSET late := 1\nYIELD"}});
    RunFrames(1);
    EXPECT_EQ(Slot(0).WaitKind, WAIT_SKIPPABLE);
    EXPECT_EQ(EscapeEndsWait, 1);
    RunFrames(3);
    EXPECT_EQ(Var("done"), 0);
    CancelTimedWaits();
    EXPECT_EQ(Slot(0).WaitKind, WAIT_NONE);
    RunFrames(1);
    EXPECT_EQ(Var("done"), 1);
    // A plain wait is not skippable.
    CancelTimedWaits();
    RunFrames(1);
    EXPECT_EQ(Var("late"), 0);
    EXPECT_EQ(Slot(0).WaitKind, WAIT_TIMED);
}

TEST_F(ScriptInterpreterTest, SignalsWakeWaitingSlotsOnce) {
    StartLevel({{"Main", "START_SCRIPT Worker\n"
                         "WAIT_SIGNAL 1\n"
                         "SET got := got + 1\n"
                         "WAIT_SIGNAL 1\n"
                         "SET got := got + 1\n"
                         "SIGNAL 0\n"
                         "WAIT_SIGNAL 0\n"
                         "SET self := 1\n"
                         "YIELD"},
                {"Worker", "YIELD\nSIGNAL 0\nSIGNAL 0\nYIELD\nEND"}});
    RunFrames(1);
    // Main polls from its opcode; Worker, started above it, ran this frame.
    EXPECT_EQ(Slot(0).ProgramCounter, Slot(0).InstructionStart);
    EXPECT_EQ(Slot(0).Code[static_cast<std::size_t>(Slot(0).ProgramCounter)], 70);
    EXPECT_STREQ(Slot(1).Name, "Worker");
    EXPECT_EQ(Slot(1).ProgramCounter, 1);
    RunFrames(1);
    // Worker signalled twice after Main looked: one bit.
    EXPECT_EQ(Slot(0).EventMask, 2u);
    EXPECT_EQ(Var("got"), 0);
    RunFrames(1);
    EXPECT_EQ(Var("got"), 1);
    EXPECT_EQ(Slot(0).EventMask, 0u);
    RunFrames(3);
    EXPECT_EQ(Var("got"), 1);
    EXPECT_EQ(Var("self"), 0);
    EXPECT_EQ(Slot(1).State, SCRIPT_FREE);
}

TEST_F(ScriptInterpreterTest, StartScriptIntoHigherAndLowerSlots) {
    StartLevel(
        {{"Main", "START_SCRIPT Helper\nEND"},
         {"Helper", "SET h := h + 1\nSTART_SCRIPT Late\nYIELD\nSTART_SCRIPT Late\nYIELD\nEND"},
         {"Late", "SET late := late + 1\nYIELD\nSUSPEND_SCRIPT Late\nYIELD\nSET late := late + 10\nYIELD"}});
    RunFrames(1);
    // Helper went into slot 1, above Main: it ran in the same frame. Late
    // went into the freed slot 0, below Helper: not yet.
    EXPECT_EQ(Var("h"), 1);
    EXPECT_STREQ(Slot(0).Name, "Late");
    EXPECT_EQ(Var("late"), 0);
    RunFrames(1);
    // Late ran; Helper's second start of the running Late does nothing.
    EXPECT_EQ(Var("late"), 1);
    EXPECT_EQ(Slot(0).ProgramCounter, 10);
    RunFrames(1);
    EXPECT_EQ(Slot(0).State, SCRIPT_SUSPENDED);
    EXPECT_EQ(Slot(1).State, SCRIPT_FREE);
    // START_SCRIPT of the suspended Late resumes it where it was.
    Load(2, {68, 2, 66}, -1);
    RunFrames(1);
    EXPECT_EQ(Slot(0).State, SCRIPT_RUNNING);
    EXPECT_EQ(Var("late"), 1);
    RunFrames(2);
    EXPECT_EQ(Var("late"), 11);
    EXPECT_EQ(Slot(1).State, SCRIPT_FREE);
}

TEST_F(ScriptInterpreterTest, EndAndEndBFreeTheirSlot) {
    for (const char* end : {"END", "END_B"}) {
        SetUp();
        StartLevel({{"Main", std::string("SET a := 1\n") + end + "\nSET a := 2"}});
        RunFrames(2);
        EXPECT_EQ(Var("a"), 1) << end;
        EXPECT_EQ(Slot(0).State, SCRIPT_FREE) << end;
        EXPECT_STREQ(Slot(0).Name, "") << end;
        EXPECT_TRUE(Slot(0).Code.empty()) << end;
        TearDown();
    }
}

TEST_F(ScriptInterpreterTest, SkipArgumentsStepsOverEachKind) {
    // Kinds 10, 20, 30 and 32785 take one payload word, others none.
    Load(0, {34, 5, 10, 1, 20, 2, 30, 3, VAR, 0, 7, 14, VAR, 0, 0, 10, 5, 66});
    RunFrames(1);
    EXPECT_EQ(ScriptVars[0], 5);
    EXPECT_EQ(Slot(0).ProgramCounter, 18);
    ResetScripts();
    Load(0, {105, 66, 14, VAR, 1, 0, 10, 5, 66});
    RunFrames(1);
    EXPECT_EQ(ScriptVars[1], 5);
}

// Every opcode without a registered command, and every no-op, consumes
// exactly its table layout: the YIELD after it is the next instruction.
TEST_F(ScriptInterpreterTest, UnregisteredOpcodesConsumeTheirTableLayout) {
    const std::vector<int> noOps = {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                    32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 53, 55, 57, 87};
    int checked = 0;
    for (const ScriptOpcode& row : ScriptOpcodeTable()) {
        const bool noOp = row.layout == ScriptLayout::NoOp;
        EXPECT_EQ(noOp, std::find(noOps.begin(), noOps.end(), row.opcode) != noOps.end()) << row.opcode;
        if (!noOp && GetScriptCommand(row.opcode) != nullptr) continue;
        ASSERT_TRUE(noOp || row.layout == ScriptLayout::Arguments) << row.opcode;
        // Integers with kind 20 (one word), reals with kind 20 (two words).
        Words code = {row.opcode};
        for (std::size_t i = 0; i < row.argCount; ++i) {
            switch (row.args[i].kind) {
            case ScriptArgKind::Word:
                code.push_back(0);
                break;
            case ScriptArgKind::Int:
                code.insert(code.end(), {20, 1});
                break;
            case ScriptArgKind::Real:
                code.insert(code.end(), {20, 1, 0});
                break;
            case ScriptArgKind::Result:
                code.insert(code.end(), {VAR, 0});
                break;
            }
        }
        const int length = static_cast<int>(code.size());
        code.push_back(66);
        ResetScripts();
        Load(0, code);
        RunFrames(1);
        EXPECT_EQ(Slot(0).InstructionStart, length) << row.name << " " << row.opcode;
        EXPECT_EQ(Slot(0).State, SCRIPT_RUNNING) << row.opcode;
        ++checked;
    }
    EXPECT_GT(checked, 31);
    // Words outside 14 to 213 take one word.
    for (std::int32_t word : {-1, 0, 13, 214, 0x7FFFFFFF}) {
        ResetScripts();
        Load(0, {word, 66});
        RunFrames(1);
        EXPECT_EQ(Slot(0).InstructionStart, 1) << word;
    }
}

TEST_F(ScriptInterpreterTest, ReadsOutsideTheCodeStopTheSlot) {
    struct Case {
        const char* what;
        Words code;
    };
    const Case cases[] = {
        {"past the end", {14, VAR, 0, 0, 10, 1}},
        {"cut in an argument", {14, VAR, 0, 0, 10, 1, 64, 20}},
        {"jump forward outside", {14, VAR, 0, 0, 10, 1, 67, 100}},
        {"jump backward outside", {14, VAR, 0, 0, 10, 1, 67, -20}},
        {"jump far outside", {14, VAR, 0, 0, 10, 1, 67, 0x7FFFFFFF}},
        {"skip rule past the end", {14, VAR, 0, 0, 10, 1, 31, 10, 1, 10, 1, 248}},
    };
    for (const Case& c : cases) {
        ResetScripts();
        Load(3, c.code, 2);
        RunFrames(1);
        EXPECT_EQ(ScriptVars[0], 1) << c.what;
        EXPECT_EQ(Slot(3).State, SCRIPT_FREE) << c.what;
        EXPECT_TRUE(Slot(3).Code.empty()) << c.what;
    }
}

TEST_F(ScriptInterpreterTest, BadIndexesAreIgnored) {
    // Variables, a once flag (counts as run: JUMP a leaves the block), slots
    // for SIGNAL and WAIT_SIGNAL, a script list index, a level.
    StartLevel({{"Main", "SET a := 1\nYIELD"}});
    ResetScripts();
    Load(0, {14, VAR, 99, 0,  10,  5,                         // SET v99 := 5
             14, VAR, 0,  0,  VAR, -4,                        // SET v0 := v-4
             89, 77,  67, 8,  10,  1,  10, 1, 248, 67, 1, 66, // ONCE flag 77
             69, 64,  69, -1, 70,  64,                        // SIGNAL 64, SIGNAL -1, WAIT_SIGNAL 64
             68, 9,   84, 9,  143, 10, 15,                    // START_SCRIPT 9, SUSPEND 9, CHANGE_LEVEL 15
             14, VAR, 1,  0,  10,  1,  66},
         2);
    OnceFlags.assign(1, 0);
    RunFrames(1);
    EXPECT_EQ(ScriptVars, (Words{0, 1}));
    EXPECT_EQ(LevelChangePending, 0);
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i)
        EXPECT_EQ(Slot(i).EventMask, 0u) << i;
}

TEST_F(ScriptInterpreterTest, AScriptThatStopsOrSuspendsItselfEndsItsTurn) {
    StartLevel({{"Main", "START_SCRIPT Other\nSTART_SCRIPT Pause\nSTOP_SCRIPT main\nSET a := 1\nYIELD"},
                {"Other", "STOP_SCRIPT Other\nSET b := 1\nYIELD"},
                {"Pause", "SUSPEND_SCRIPT Pause\nSET c := 1\nYIELD"}});
    RunFrames(2);
    EXPECT_EQ(Var("a"), 0);
    EXPECT_EQ(Var("b"), 0);
    EXPECT_EQ(Var("c"), 0);
    EXPECT_EQ(Slot(0).State, SCRIPT_FREE);
    EXPECT_EQ(Slot(1).State, SCRIPT_FREE);
    EXPECT_EQ(Slot(2).State, SCRIPT_SUSPENDED);
    EXPECT_EQ(Slot(2).ProgramCounter, 2);
}

TEST_F(ScriptInterpreterTest, ChangeLevelAsksForAnotherLevelAndYields) {
    CurrentLevel = 3;
    Load(0, {143, 10, 3, 14, VAR, 0, 0, 10, 1, 143, VAR, 1, 14, VAR, 0, 0, 10, 2, 66}, 2);
    ScriptVars[1] = 7;
    RunFrames(1);
    EXPECT_EQ(ScriptVars[0], 1);
    EXPECT_EQ(LevelChangePending, 1);
    EXPECT_EQ(PendingLevel, 7);
    EXPECT_EQ(Slot(0).ProgramCounter, 12);
}

TEST_F(ScriptInterpreterTest, AnOwnerAnimationWaitEndsWithItsFlag) {
    Load(0, {66, 14, VAR, 0, 0, 10, 1, 66});
    Slot(0).OwnerCharacter = 5;
    Slot(0).WaitKind = WAIT_OWNER_ANIM;
    SetCharacterFlags(5, F_ANIMWAIT | F_UNVALID);
    RunFrames(2);
    EXPECT_EQ(Slot(0).ProgramCounter, 0);
    SetCharacterFlags(5, F_UNVALID);
    RunFrames(1);
    EXPECT_EQ(Slot(0).WaitKind, WAIT_NONE);
    EXPECT_EQ(Slot(0).ProgramCounter, 1);
    SetCharacterFlags(5, 0);
}

TEST_F(ScriptInterpreterTest, SuspendAndResumeMarkTheAttachedCharacter) {
    // Attached characters 0 and 1 stand for the current hero form.
    struct Case {
        int attached;
        int marked;
    };
    for (const Case c : {Case{6, 6}, Case{1, 0}, Case{0, 0}}) {
        ResetScripts();
        CurrentHeroForm = 0;
        SetCharacterFlags(c.marked, 0);
        Load(1, {66, 66}, 0, "Guard");
        Slot(1).AttachedCharacter = c.attached;
        ControlScript("GUARD", SCRIPT_SUSPEND);
        EXPECT_EQ(Slot(1).State, SCRIPT_SUSPENDED);
        EXPECT_EQ(GetCharacterFlags(c.marked), F_UNVALID) << c.attached;
        ControlScript("guard", SCRIPT_RESUME);
        EXPECT_EQ(Slot(1).State, SCRIPT_RUNNING);
        EXPECT_EQ(GetCharacterFlags(c.marked), 0u) << c.attached;
    }
    // The first slot, in slot order, attached to a released character is cleared.
    Load(2, {66}, 0, "A");
    Load(3, {66}, 0, "B");
    Slot(2).AttachedCharacter = 9;
    Slot(3).AttachedCharacter = 9;
    StopScriptOfCharacter(9);
    EXPECT_EQ(Slot(2).State, SCRIPT_FREE);
    EXPECT_EQ(Slot(3).State, SCRIPT_RUNNING);
}
