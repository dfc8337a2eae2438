/*
 * Describes the level-script opcodes as data: a name, a word layout, a test mark and the kinds of
 * the arguments. The rows are written in groups by subject, and BuildTable spreads them over an
 * array indexed by opcode, filled once on first use. Lookups by number and by name both go through
 * that array, so they can't disagree. The rows have to match what the command handlers read, since
 * an opcode without a handler is skipped by its row alone. A separate list gives the animation
 * names by index.
 */
#include "game/data/script_opcode_table.h"

#include <initializer_list>

namespace Brask {

namespace {

using K = ScriptArgKind;
using L = ScriptNameList;
using Y = ScriptLayout;

constexpr ScriptArg W{K::Word, L::Plain};
constexpr ScriptArg I{K::Int, L::Plain};
constexpr ScriptArg R{K::Real, L::Plain};
// Marks a place the command writes to rather than a value it takes: GET_GAME_LOADED has a single V
// and fills it through ScriptStoreResult.
constexpr ScriptArg V{K::Result, L::Plain};
// From here on the kind stays Word and only the name list changes. The word is read like any
// other, and the list says which set of names it refers to. A sample word, for instance, is looked
// up in the level's sample list.
constexpr ScriptArg Ch{K::Word, L::Character};
constexpr ScriptArg Gn{K::Word, L::Gen};
constexpr ScriptArg Sc{K::Word, L::Script};
constexpr ScriptArg Sa{K::Word, L::Sample};
constexpr ScriptArg Zn{K::Word, L::Zone};
constexpr ScriptArg Rm{K::Word, L::Room};
constexpr ScriptArg Zf{K::Word, L::ZoneFile};
constexpr ScriptArg Ob{K::Word, L::Object};
constexpr ScriptArg Ap{K::Word, L::ActionPoint};
constexpr ScriptArg Ca{K::Word, L::CharacterActionPoint};
constexpr ScriptArg Tr{K::Word, L::Trajectory};
constexpr ScriptArg An{K::Word, L::Animation};

// One written row, which carries its own opcode so that its place in ROWS doesn't matter. The
// remaining fields are copied unchanged into the table entry.
struct Row {
    std::int32_t opcode;
    std::string_view name;
    // Decides how the words after the opcode are consumed. With a layout other than Arguments, an
    // empty list, as on IF or SET, doesn't mean that the opcode has no words of its own.
    ScriptLayout layout;
    // True for opcodes that ask a question. By the skip rule, a test that holds passes over the
    // two-word JUMP behind it, and one that fails runs into that JUMP.
    bool test;
    // How many entries of args are in use; those beyond it are default values and mean nothing.
    // PLACE_CAMERA and DROP_ITEM use the most, seven each, so SCRIPT_MAX_ARGUMENTS can't go below
    // 7.
    std::uint8_t argCount;
    std::array<ScriptArg, SCRIPT_MAX_ARGUMENTS> args;
};

// The arguments are copied, so the rows own them.
constexpr Row Make(std::int32_t op, std::string_view name, ScriptLayout layout, bool test,
                   std::initializer_list<ScriptArg> args) {
    // The cast is required, because brace initialisation refuses to narrow a size to eight bits.
    // The empty braces at the end default every argument before the loop fills the first ones.
    Row row{op, name, layout, test, static_cast<std::uint8_t>(args.size()), {}};
    // Nothing checks k at run time, but ROWS is constexpr, so a row with too many arguments writes
    // outside the array during constant evaluation and fails to compile.
    std::size_t k = 0;
    for (const ScriptArg& arg : args)
        row.args[k++] = arg;
    return row;
}
// For opcodes whose words are exactly the listed arguments, in that order. PLAY_SAMPLE, for
// example, is an Int, a sample word and an Int. Opcodes with another layout, such as JUMP or
// ONCE_IF, call Make directly.
constexpr Row Cmd(std::int32_t op, std::string_view name, std::initializer_list<ScriptArg> args = {}) {
    return Make(op, name, Y::Arguments, false, args);
}
// Same layout as Cmd, but with the test mark set. IF and IF_B are tests too, yet go through Make
// because their words form a condition instead of a fixed list.
constexpr Row Test(std::int32_t op, std::string_view name, std::initializer_list<ScriptArg> args = {}) {
    return Make(op, name, Y::Arguments, true, args);
}

// Every command, grouped as the command tables are.
constexpr Row ROWS[] = {
    // Variables, flow, waits, events and script control.
    Make(14, "SET", Y::Set, false, {}),
    Make(31, "IF", Y::Condition, true, {}),
    Make(35, "IF_B", Y::Condition, true, {}),
    Make(34, "SKIP_ARGUMENTS", Y::SkipArguments, false, {}),
    Cmd(105, "SKIP_WORD", {W}),
    Cmd(48, "END"),
    Cmd(72, "END_B"),
    Cmd(64, "WAIT", {R}),
    Cmd(197, "WAIT_SKIPPABLE", {R}),
    Cmd(66, "YIELD"),
    Make(67, "JUMP", Y::Jump, false, {W}),
    Cmd(68, "START_SCRIPT", {Sc}),
    Cmd(84, "SUSPEND_SCRIPT", {Sc}),
    Cmd(85, "RESUME_SCRIPT", {Sc}),
    Cmd(86, "STOP_SCRIPT", {Sc}),
    Cmd(69, "SIGNAL", {W}),
    Cmd(70, "WAIT_SIGNAL", {W}),
    Cmd(71, "CLEAR_WAIT"),
    Make(82, "ONCE_IF_OWNER_IN_ZONE", Y::OnceIfOwnerInZone, false, {Zn}),
    Make(89, "ONCE_IF", Y::OnceIf, false, {}),
    // Characters and the hero forms.
    Cmd(45, "CREATE_CHARACTER", {Ch, Gn}),
    Cmd(46, "PLACE_OWNER", {R, R, R}),
    Cmd(47, "SET_OWNER", {Ch}),
    Cmd(49, "PLAY_ANIM", {An}),
    Cmd(50, "PLAY_ANIM_WAIT", {An}),
    Cmd(51, "SET_OWNER_ANIM_GROUP", {I}),
    Cmd(52, "WALK_TO", {R, R, R}),
    Cmd(54, "RUN_TO", {R, R, R}),
    Cmd(56, "ATTACK", {Ch}),
    Cmd(65, "WAIT_OWNER_IDLE"),
    Cmd(73, "OWNER_FOLLOW_TRAJECTORY", {Tr, I}),
    Cmd(75, "OWNER_COLLISION", {I}),
    Cmd(76, "OWNER_ON_TRAJECTORY", {Tr}),
    Cmd(77, "OWNER_TO_FIRST_KEY", {Tr}),
    Cmd(78, "OWNER_TO_KEY", {Tr, I}),
    Cmd(79, "RESUME_TRAJECTORY", {Ch}),
    Test(81, "IF_OWNER_IN_ZONE", {Zn}),
    Test(83, "IF_OWNER_IN_ROOM", {Rm}),
    Test(88, "IF_OWNER_STATUS", {W}),
    Cmd(90, "DAMAGE_CHARACTER", {Ch, I}),
    Cmd(91, "ADD_LIFE", {Ch, I}),
    Cmd(92, "GET_LIFE", {Ch, V}),
    Cmd(93, "SET_LIFE", {Ch, I}),
    Test(101, "IF_CHARACTER_EXISTS", {Ch}),
    Cmd(102, "SET_CHARACTER_CONTROL", {Ch, W}),
    Cmd(108, "CHARACTER_WALK", {Ch}),
    Cmd(109, "CHARACTER_RUN", {Ch}),
    Cmd(111, "OWNER_FACE_0", {W}),
    Cmd(112, "OWNER_FACE_PI", {W}),
    Cmd(113, "OWNER_FACE_HALF_PI", {W}),
    Cmd(114, "OWNER_FACE_MINUS_HALF_PI", {W}),
    Cmd(115, "OWNER_TURN", {I}),
    Cmd(124, "GET_NEAREST_TRAJECTORY_KEY", {Ch, Tr, V}),
    Cmd(128, "GET_CHARACTER_KEY", {Ch, V}),
    Cmd(136, "HIDE_BODY_PART", {Ch, I}),
    Cmd(137, "SHOW_BODY_PART", {Ch, I}),
    Cmd(138, "SET_VIEW_ANGLE", {Ch, I}),
    Cmd(139, "SET_SPEED_ROT", {Ch, R}),
    Cmd(140, "LEAVE_TRAJECTORY", {Ch}),
    Cmd(141, "GET_OWNER_ANIM_GROUP", {V}),
    Test(144, "IF_OWNER_SEES", {Ch}),
    Cmd(152, "SAY", {I, W, W, Ch, W, W}),
    Cmd(153, "SET_OWNER_ITEM", {I}),
    Test(157, "IF_OWNER_ON_OBJECT", {Ob}),
    Cmd(158, "SET_OWNER_VIEW_DISTANCE", {R}),
    Test(159, "IF_OWNER_SPEAKING"),
    Cmd(160, "OWNER_EFFECT", {W, R}),
    Cmd(167, "SET_CHARACTER_CULL_FLAG", {Ch, W}),
    Cmd(172, "OWNER_FACE_X_MINUS_HALF_PI", {W}),
    Cmd(173, "OWNER_FACE_X_HALF_PI", {W}),
    Cmd(175, "CHARACTER_GOD", {Ch, W}),
    Cmd(180, "CHARACTER_VISIBLE", {Ch, W}),
    Cmd(183, "CHARACTER_SOUL", {Ch, W}),
    Cmd(187, "SET_TRANSPARENCY", {Ch, R}),
    Cmd(188, "GET_CHARACTER_POS", {Ch, V, V, V}),
    Cmd(189, "CHARACTER_NICE", {Ch, W}),
    Cmd(196, "SET_NOT_HERO_CLASS", {Ch, W}),
    Cmd(200, "BECOME_VYRA"),
    Cmd(201, "BECOME_RUZE"),
    Cmd(203, "RELEASE_SOULS"),
    Cmd(204, "GET_VYRA_SOULS", {V}),
    Cmd(208, "GET_MAGIC", {V}),
    Cmd(209, "SET_MAGIC", {I}),
    Cmd(210, "HERO_PUT_AWAY_WEAPON"),
    Cmd(211, "HEROES_LAND"),
    Cmd(212, "HERO_PLACE_AND_ANIM", {An, R, R, R, I}),
    // Cameras, views, sound, music, texts, videos.
    Cmd(58, "PLACE_CAMERA", {I, R, R, R, R, R, R}),
    Cmd(59, "CAMERA_FOLLOW_OWNER", {I}),
    Cmd(60, "CAMERA_GLIDE_TO", {I, R, R, R}),
    Cmd(61, "WAIT_CAMERA", {I}),
    Cmd(62, "SET_VIEW_CAMERA", {I, I}),
    Cmd(63, "SET_VIEW_STATE", {I, W}),
    Cmd(74, "CAMERA_FOLLOW_TRAJECTORY", {Tr, I, I}),
    Cmd(146, "SET_CAMERAS_FAR", {R}),
    Cmd(147, "SET_CAMERAS_NEAR", {R}),
    Cmd(161, "SET_CAMERA_FOG", {I, R, R, I, I, I}),
    Cmd(162, "SET_CAMERA_FOG_FLAG", {I, W}),
    Cmd(163, "SET_CAMERA_NEAR", {I, R}),
    Cmd(164, "SET_CAMERA_FAR", {I, R}),
    Cmd(165, "SET_CAMERAMAN_VALUES", {W, R, R}),
    Cmd(170, "CAMERA_CUT", {I, R, W}),
    Cmd(171, "END_CAMERA_CUT"),
    Cmd(174, "GET_VIEW_CAMERA", {I, V}),
    Cmd(80, "PLAY_SAMPLE", {I, Sa, I}),
    Cmd(117, "PLAY_SAMPLE_AT", {I, Sa, R, R, R, I}),
    Cmd(118, "STOP_SAMPLE", {Sa}),
    Cmd(119, "STOP_SOUNDS", {W}),
    Cmd(120, "PLAY_CD_TRACK", {I}),
    Cmd(121, "STOP_CD"),
    Cmd(122, "STOP_CD_B"),
    Cmd(123, "RESUME_CD"),
    Cmd(145, "SET_REVERB", {W}),
    Cmd(206, "PLAY_SAMPLE_AT_OBJECT", {I, Sa, Ob, I}),
    Cmd(207, "PLAY_SAMPLE_AT_OBJECT_B", {I, Sa, Ob, I}),
    Cmd(150, "SHOW_TEXT", {I}),
    Cmd(151, "SHOW_TEXT_STYLED", {I, W, W}),
    Cmd(198, "OPEN_SAVE_SCREEN"),
    Cmd(199, "GET_GAME_LOADED", {V}),
    Cmd(205, "PLAY_VIDEO", {I}),
    Cmd(213, "END_GAME"),
    // Doors, level objects, zones, effects, lights, items and tables.
    Cmd(94, "OPEN_DOOR", {Ob}),
    Cmd(95, "CLOSE_DOOR", {Ob}),
    Cmd(96, "LOCK_DOOR", {Ob}),
    Cmd(97, "PARTIAL_LOCK_DOOR", {Ob}),
    Cmd(98, "FIRE_LOCK_DOOR", {Ob}),
    Cmd(99, "UNLOCK_DOOR", {Ob}),
    Cmd(106, "BLOCK_DOOR", {Ob}),
    Cmd(107, "UNBLOCK_DOOR", {Ob}),
    Cmd(129, "SET_DOOR_SAMPLE_TYPE", {Ob, W}),
    Test(130, "IF_OBJECT_GONE", {Ob}),
    Test(131, "IF_OBJECT_VISIBLE", {Ob}),
    Test(132, "IF_OBJECT_SOLID", {Ob}),
    Cmd(133, "REMOVE_OBJECT", {Ob, W}),
    Cmd(134, "SHOW_OBJECT", {Ob, W}),
    Cmd(135, "SOLID_OBJECT", {Ob, W}),
    Cmd(166, "SET_OBJECT_CULL_FLAG", {Ob, W}),
    Cmd(100, "LOAD_COLLISION_ZONE", {Zf}),
    Cmd(126, "LOAD_CAMERA_ZONE", {Zf}),
    Cmd(148, "OBJECT_FOLLOW_TRAJECTORY", {Ob, Tr}),
    Cmd(142, "STOP_FOLLOWERS_ON_TRAJECTORY", {Tr}),
    Cmd(177, "OBJECT_SFX", {Ob, Ap, I, R}),
    Cmd(178, "KILL_OBJECT_SFX", {Ob}),
    Cmd(179, "STOP_OBJECT_SFX", {Ob}),
    Cmd(184, "OBJECT_LIGHT", {Ob, Ap, I, R, R}),
    Cmd(185, "FREE_OBJECT_LIGHTS", {Ob}),
    Cmd(186, "FADE_OBJECT_LIGHTS", {Ob}),
    Cmd(190, "CHARACTER_SFX", {Ch, Ca, I, R}),
    Cmd(191, "KILL_CHARACTER_SFX", {Ch}),
    Cmd(192, "STOP_CHARACTER_SFX", {Ch}),
    Cmd(193, "CHARACTER_LIGHT", {Ch, Ca, I, R, R}),
    Cmd(194, "FREE_CHARACTER_LIGHTS", {Ch}),
    Cmd(195, "FADE_CHARACTER_LIGHTS", {Ch}),
    Cmd(149, "EARTHQUAKE", {R, R, R, R}),
    Cmd(110, "SET_ANIMATED_OBJECT", {I, I, W}),
    Cmd(202, "SET_ANIMATED_OBJECT_FRAME", {I, I}),
    Cmd(168, "SET_ANIMATED_OBJECT_CULL_FLAG", {I, W}),
    Cmd(125, "DROP_ITEM", {I, I, R, R, R, R, V}),
    Cmd(127, "MOVE_ITEM", {I, R, R, R}),
    Cmd(156, "DROP_ITEM_AT_HERO", {I, I}),
    Cmd(169, "SET_ITEM_CULL_FLAG", {I, W}),
    Cmd(154, "GET_INVENTORY_COUNT", {I, V}),
    Cmd(155, "REMOVE_INVENTORY_ITEM", {I, I}),
    Cmd(176, "TAKE_USED_ITEM", {V}),
    Test(103, "IF_HERO_USING"),
    Test(104, "IF_HERO_USES_OBJECT", {Ob}),
    Test(116, "IF_HERO_AIMS_AT_OBJECT", {Ob}),
    Cmd(181, "SET_TABLE", {I, I}),
    Cmd(182, "GET_TABLE", {I, V}),
    // Level change.
    Cmd(143, "CHANGE_LEVEL", {I}),
};

// Numbers every entry first and then lays the rows over them. An opcode without a row, such as 15
// or 87, keeps its number but has no name and the default layout, so a lookup by number still
// finds an entry for it.
std::array<ScriptOpcode, SCRIPT_OPCODE_COUNT> BuildTable() {
    std::array<ScriptOpcode, SCRIPT_OPCODE_COUNT> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i].opcode = SCRIPT_OPCODE_FIRST + static_cast<std::int32_t>(i);
    for (const Row& row : ROWS) {
        // The row's opcode must lie between SCRIPT_OPCODE_FIRST and SCRIPT_OPCODE_LAST, as the
        // index isn't checked. If the first opcode is 14, row 80 lands at index 66. Two rows with
        // the same opcode would not be reported: the later one would replace the earlier.
        ScriptOpcode& entry = table[static_cast<std::size_t>(row.opcode - SCRIPT_OPCODE_FIRST)];
        entry.name = row.name;
        entry.layout = row.layout;
        entry.test = row.test;
        entry.argCount = row.argCount;
        entry.args = row.args;
    }
    return table;
}

// Shared answer for numbers outside the table, kept as a static object so that GetScriptOpcode can
// return a reference in every case.
const ScriptOpcode NO_OP_ROW{};

} // namespace

