// The camera and view commands, and every registered command against the
// argument layout of its table row.
#include <gtest/gtest.h>

#include "game/session/game_session.h"
#include "tests/game/data/script_commands_fixture.h"

using namespace Brask;
using namespace brask_test;

namespace {

// Opcodes are listed by hand and the totals are pinned in the test below, so a new command is
// covered once its opcode is added here and the count raised.
constexpr std::int32_t CHARACTER_OPS[] = {
    45,  46,  47,  49,  50,  51,  52,  54,  56,  65,  73,  75,  76,  77,  78,  79,  81,
    83,  88,  90,  91,  92,  93,  101, 102, 108, 109, 111, 112, 113, 114, 115, 124, 128,
    136, 137, 138, 139, 140, 141, 144, 152, 153, 157, 158, 159, 160, 167, 172, 173, 175,
    180, 183, 187, 188, 189, 196, 200, 201, 203, 204, 208, 209, 210, 211, 212};
constexpr std::int32_t CAMERA_OPS[] = {58,  59,  60,  61,  62,  63,  74,  146, 147,
                                       161, 162, 163, 164, 165, 170, 171, 174};

// Words for the row's arguments, each value an integer 0 (reals 1).
Words LayoutCode(const ScriptOpcode& row) {
    Words code{row.opcode};
    // Follows the row's own argument kinds, so the code's length is what the table promises and
    // can be held against what the command really reads.
    for (std::size_t i = 0; i < row.argCount; ++i) {
        switch (row.args[i].kind) {
        case ScriptArgKind::Word:
            // A plain word has no kind word in front of it, unlike the other three.
            code.push_back(0);
            break;
        case ScriptArgKind::Int:
            code.insert(code.end(), {SCRIPT_KIND_INT, 0});
            break;
        case ScriptArgKind::Real:
            // A real takes three words: the kind, the whole part and the ten-millionths, here 1.0.
            code.insert(code.end(), {SCRIPT_KIND_REAL, 1, 0});
            break;
        case ScriptArgKind::Result:
            code.insert(code.end(), {SCRIPT_KIND_VAR, 0});
            break;
        }
    }
    return code;
}

} // namespace

// Runs each listed command on code built from its table row and compares where the script stops
// with the code's length. A command that reads one word too many or too few would make the next
// instruction start in the wrong place.
TEST_F(ScriptCommandsTest, EveryCommandReadsExactlyItsTableLayout) {
    EXPECT_EQ(std::size(CHARACTER_OPS), 66u);
    EXPECT_EQ(std::size(CAMERA_OPS), 17u);
    const auto check = [&](std::int32_t op) {
        SCOPED_TRACE(op);
        const ScriptOpcode& row = GetScriptOpcode(op);
        EXPECT_EQ(row.layout, ScriptLayout::Arguments);
        // An ASSERT inside the lambda leaves just this call, so the remaining opcodes are still
        // checked.
        ASSERT_NE(GetScriptCommand(op), nullptr);
        const Words code = LayoutCode(row);
        const int end = Step(code);
        // A waiting command ends the turn and goes back to its own opcode, so it has no end
        // position to compare.
        const bool polled = end == 1 && Pc() == 0;
        const int size = static_cast<int>(code.size());
        // A test that holds also steps over the JUMP after it, two words more. With one plain
        // argument the size is 2, and the script may stop at 2 or at 4.
        if (!polled && !(row.test && Pc() == size + 2)) {
            EXPECT_EQ(Pc(), size);
        }
    };
    for (std::int32_t op : CHARACTER_OPS)
        check(op);
    for (std::int32_t op : CAMERA_OPS)
        check(op);
}

TEST_F(ScriptCommandsTest, NearAndFarPlanes) {
    // Near planes have a floor of 1.1, so 0.5 comes out as 1.1, on all cameras at once.
    Step(Op(147, {Real(0, 5000000)}));
    for (int c = 0; c < MAX_CAMERAS; ++c)
        ASSERT_EQ(TabCamera[c].nearPlane, 1.1f) << c;
    // Setting a single camera leaves the others alone, except that camera 1 hands its value on to
    // camera 0.
    Step(Op(163, {Int(1), Real(20)}));
    EXPECT_EQ(TabCamera[1].nearPlane, 20.0f);
    EXPECT_EQ(TabCamera[0].nearPlane, 20.0f);
    EXPECT_EQ(TabCamera[2].nearPlane, 1.1f);
    Step(Op(163, {Int(5), Real(0)}));
    EXPECT_EQ(TabCamera[5].nearPlane, 1.1f);
    EXPECT_EQ(TabCamera[0].nearPlane, 20.0f) << "only camera 1 passes to camera 0";
    Step(Op(146, {Real(9000)}));
    for (int c = 0; c < MAX_CAMERAS; ++c)
        ASSERT_EQ(TabCamera[c].farPlane, 9000.0f) << c;
    Step(Op(164, {Int(1), Real(4000)}));
    EXPECT_EQ(TabCamera[0].farPlane, 4000.0f);
    EXPECT_EQ(TabCamera[2].farPlane, 9000.0f);
}

