// The level scripts: the 64 script slots, the level's script variables and
// once flags, the interpreter registers and readers, the core commands, and
// the command table the other command groups register into.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/session/perso.h"

namespace Brask {

constexpr int SCRIPT_SLOT_COUNT = 64;
constexpr std::size_t SCRIPT_NAME_SIZE = 128; // with the terminating zero

enum ScriptState : int { SCRIPT_FREE = 0, SCRIPT_RUNNING = 1, SCRIPT_SUSPENDED = 2 };
enum ScriptWaitKind : int { WAIT_NONE = 0, WAIT_TIMED = 1, WAIT_OWNER_ANIM = 4, WAIT_SKIPPABLE = 5 };
enum ScriptControlAction : int { SCRIPT_STOP = 0, SCRIPT_RESUME = 1, SCRIPT_SUSPEND = 2 };

struct ScriptSlot {
    char Name[SCRIPT_NAME_SIZE] = {}; // empty: a free slot
    int State = SCRIPT_FREE;
    int AttachedCharacter = -1;
    int OwnerCharacter = 0;
    std::vector<std::int32_t> Code;
    int InstructionStart = 0;
    int ProgramCounter = 0;
    int WaitKind = WAIT_NONE;
    float WaitTime = 0.0f;
    std::uint64_t EventMask = 0;
    // Counts the clears, so a turn sees when its own code went away.
    std::uint32_t Generation = 0;
};

extern std::array<ScriptSlot, SCRIPT_SLOT_COUNT> TabScript;

// The level's script data.
extern std::vector<std::int32_t> ScriptVars;
extern std::vector<std::uint8_t> OnceFlags;
// The first two letters of the hero's room when the level was entered.
extern char LevelEntryRoom[3];

// Interpreter registers.
extern ScriptSlot* CurrentScript;
extern int CurrentScriptIndex;
extern int ScriptYield;
extern int OwnerIndex;

// --- running --------------------------------------------------------------------

// Once per game frame: a turn for every running slot, in slot order.
void RunScripts();
// One turn of CurrentScript.
void RunScriptSlot();
// One instruction of CurrentScript; 1 ends the turn.
int ScriptStep();
// 1 while CurrentScript still waits; counts the wait down.
int IsScriptWaiting();
void ScriptWaitTime(double seconds);
void ScriptWaitOwner();
// Ends every skippable timed wait (Escape).
void CancelTimedWaits();

// --- readers (on CurrentScript) -------------------------------------------------
// A read outside the code throws ScriptCodeEnd; RunScriptSlot then stops the
// slot and the turn ends there.

struct ScriptCodeEnd {};

std::int32_t ScriptFetchOpcode();
std::int32_t ScriptReadWord();
float ScriptReadWordAsReal();
float ScriptReadValue();
std::int32_t ScriptReadInt();
void ScriptStoreResult(std::int32_t value);
// 1, 0, or -1 when the first kind word is no value kind.
int ScriptCompare();
int ScriptCondition();
// The skip rule: past the two-word JUMP that follows a test that holds.
void ScriptSkipJump();

// Checked access to the level's tables: outside them a read gives 0, a
// write does nothing, each with a trace line.
std::int32_t GetScriptVar(std::int64_t index);
void SetScriptVar(std::int64_t index, std::int32_t value);

// --- script control ------------------------------------------------------------

void ClearScriptSlot(int index);
void StopScriptOfCharacter(int character);
void ControlScript(std::string_view name, int action);
int FindScriptSlotToStart(std::string_view name);
void StartScript(std::string_view levelName, std::string_view scriptName, int slot);

int FindCharacterByName(std::string_view name);
int IsCharacterPresent(int character);

// Clears every slot, the level's script data and the registers (tests).
void ResetScripts();

// --- the command table ---------------------------------------------------------

// A command runs with the opcode read; it returns ScriptYield's value.
using ScriptCommand = int (*)();
// Registers the command of an opcode 14 to 213 (the core commands are
// registered from the start). An opcode without one consumes the words of
// its table layout and continues.
void RegisterScriptCommand(std::int32_t opcode, ScriptCommand command);
ScriptCommand GetScriptCommand(std::int32_t opcode);
// Reads the arguments of the opcode's table row and does nothing else.
void SkipScriptOpcodeArguments(std::int32_t opcode);

// --- the characters and zones the commands look at -------------------------------
// (the character table's accessors live with it; the hero zones with perception)

int CharacterLifeWord(int character);
std::uint32_t GetCharacterFlags(int character);
void SetCharacterFlags(int character, std::uint32_t flags);
std::string CharacterName(int character);
std::string CharacterRoom(int character);
bool IsHeroInZone(int character, int zone);

} // namespace Brask