// The table is built during the first call and then reused. Being a local static, it is also ready
// for code that runs during static initialisation, whichever source file comes first. References
// into it stay valid while the program runs.
const std::array<ScriptOpcode, SCRIPT_OPCODE_COUNT>& ScriptOpcodeTable() {
    static const std::array<ScriptOpcode, SCRIPT_OPCODE_COUNT> table = BuildTable();
    return table;
}

const ScriptOpcode& GetScriptOpcode(std::int32_t opcode) {
    // Tested before the subtraction, since a smaller opcode would give a negative number that the
    // cast turns into a huge index. Callers get the default row instead of an error.
    if (opcode < SCRIPT_OPCODE_FIRST || opcode > SCRIPT_OPCODE_LAST) return NO_OP_ROW;
    return ScriptOpcodeTable()[static_cast<std::size_t>(opcode - SCRIPT_OPCODE_FIRST)];
}

// Searches in opcode order for an exact, case-sensitive match and returns null when there is none.
// The _B suffixes keep names unique where opcodes are alike, so STOP_CD gives 121 and STOP_CD_B
// gives 122.
const ScriptOpcode* FindScriptOpcode(std::string_view name) {
    // Entries without a row have an empty name, so an empty search would otherwise match the first
    // of them.
    if (name.empty()) return nullptr;
    for (const ScriptOpcode& row : ScriptOpcodeTable())
        if (row.name == name) return &row;
    return nullptr;
}