TEST_F(ScriptCommandsTest, FogColourComponentsAreCappedUnsigned) {
    // Components are capped at 255 as unsigned values: 300 becomes FF, 128 stays 80, and -1 wraps
    // to a huge number and becomes FF as well. The top byte is FF too.
    Step(Op(161, {Int(7), Real(100), Real(800), Int(300), Int(128), Int(-1)}));
    EXPECT_EQ(TabCamera[7].fogColour, 0xFFFF80FFu);
    EXPECT_EQ(TabCamera[7].fogStart, 100.0f);
    EXPECT_EQ(TabCamera[7].fogEnd, 800.0f);
    EXPECT_NE(TabCamera[0].fogColour, 0xFFFF80FFu);
    // The first colour component is passed before the two distances and the other two after them,
    // giving 01, 02, 03 in the colour.
    SetCameraFog(1, 1, 5.0f, 50.0f, 2, 3);
    for (int c : {0, 1}) {
        EXPECT_EQ(TabCamera[c].fogColour, 0xFF010203u) << c;
        EXPECT_EQ(TabCamera[c].fogEnd, 50.0f) << c;
    }
    Step(Op(162, {Int(1), W(1)}));
    EXPECT_EQ(TabCamera[0].fogOn, 1);
    // The fog switch for camera 8 must stay with camera 8; the pass to a second camera is for
    // camera 1.
    Step(Op(162, {Int(8), W(1)}));
    EXPECT_EQ(TabCamera[8].fogOn, 1);
    EXPECT_EQ(TabCamera[9].fogOn, 0);
}

// The wait ends the turn with the position back on its own opcode, so it is asked again until the
// camera's current point equals its target.
TEST_F(ScriptCommandsTest, WaitCameraPollsUntilArrived) {
    const Words wait = Op(61, {Int(6)});
    TabCamera[6].currentPoint = {0.0f, 0.0f, 0.0f};
    Step(Op(60, {Int(6), Real(100), Real(0), Real(0)}));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Step(wait), 1);
        EXPECT_EQ(Pc(), 0);
    }
    // Nothing in this test moves the camera, so it is put on its target by hand. The wait then
    // reads on past its three words: opcode, kind and value.
    TabCamera[6].currentPoint = TabCamera[6].targetPoint;
    EXPECT_EQ(Step(wait), 0);
    EXPECT_EQ(Pc(), 3);
}

TEST_F(ScriptCommandsTest, CamerasAndViewsOutsideTheirTablesAreIgnored) {
    // Each row has one index out of range: a camera, a view or, in the last, the character to look
    // at. The words must still be read in full, or the script would go on in the middle of an
    // instruction.
    const Words bad[] = {
        Op(58, {Int(110), Real(0), Real(0), Real(0), Real(1), Real(0), Real(0)}),
        Op(61, {Int(-1)}),
        Op(62, {Int(20), Int(3)}),
        Op(62, {Int(2), Int(110)}),
        Op(163, {Int(200), Real(5)}),
        Op(170, {Int(3), Real(0), W(64)}),
    };
    for (const Words& code : bad) {
        EXPECT_EQ(Step(code), 0);
        EXPECT_EQ(Pc(), static_cast<int>(code.size()));
    }
    // The last row names a valid camera, yet its bad character is enough to keep the cut from
    // starting.
    EXPECT_EQ(CutRunning, 0);
    Step(Op(174, {Int(25), Var(3)}));
    EXPECT_EQ(V(3), 0) << "nothing stored";
}

TEST_F(ScriptCommandsTest, StaticCamerasViewsCutsAndTheCameraman) {
    Step(Op(58, {Int(7), Real(10), Real(-50), Real(20), Real(0), Real(0), Real(0)}));
    EXPECT_TRUE(CameraIsActive(7));
    EXPECT_EQ(TabCamera[7].life, 0);
    Step(Op(62, {Int(2), Int(7)}));
    Step(Op(63, {Int(2), W(1)}));
    EXPECT_EQ(TabMonitor[2].camera, 7);
    EXPECT_EQ(TabMonitor[2].state, 1);
    Step(Op(174, {Int(2), Var(4)}));
    EXPECT_EQ(V(4), 7);

    // Kept because ending the cut must put back the camera that view 0 had before it.
    const int before = TabMonitor[0].camera;
    Step(Op(170, {Int(7), Real(0), W(JACK)}));
    EXPECT_EQ(CutRunning, 1);
    EXPECT_EQ(TabMonitor[0].camera, 7);
    EXPECT_EQ(TabCamera[7].lookedAt, JACK);
    Step(Op(171));
    EXPECT_EQ(CutRunning, 0);
    EXPECT_EQ(TabMonitor[0].camera, before);

    // Reals are the whole part plus ten-millionths, so 1 and 5000000 make 1.5.
    Step(Op(165, {W(3), Real(1, 5000000), Real(-2)}));
    EXPECT_EQ(Cameraman.scriptValue, 3);
    EXPECT_EQ(Cameraman.scriptValues[0], 1.5f);
    EXPECT_EQ(Cameraman.scriptValues[1], -2.0f);

    // The instruction carries just the camera; whom it follows comes from the script's state, not
    // from its words.
    Step(Op(59, {Int(7)}));
    EXPECT_EQ(TabCamera[7].followed, JACK);
}
