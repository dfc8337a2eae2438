// ScriptOpcodeTable: every opcode of the level scripts with its name and the
// layout of its arguments. The interpreter dispatches through it and the
// script assembler writes code from it, so the two read the same layouts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Brask {

inline constexpr std::int32_t SCRIPT_OPCODE_FIRST = 14;
inline constexpr std::int32_t SCRIPT_OPCODE_LAST = 213;
inline constexpr std::size_t SCRIPT_OPCODE_COUNT = SCRIPT_OPCODE_LAST - SCRIPT_OPCODE_FIRST + 1;
inline constexpr std::size_t SCRIPT_MAX_ARGUMENTS = 7;

// Kind words of value arguments.
inline constexpr std::int32_t SCRIPT_KIND_INT = 10;
inline constexpr std::int32_t SCRIPT_KIND_REAL = 20;
inline constexpr std::int32_t SCRIPT_KIND_SKIP = 30; // known only to SKIP_ARGUMENTS
inline constexpr std::int32_t SCRIPT_KIND_VAR = 32785;
// A real argument is w1 + w2 x SCRIPT_REAL_FRACTION.
inline constexpr double SCRIPT_REAL_FRACTION = 1e-7;

// Comparison operators, condition joins and SET operators.
inline constexpr std::int32_t SCRIPT_CMP_EQUAL = 248;
inline constexpr std::int32_t SCRIPT_CMP_LESS = 249;
inline constexpr std::int32_t SCRIPT_CMP_GREATER = 250;
inline constexpr std::int32_t SCRIPT_CMP_GREATER_EQUAL = 251;
inline constexpr std::int32_t SCRIPT_CMP_LESS_EQUAL = 252;
inline constexpr std::int32_t SCRIPT_CMP_NOT_EQUAL = 254;
inline constexpr std::int32_t SCRIPT_JOIN_BOTH = 37;
inline constexpr std::int32_t SCRIPT_JOIN_EITHER = 38;
inline constexpr std::int32_t SCRIPT_SET_MULTIPLY = 244;
inline constexpr std::int32_t SCRIPT_SET_MULTIPLY_B = 245;
inline constexpr std::int32_t SCRIPT_SET_SUBTRACT = 246;
inline constexpr std::int32_t SCRIPT_SET_ADD = 247;

inline constexpr std::int32_t SCRIPT_OP_SET = 14;
inline constexpr std::int32_t SCRIPT_OP_IF = 31;
inline constexpr std::int32_t SCRIPT_OP_SKIP_ARGUMENTS = 34;
inline constexpr std::int32_t SCRIPT_OP_IF_B = 35;
inline constexpr std::int32_t SCRIPT_OP_YIELD = 66;
inline constexpr std::int32_t SCRIPT_OP_JUMP = 67;
inline constexpr std::int32_t SCRIPT_OP_ONCE_IF_OWNER_IN_ZONE = 82;
inline constexpr std::int32_t SCRIPT_OP_ONCE_IF = 89;

// How an argument is read: a plain word, a value read as an integer, a value
// read as a real, or a result (kind word and variable index).
enum class ScriptArgKind : std::uint8_t { Word, Int, Real, Result };

// The list a plain word indexes.
enum class ScriptNameList : std::uint8_t {
    Plain,
    Character,
    Gen,
    Script,
    Sample,
    Zone,
    Room,
    ZoneFile,
    Object,
    ActionPoint,
    CharacterActionPoint,
    Trajectory, // a trajectory slot: the level's trajectory list comes first
    Animation,  // ScriptAnimNames
};

struct ScriptArg {
    ScriptArgKind kind = ScriptArgKind::Word;
    ScriptNameList list = ScriptNameList::Plain;
};

enum class ScriptLayout : std::uint8_t {
    NoOp,              // one word that does nothing
    Arguments,         // the row's arguments in order
    Set,               // 32785, target, ignored word, value a [, value b, operator]
    Condition,         // one comparison, or two and a join word
    OnceIf,            // flag k, JUMP a, condition, JUMP b
    OnceIfOwnerInZone, // flag k, JUMP a, zone word, JUMP b
    SkipArguments,     // count n, then n value arguments
    Jump,              // offset counted from the word after it
};

struct ScriptOpcode {
    std::int32_t opcode = 0;
    std::string_view name; // empty for the no-ops
    ScriptLayout layout = ScriptLayout::NoOp;
    // The skip rule follows: a test that holds skips the next two-word JUMP.
    bool test = false;
    std::uint8_t argCount = 0;
    std::array<ScriptArg, SCRIPT_MAX_ARGUMENTS> args{};
};

// The row of an opcode 14 to 213; any other word reads as a no-op row.
const ScriptOpcode& GetScriptOpcode(std::int32_t opcode);
// The row of a command name (exact upper case), or none.
const ScriptOpcode* FindScriptOpcode(std::string_view name);
// All 200 rows, opcode 14 first.
const std::array<ScriptOpcode, SCRIPT_OPCODE_COUNT>& ScriptOpcodeTable();

// The 81 animation names of the character animation table, then an empty entry.
inline constexpr std::size_t SCRIPT_ANIM_NAME_COUNT = 82;
extern const std::array<std::string_view, SCRIPT_ANIM_NAME_COUNT> ScriptAnimNames;

} // namespace Brask