// The position in the list is the animation's index, counted across each line: A_STAT is 0, A_WALK
// is 1, and A_SHOOT, first on the fourth line, is 6. Inserting or removing a name shifts all those
// behind it. Too many names fail to compile, while too few just leave the end of the array empty.
const std::array<std::string_view, SCRIPT_ANIM_NAME_COUNT> ScriptAnimNames = {
    "A_STAT",         "A_WALK",
    "A_RUN",          "A_BACK",
    "A_LEFT",         "A_RIGHT",
    "A_SHOOT",        "A_IMPACT",
    "A_DEADING",      "A_DEAD",
    "A_FLYSTART",     "A_FLYSTATY",
    "A_FLYY",         "A_FLYSHOOT",
    "A_FLYLAND",      "A_STRAFE_LEFT",
    "A_STRAFE_RIGHT", "A_DEGAINE",
    "A_GETUP",        "A_RENGAINE",
    "A_GETDOWN",      "A_IMPACT_HD",
    "A_IMPACT_VT",    "A_IMPACT_SC1",
    "A_IMPACT_SC2",   "A_IMPACT_BG",
    "A_IMPACT_BD",    "A_IMPACT_JG1",
    "A_IMPACT_JG2",   "A_IMPACT_JD1",
    "A_IMPACT_JD2",   "A_IMPACT_MEU",
    "A_STARTWALK",    "A_STARTRUN",
    "A_TRIOMPHE",     "A_ROLL",
    "A_ROLLBACK",     "A_FALL",
    "A_LAND",         "A_HIGHLAND",
    "A_ENDWALK_L",    "A_ENDWALK_R",
    "A_JUMP",         "A_LONGJUMP",
    "A_SHOOT_1",      "A_SHOOT_2",
    "A_SHOOT_3",      "A_COMPLOTE",
    "A_COMPLOTE_1",   "A_COMPLOTE_2",
    "A_USER",         "A_USER_1",
    "A_USER_2",       "A_USER_3",
    "A_USER_4",       "A_USER_5",
    "A_USER_6",       "A_USER_7",
    "A_USER_8",       "A_USER_9",
    "A_ENDRUN_L",     "A_ENDRUN_R",
    "A_STARTBACKRUN", "A_BACKRUN",
    "A_ENDBACKRUN_L", "A_ENDBACKRUN_R",
    "A_STARTBACK",    "A_ENDBACK_L",
    "A_ENDBACK_R",    "A_STARTSHOOT",
    "A_ENDSHOOT",     "A_WALK_1",
    "A_SHOOT_4",      "A_SHOOT_5",
    "A_SHOOT_6",      "A_SHOOT_7",
    "A_SHOOT_8",      "A_SHOOT_9",
    "A_STAT_1",       "A_STAT_2",
    "A_USER_10",      "",
};

} // namespace Brask
