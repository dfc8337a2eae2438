/*
 * Checks the assembler that turns script text into the 32-bit words scripts run from. Small
 * sources are assembled against a LevelDescription and compared word for word with the expected
 * code. That level is both input and output: names are looked up in its lists, new ones are
 * appended, and its ONCE flag count grows, so what was assembled earlier decides the indices that
 * come later. The last test feeds in broken sources and checks the line and message of the
 * exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/script_assembler.h"

using namespace Brask;

namespace {

// The caller keeps the level, so several scripts can be assembled into the same lists one after
// another.
std::vector<std::int32_t> Assemble(const std::string& text, LevelDescription& level) {
    return ScriptAssembler(level).Assemble("test.txt", text);
}

// Starts from an empty level, so names and ONCE flags in the result count from 0 in order of first
// use.
std::vector<std::int32_t> Assemble(const std::string& text) {
    LevelDescription level;
    return Assemble(text, level);
}

} // namespace

TEST(ScriptAssembler, LinesGiveTheirWords) {
    struct Case {
        const char* source;
        std::vector<std::int32_t> words;
    };
    // Operands are a kind word and a value: 10 for an integer, 20 for a real in two words, 32785
    // for a variable index. A JUMP's operand counts from the word after it. In the first case the
    // JUMP's operand is word 8, so -3 counts back from word 9 to word 6, the YIELD. In the first
    // ONCE_IF both JUMPs, 8 counted from word 4 and 1 counted from word 11, land on word 12, just
    // past the body.
    const Case cases[] = {
        // The main loop: a backward label.
        {"SET v0 := 42\nloop: YIELD\nJUMP loop\n", {14, 32785, 0, 0, 10, 42, 66, 67, -3}},
        // A forward label, a label alone on its line, comments.
        {"JUMP done ; skip\nYIELD\ndone:\n; the end\nEND", {67, 1, 66, 48}},
        {"SET a := b + 3", {14, 32785, 0, 0, 32785, 1, 10, 3, 247}},
        {"SET a := a * -2\nSET a := 7 - a",
         {14, 32785, 0, 0, 32785, 0, 10, -2, 244, 14, 32785, 0, 0, 10, 7, 32785, 0, 246}},
        // One comparison: the test, then the JUMP past the body.
        {"IF x == 1\nYIELD\nENDIF", {31, 32785, 0, 10, 1, 248, 67, 1, 66}},
        {"IF_B x <= 1\nENDIF", {35, 32785, 0, 10, 1, 252, 67, 0}},
        {"IF x < 1 AND y >= 2\nYIELD\nENDIF",
         {31, 32785, 0, 10, 1, 249, 32785, 1, 10, 2, 251, 37, 67, 1, 66}},
        {"IF x > 1 OR 3 != y\nYIELD\nENDIF", {31, 32785, 0, 10, 1, 250, 10, 3, 32785, 1, 254, 38, 67, 1, 66}},
        // ELSE: the test's JUMP lands after the JUMP that ends the first body.
        {"IF x != 0\nYIELD\nELSE\nEND\nENDIF", {31, 32785, 0, 10, 0, 254, 67, 3, 66, 67, 1, 48}},
        // A test command opens a block like IF.
        {"IF_CHARACTER_EXISTS Guard\nYIELD\nENDIF", {101, 0, 67, 1, 66}},
        // ONCE blocks: opcode, flag, JUMP a, test, JUMP b, body; flags count up per level.
        {"ONCE_IF x > 5\nYIELD\nENDIF\nONCE_IF x > 6\nENDIF",
         {89, 0, 67, 8, 32785, 0, 10, 5, 250, 67, 1, 66, 89, 1, 67, 7, 32785, 0, 10, 6, 250, 67, 0}},
        {"ONCE_IF_OWNER_IN_ZONE Hall\nYIELD\nENDIF", {82, 0, 67, 4, 0, 67, 1, 66}},
        // Reals are w1 + w2 x 1e-7, negatives too; an integer stays kind 10.
        {"WAIT -1.5\nWAIT 0.25\nWAIT 150\nWAIT -.0000001",
         {64, 20, -1, -5000000, 64, 20, 0, 2500000, 64, 10, 150, 64, 20, 0, -1}},
        {"WAIT delay", {64, 32785, 0}},
        // Results are a kind word and a variable index.
        {"GET_CHARACTER_POS Ruze px py px", {188, 0, 32785, 0, 32785, 1, 32785, 0}},
        {"SKIP_ARGUMENTS 1 x", {34, 2, 10, 1, 32785, 0}},
        // Each list and the animation names.
        {"PLAY_ANIM A_STRAFE_LEFT\nPLAY_ANIM_WAIT A_USER_10", {49, 15, 50, 80}},
        {"CREATE_CHARACTER Guard \"GUARD GEN\"", {45, 0, 0}},
        {"PLAY_SAMPLE_AT_OBJECT 80 Bell Door 1", {206, 10, 80, 0, 0, 10, 1}},
        {"CHARACTER_LIGHT Guard Hand 2 0.5 1", {193, 0, 0, 10, 2, 20, 0, 5000000, 10, 1}},
        {"OBJECT_SFX Door Hinge 3 1.0", {177, 0, 0, 10, 3, 20, 1, 0}},
        {"CAMERA_FOLLOW_TRAJECTORY Path 2 0\nOWNER_TO_KEY 5 1", {74, 0, 10, 2, 10, 0, 78, 5, 10, 1}},
        {"START_SCRIPT Door\nLOAD_CAMERA_ZONE CamAA\nIF_OWNER_IN_ROOM AA\nENDIF",
         {68, 0, 126, 0, 83, 0, 67, 0}},
        {"SET_VIEW_STATE 1 3\nsay: SAY 1700100 0 1 Ruze 0 1",
         {63, 10, 1, 3, 152, 10, 1700100, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Assemble(c.source), c.words) << c.source;
}

TEST(ScriptAssembler, NamesResolveToTheLevelListsAndNewOnesAreAppended) {
    LevelDescription level;
    // Two names are there beforehand, so the first new character must get index 2.
    level.List(LevelList::Character) = {"Ruze", "Vyra"};
    // The words are dropped here; this call matters for what it adds to the level: Guard, the
    // variable go and ONCE flag 0.
    Assemble("SET_OWNER Vyra\nSET_OWNER Guard\nONCE_IF go == 1\nENDIF", level);
    const auto words = Assemble("ATTACK Guard\nSET go := 1\nONCE_IF go == 1\nENDIF", level);
    // Word 0 is the ATTACK opcode. The SET fills words 2 to 7 with its variable index in word 4,
    // and ONCE_IF starts at word 8 with its flag in word 9.
    EXPECT_EQ(words[1], 2); // Guard, appended by the first script
    EXPECT_EQ(words[4], 0); // go
    EXPECT_EQ(words[9], 1); // the second script's ONCE flag
    EXPECT_EQ(level.List(LevelList::Character), (std::vector<std::string>{"Ruze", "Vyra", "Guard"}));
    EXPECT_EQ(level.List(LevelList::Vars), (std::vector<std::string>{"go"}));
    // One flag from each script; the count carries on across calls, so two scripts of a level do
    // not share a flag.
    EXPECT_EQ(level.onceFlagCount, 2);
}

TEST(ScriptAssembler, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* source;
        int line;
        const char* message;
    };
    // Blank lines count towards the line number. An unclosed block is reported at the line that
    // opened it, an undefined label at the JUMP that names it, and a repeated label at its second
    // definition. The last case has eight decimals, one more than the 1e-7 unit of a real can
    // hold.
    const Case cases[] = {
        {"YIELD\nFLY 3", 2, "unknown command FLY"},
        {"YIELD\n\nPLAY_ANIM A_NOPE", 3, "unknown animation A_NOPE"},
        {"WALK_TO 1 2", 1, "WALK_TO takes 3 arguments, got 2"},
        {"YIELD\nYIELD 1", 2, "YIELD takes 0 arguments, got 1"},
        {"start:\nYIELD\nJUMP nowhere", 3, "undefined label nowhere"},
        {"a:\na:", 2, "label a defined twice"},
        {"YIELD\nIF x == 1\nYIELD", 2, "block without ENDIF"},
        {"ENDIF", 1, "ENDIF without IF"},
        {"ONCE_IF x == 1\nELSE\nENDIF", 2, "ELSE without IF"},
        {"IF x == 1.5\nENDIF", 1, "a real where an integer is read: 1.5"},
        {"SET_LIFE Ruze 0.5", 1, "a real where an integer is read: 0.5"},
        {"IF x == 1 XOR y == 2\nENDIF", 1, "unknown join XOR"},
        {"IF x = 1\nENDIF", 1, "unknown comparison ="},
        {"SET x = 1", 1, "SET is v := a, or v := a op b"},
        {"SET x := 1 / 2", 1, "unknown SET operator /"},
        {"SIGNAL slot", 1, "a number is needed, got slot"},
        {"WAIT 1.12345678", 1, "bad value 1.12345678"},
    };
    for (const Case& c : cases) {
        // Caught by hand instead of with EXPECT_THROW because the line and the text of the
        // exception are compared as well.
        try {
            Assemble(c.source);
            ADD_FAILURE() << "no error for " << c.source;
        } catch (const ScriptAssemblyError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.source;
            EXPECT_EQ(std::string(e.what()), "test.txt:" + std::to_string(c.line) + ": " + c.message)
                << c.source;
        }
    }
}
