/*
 * Checks the script opcode table row by row and through its two lookups, by number and by name. A
 * first pass walks the whole opcode range and splits it into named commands and nameless no-ops,
 * so no row can change sides unnoticed. A second test renders the argument list of chosen commands
 * as short text and compares it with the expected pattern, then checks the rows with special
 * layouts or the test mark. The table is only read, so the tests need no set-up and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/data/script_opcode_table.h"

using namespace Brask;

TEST(ScriptOpcodeTable, EveryOpcodeIsACommandOrOneOfTheNoOps) {
    std::set<std::int32_t> noOps;
    for (std::int32_t op = 15; op <= 30; ++op)
        noOps.insert(op);
    for (std::int32_t op : {32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 53, 55, 57, 87})
        noOps.insert(op);
    // 16 opcodes from 15 to 30 plus the 15 listed singly make 31. With the 169 names counted
    // below, that accounts for 200 rows.
    ASSERT_EQ(noOps.size(), 31u);
    std::set<std::string_view> names;
    for (std::int32_t op = SCRIPT_OPCODE_FIRST; op <= SCRIPT_OPCODE_LAST; ++op) {
        const ScriptOpcode& row = GetScriptOpcode(op);
        EXPECT_EQ(row.opcode, op);
        if (noOps.count(op)) {
            EXPECT_EQ(row.layout, ScriptLayout::NoOp) << op;
            EXPECT_TRUE(row.name.empty()) << op;
            continue;
        }
        EXPECT_NE(row.layout, ScriptLayout::NoOp) << op;
        // The insert fails on a name already seen, which catches two opcodes sharing one name.
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        // The name lookup has to return the very row the number lookup gave, so the addresses are
        // compared and not the contents.
        EXPECT_EQ(FindScriptOpcode(row.name), &row);
    }
    EXPECT_EQ(names.size(), 169u);
    // Numbers outside the range still yield a row, and its layout is NoOp; 13 and 214 lie just
    // beyond the commands 14 and 213.
    for (std::int32_t op : {-1, 0, 13, 214, 32785})
        EXPECT_EQ(GetScriptOpcode(op).layout, ScriptLayout::NoOp) << op;
    // The no-op rows have empty names, so an empty search text must not match one of them.
    EXPECT_EQ(FindScriptOpcode(""), nullptr);
    EXPECT_EQ(FindScriptOpcode("set"), nullptr);
}

namespace {

// "W", "I", "R", "V", or "W:" and the list of a named word.
std::string Layout(const ScriptOpcode& row) {
    // Indexed by the value of ScriptNameList, so the order here must follow the enum. Entry 0
    // stands for Plain and is never printed.
    static const char* const lists[] = {"",      "char", "gen", "script", "sample", "zone", "room",
                                        "zfile", "obj",  "ap",  "cap",    "traj",   "anim"};
    std::string text;
    for (std::size_t k = 0; k < row.argCount; ++k) {
        const ScriptArg& arg = row.args[k];
        if (!text.empty()) text += ' ';
        // The kind is used as an index into the four letters, so the enum order must be W, I, R,
        // V. SAY, for example, comes out as "I W W W:char W W".
        text += "WIRV"[static_cast<int>(arg.kind)];
        if (arg.list != ScriptNameList::Plain) text += std::string(":") + lists[static_cast<int>(arg.list)];
    }
    return text;
}

} // namespace

TEST(ScriptOpcodeTable, ArgumentLayoutsOfTheCommandFamilies) {
    struct Case {
        const char* name;
        std::int32_t opcode;
        const char* layout;
    };
    const Case cases[] = {
        {"CREATE_CHARACTER", 45, "W:char W:gen"},
        {"PLAY_ANIM_WAIT", 50, "W:anim"},
        {"HERO_PLACE_AND_ANIM", 212, "W:anim R R R I"},
        {"SAY", 152, "I W W W:char W W"},
        {"GET_CHARACTER_POS", 188, "W:char V V V"},
        {"GET_NEAREST_TRAJECTORY_KEY", 124, "W:char W:traj V"},
        {"PLACE_CAMERA", 58, "I R R R R R R"},
        {"CAMERA_CUT", 170, "I R W"},
        {"SET_CAMERA_FOG", 161, "I R R I I I"},
        {"PLAY_SAMPLE_AT", 117, "I W:sample R R R I"},
        {"PLAY_SAMPLE_AT_OBJECT_B", 207, "I W:sample W:obj I"},
        {"OBJECT_LIGHT", 184, "W:obj W:ap I R R"},
        {"CHARACTER_SFX", 190, "W:char W:cap I R"},
        {"LOAD_COLLISION_ZONE", 100, "W:zfile"},
        {"IF_OWNER_IN_ROOM", 83, "W:room"},
        {"START_SCRIPT", 68, "W:script"},
        {"DROP_ITEM", 125, "I I R R R R V"},
        {"OBJECT_FOLLOW_TRAJECTORY", 148, "W:obj W:traj"},
        {"WAIT", 64, "R"},
        {"CHANGE_LEVEL", 143, "I"},
        {"END_GAME", 213, ""},
    };
    for (const Case& c : cases) {
        const ScriptOpcode* row = FindScriptOpcode(c.name);
        // Stops the test on an unknown name, because the next lines read through the pointer.
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->opcode, c.opcode) << c.name;
        EXPECT_EQ(row->layout, ScriptLayout::Arguments) << c.name;
        EXPECT_EQ(Layout(*row), c.layout) << c.name;
    }
    struct Special {
        std::int32_t opcode;
        ScriptLayout layout;
        bool test;
    };
    // The test mark is independent of the layout: 81, 103 and 159 take ordinary arguments and are
    // still tests, while 89 and 82 have layouts of their own and are not.
    const Special specials[] = {
        {14, ScriptLayout::Set, false},       {31, ScriptLayout::Condition, true},
        {35, ScriptLayout::Condition, true},  {34, ScriptLayout::SkipArguments, false},
        {89, ScriptLayout::OnceIf, false},    {82, ScriptLayout::OnceIfOwnerInZone, false},
        {67, ScriptLayout::Jump, false},      {81, ScriptLayout::Arguments, true},
        {159, ScriptLayout::Arguments, true}, {103, ScriptLayout::Arguments, true},
        {61, ScriptLayout::Arguments, false},
    };
    for (const Special& s : specials) {
        EXPECT_EQ(GetScriptOpcode(s.opcode).layout, s.layout) << s.opcode;
        EXPECT_EQ(GetScriptOpcode(s.opcode).test, s.test) << s.opcode;
    }
    EXPECT_EQ(ScriptAnimNames[15], "A_STRAFE_LEFT");
    EXPECT_EQ(ScriptAnimNames[80], "A_USER_10");
    // An index past the last named animation reads as an empty string.
    EXPECT_EQ(ScriptAnimNames[81], "");
}
