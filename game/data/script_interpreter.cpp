/*
 * Runs the level's compiled scripts as cooperative tasks, one in each used slot of TabScript.
 * RunScripts visits the slots in order, and a running one executes instructions until a command
 * yields, its state changes or its code ends. Each step fetches an opcode and calls the command
 * registered for it, which takes its arguments through the reader functions and so moves the
 * program counter itself. CurrentScript, OwnerIndex and ScriptYield act as registers shared by the
 * readers and commands, and they describe the slot being run. Variables and once flags are common
 * to the scripts of a level.
 */
#include "game/data/script_interpreter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/core/debug_trace.h"
#include "engine/core/path_utils.h"
#include "game/data/level_files.h"
#include "game/data/level_state.h"
#include "game/data/script_opcode_table.h"
#include "game/session/characters.h"
#include "game/session/game_session.h"

namespace Brask {

std::array<ScriptSlot, SCRIPT_SLOT_COUNT> TabScript;
std::vector<std::int32_t> ScriptVars;
// One entry per once block, set to 1 when its condition has held and its body is entered.
std::vector<std::uint8_t> OnceFlags;
// Two characters of a room name and the terminator.
char LevelEntryRoom[3] = {};

ScriptSlot* CurrentScript = &TabScript[0];
int CurrentScriptIndex = 0;
// Cleared before each instruction; a command that sets it ends the slot's turn in this pass.
int ScriptYield = 0;
// Reloaded from the slot's OwnerCharacter before each instruction. When that is -1 the register
// keeps what an earlier instruction or script left in it.
int OwnerIndex = 0;

namespace {

// The variable the last SET with a target word named.
std::int64_t SetTarget = 0;

constexpr std::int32_t OP_END = 48;
constexpr std::int32_t OP_WAIT = 64;
constexpr std::int32_t OP_START_SCRIPT = 68;
constexpr std::int32_t OP_SIGNAL = 69;
constexpr std::int32_t OP_WAIT_SIGNAL = 70;
constexpr std::int32_t OP_CLEAR_WAIT = 71;
constexpr std::int32_t OP_END_B = 72;
constexpr std::int32_t OP_SUSPEND_SCRIPT = 84;
constexpr std::int32_t OP_RESUME_SCRIPT = 85;
constexpr std::int32_t OP_STOP_SCRIPT = 86;
constexpr std::int32_t OP_SKIP_WORD = 105;
constexpr std::int32_t OP_CHANGE_LEVEL = 143;
constexpr std::int32_t OP_WAIT_SKIPPABLE = 197;

// A value of -1 would also become the hero, so ControlScript tests for it before calling.
int HeroSubstitute(int character) {
    return character < 2 ? CurrentHeroForm : character;
}

bool IsValueKind(std::int32_t kind) {
    return kind == SCRIPT_KIND_INT || kind == SCRIPT_KIND_REAL || kind == SCRIPT_KIND_VAR;
}

// A value kind's integer: the payload word, or the variable it names.
std::int32_t ReadIntPayload(std::int32_t kind) {
    const std::int32_t word = ScriptReadWord();
    return kind == SCRIPT_KIND_VAR ? GetScriptVar(word) : word;
}

void SetProgramCounter(std::int64_t pc) {
    // Outside the code the next read stops the slot.
    if (pc < 0 || pc > std::numeric_limits<int>::max()) pc = -1;
    CurrentScript->ProgramCounter = static_cast<int>(pc);
}

// Gives back the last word read. Commands with optional operands use it when the word turns out to
// belong to the next instruction.
void StepBack() {
    SetProgramCounter(static_cast<std::int64_t>(CurrentScript->ProgramCounter) - 1);
}

const std::string& ScriptListName(std::int32_t index) {
    return GetLevelListName(LevelList::Script, index);
}

void CopyName(ScriptSlot& slot, std::string_view name) {
    if (name.size() >= SCRIPT_NAME_SIZE)
        Zarngen::TraceMessage("Script name %.*s... cut to %zu characters\n", 32, name.data(),
                              SCRIPT_NAME_SIZE - 1);
    const std::size_t n = std::min(name.size(), SCRIPT_NAME_SIZE - 1);
    std::memcpy(slot.Name, name.data(), n);
    slot.Name[n] = '\0';
}

// --- core commands -----------------------------------------------------------

int CmdSet() {
    const std::int32_t first = ScriptReadWord();
    // Without a target word the SET writes to the variable that the last SET with one has named.
    if (first == SCRIPT_KIND_VAR) SetTarget = ScriptReadWord();
    ScriptReadWord();
    const std::int32_t kindA = ScriptReadWord();
    if (IsValueKind(kindA)) SetScriptVar(SetTarget, ReadIntPayload(kindA));
    const std::int32_t kindB = ScriptReadWord();
    // Not an operand, so the SET ended with the first one and this word is the start of the next
    // instruction.
    if (!IsValueKind(kindB)) {
        StepBack();
        return 0;
    }
    // Unsigned arithmetic makes an overflowing result wrap; in signed integers it would be
    // undefined.
    const std::uint32_t b = static_cast<std::uint32_t>(ReadIntPayload(kindB));
    const std::uint32_t a = static_cast<std::uint32_t>(GetScriptVar(SetTarget));
    switch (ScriptReadWord()) {
    case SCRIPT_SET_MULTIPLY:
    case SCRIPT_SET_MULTIPLY_B:
        SetScriptVar(SetTarget, static_cast<std::int32_t>(a * b));
        break;
    case SCRIPT_SET_SUBTRACT:
        SetScriptVar(SetTarget, static_cast<std::int32_t>(a - b));
        break;
    case SCRIPT_SET_ADD:
        SetScriptVar(SetTarget, static_cast<std::int32_t>(a + b));
        break;
    default:
        StepBack();
        break;
    }
    return 0;
}

int CmdIf() {
    // Only 1 counts as true. A condition without a first operand gives -1 and takes the jump just
    // as 0 does.
    if (ScriptCondition() == 1) ScriptSkipJump();
    return 0;
}

int OnceFlagSet(std::int32_t k) {
    if (k < 0 || static_cast<std::size_t>(k) >= OnceFlags.size()) {
        Zarngen::TraceMessage("Script %s: once flag %d outside the level's %zu\n", CurrentScript->Name, k,
                              OnceFlags.size());
        // Reported as already done, which keeps OnceBlock from writing outside the vector.
        return 1;
    }
    return OnceFlags[static_cast<std::size_t>(k)];
}

// Runs a guarded block at most once per flag. The code holds the flag number, a jump, the
// condition, a second jump and the body. With the flag at word 11 and a zone test, the jumps stand
// at 12 and 15 and the body at 17. A set flag leaves the first jump to be run, a failed condition
// the second; otherwise both are stepped over.
int OnceBlock(bool zoneTest) {
    const std::int32_t k = ScriptReadWord();
    if (OnceFlagSet(k) == 1) return 0;
    ScriptSkipJump();
    const bool holds = zoneTest ? IsHeroInZone(OwnerIndex, ScriptReadWord()) : ScriptCondition() == 1;
    if (!holds) return 0;
    ScriptSkipJump();
    // Set only once the condition has held, so a block that failed its condition is tried again
    // the next time the script gets here.
    OnceFlags[static_cast<std::size_t>(k)] = 1;
    return 0;
}
int CmdOnceIf() {
    return OnceBlock(false);
}
int CmdOnceIfOwnerInZone() {
    return OnceBlock(true);
}

int CmdSkipArguments() {
    const std::int32_t n = ScriptReadWord();
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t kind = ScriptReadWord();
        if (IsValueKind(kind) || kind == SCRIPT_KIND_SKIP) ScriptReadWord();
    }
    return 0;
}

int CmdSkipWord() {
    ScriptReadWord();
    return 0;
}

int CmdYield() {
    ScriptYield = 1;
    return 1;
}

int CmdJump() {
    const std::int32_t offset = ScriptReadWord();
    // The offset counts from the word behind the jump: 0 goes on with the next instruction and -2
    // returns to the jump itself. The sum is made in 64 bits so that a large offset cannot
    // overflow.
    SetProgramCounter(static_cast<std::int64_t>(CurrentScript->ProgramCounter) + offset);
    return 0;
}

int CmdWait() {
    // Scripts give the time in hundredths of a second: 250 waits 2.5 seconds.
    ScriptWaitTime(static_cast<double>(ScriptReadValue()) * 0.01);
    ScriptYield = 1;
    return 1;
}

int CmdWaitSkippable() {
    ScriptWaitTime(static_cast<double>(ScriptReadValue()) * 0.01);
    // ScriptWaitTime has just set WAIT_TIMED, so this must come after it. CancelTimedWaits ends
    // only waits of this kind.
    CurrentScript->WaitKind = WAIT_SKIPPABLE;
    EscapeEndsWait = 1;
    ScriptYield = 1;
    return 1;
}

int CmdClearWait() {
    CurrentScript->WaitKind = WAIT_NONE;
    CurrentScript->State = SCRIPT_RUNNING;
    return 0;
}

bool SlotIndexOk(std::int32_t slot) {
    if (slot >= 0 && slot < SCRIPT_SLOT_COUNT) return true;
    Zarngen::TraceMessage("Script %s: slot %d outside the table\n", CurrentScript->Name, slot);
    return false;
}

// Leaves a mark in the target slot's mask, one bit for each sender: slot 5 signalling slot 2 sets
// bit 5, value 32, in the mask of slot 2. The mark stays until CmdWaitSignal takes it, so a signal
// may come before the wait, but several from one sender count as one. The mask has 64 bits, so the
// slot count must not exceed 64.
int CmdSignal() {
    const std::int32_t target = ScriptReadWord();
    if (SlotIndexOk(target) && CurrentScriptIndex >= 0 && CurrentScriptIndex < SCRIPT_SLOT_COUNT)
        TabScript[static_cast<std::size_t>(target)].EventMask |= std::uint64_t{1} << CurrentScriptIndex;
    return 0;
}

int CmdWaitSignal() {
    const std::int32_t from = ScriptReadWord();
    if (!SlotIndexOk(from)) return 0;
    const std::uint64_t bit = std::uint64_t{1} << from;
    if (CurrentScript->EventMask & bit) {
        // The signal is used up, so the next wait for the same sender needs a new one.
        CurrentScript->EventMask &= ~bit;
        return 0;
    }
    // Not signalled yet: the instruction is run again in the next pass.
    CurrentScript->ProgramCounter = CurrentScript->InstructionStart;
    ScriptYield = 1;
    return 1;
}

int CmdStartScript() {
    const std::string name = ScriptListName(ScriptReadWord());
    if (name.empty()) return 0;
    const int slot = FindScriptSlotToStart(name);
    // No slot also means that the script was already running or has just been resumed, so there is
    // nothing to load.
    if (slot < 0) return 0;
    // The clock stands still while the file is loaded, so loading does not count as game time.
    FreezeGameClock();
    StartScript(CurrentLevelName, name, slot);
    ResumeGameClock();
    return 0;
}

int ControlByList(int action) {
    const std::string name = ScriptListName(ScriptReadWord());
    if (!name.empty()) ControlScript(name, action);
    return 0;
}
int CmdSuspendScript() {
    return ControlByList(SCRIPT_SUSPEND);
}
int CmdResumeScript() {
    return ControlByList(SCRIPT_RESUME);
}
int CmdStopScript() {
    return ControlByList(SCRIPT_STOP);
}

int CmdEnd() {
    // Copied because stopping the script empties the slot's Name while ControlScript still holds a
    // view of the name it was given.
    const std::string own = CurrentScript->Name;
    ControlScript(own, SCRIPT_STOP);
    ScriptYield = 1;
    return 1;
}

int CmdEndB() {
    CurrentScript->ProgramCounter = CurrentScript->InstructionStart;
    CurrentScript->WaitKind = WAIT_NONE;
    return CmdEnd();
}

// Opcodes without a core command stay null until RegisterScriptCommand fills them; ScriptStep
// takes null as an instruction to pass over.
std::array<ScriptCommand, SCRIPT_OPCODE_COUNT> MakeCoreCommands() {
    std::array<ScriptCommand, SCRIPT_OPCODE_COUNT> table{};
    const auto put = [&](std::int32_t op, ScriptCommand command) {
        table[static_cast<std::size_t>(op - SCRIPT_OPCODE_FIRST)] = command;
    };
    put(SCRIPT_OP_SET, CmdSet);
    put(SCRIPT_OP_IF, CmdIf);
    put(SCRIPT_OP_IF_B, CmdIf);
    put(SCRIPT_OP_SKIP_ARGUMENTS, CmdSkipArguments);
    put(OP_END, CmdEnd);
    put(OP_WAIT, CmdWait);
    put(SCRIPT_OP_YIELD, CmdYield);
    put(SCRIPT_OP_JUMP, CmdJump);
    put(OP_START_SCRIPT, CmdStartScript);
    put(OP_SIGNAL, CmdSignal);
    put(OP_WAIT_SIGNAL, CmdWaitSignal);
    put(OP_CLEAR_WAIT, CmdClearWait);
    put(OP_END_B, CmdEndB);
    put(SCRIPT_OP_ONCE_IF_OWNER_IN_ZONE, CmdOnceIfOwnerInZone);
    put(OP_SUSPEND_SCRIPT, CmdSuspendScript);
    put(OP_RESUME_SCRIPT, CmdResumeScript);
    put(OP_STOP_SCRIPT, CmdStopScript);
    put(SCRIPT_OP_ONCE_IF, CmdOnceIf);
    put(OP_SKIP_WORD, CmdSkipWord);
    put(OP_WAIT_SKIPPABLE, CmdWaitSkippable);
    put(OP_CHANGE_LEVEL, ScriptChangeLevel);
    return table;
}

std::array<ScriptCommand, SCRIPT_OPCODE_COUNT> Commands = MakeCoreCommands();

// Uses the same readers as the commands, so a skipped argument takes up as many words as an
// executed one. A result is two words, as in ScriptStoreResult.
void SkipArgument(const ScriptArg& arg) {
    switch (arg.kind) {
    case ScriptArgKind::Word:
        ScriptReadWord();
        break;
    case ScriptArgKind::Int:
        ScriptReadInt();
        break;
    case ScriptArgKind::Real:
        ScriptReadValue();
        break;
    case ScriptArgKind::Result:
        ScriptReadWord();
        ScriptReadWord();
        break;
    }
}

} // namespace

// --- readers -------------------------------------------------------------------

std::int32_t ScriptReadWord() {
    ScriptSlot& slot = *CurrentScript;
    const int pc = slot.ProgramCounter;
    // This check ends a script that runs or jumps out of its code. SetProgramCounter relies on it
    // by storing -1 for a bad target, and RunScriptSlot catches the exception.
    if (pc < 0 || static_cast<std::size_t>(pc) >= slot.Code.size()) throw ScriptCodeEnd{};
    slot.ProgramCounter = pc + 1;
    return slot.Code[static_cast<std::size_t>(pc)];
}

std::int32_t ScriptFetchOpcode() {
    // Remembered so that a command which has to wait can go back to its own opcode and be run
    // again.
    CurrentScript->InstructionStart = CurrentScript->ProgramCounter;
    return ScriptReadWord();
}

float ScriptReadWordAsReal() {
    return static_cast<float>(ScriptReadWord());
}

// The number of words depends on the kind: an integer or a variable has one behind the kind word,
// a real has two. An unknown kind gives 0 and uses up the kind word alone.
float ScriptReadValue() {
    const std::int32_t kind = ScriptReadWord();
    switch (kind) {
    case SCRIPT_KIND_INT:
        return ScriptReadWordAsReal();
    case SCRIPT_KIND_REAL: {
        const std::int32_t whole = ScriptReadWord();
        const std::int32_t fraction = ScriptReadWord();
        return static_cast<float>(whole) +
               static_cast<float>(fraction) * static_cast<float>(SCRIPT_REAL_FRACTION);
    }
    case SCRIPT_KIND_VAR:
        return static_cast<float>(GetScriptVar(ScriptReadWord()));
    default:
        return 0.0f;
    }
}

std::int32_t ScriptReadInt() {
    const std::int32_t kind = ScriptReadWord();
    return IsValueKind(kind) ? ReadIntPayload(kind) : 0;
}

void ScriptStoreResult(std::int32_t value) {
    // The kind word of the target is dropped; the word after it names the variable.
    ScriptReadWord();
    SetScriptVar(ScriptReadWord(), value);
}

// Gives 1 or 0, or -1 when the first word is not a value kind. In that case just this one word has
// been read, so ScriptCondition can give it back. A second operand that is not a value counts as
// 0, and an unknown operator makes the comparison false.
int ScriptCompare() {
    const std::int32_t kindA = ScriptReadWord();
    if (!IsValueKind(kindA)) return -1;
    const std::int32_t a = ReadIntPayload(kindA);
    const std::int32_t kindB = ScriptReadWord();
    const std::int32_t b = IsValueKind(kindB) ? ReadIntPayload(kindB) : 0;
    switch (ScriptReadWord()) {
    case SCRIPT_CMP_EQUAL:
        return a == b;
    case SCRIPT_CMP_LESS:
        return a < b;
    case SCRIPT_CMP_GREATER:
        return a > b;
    case SCRIPT_CMP_GREATER_EQUAL:
        return a >= b;
    case SCRIPT_CMP_LESS_EQUAL:
        return a <= b;
    case SCRIPT_CMP_NOT_EQUAL:
        return a != b;
    default:
        return 0;
    }
}

// Reads one comparison, or two with a joining word behind them. The code does not say which, so a
// second one is always tried, and -1 shows that it was not there. Joining 5 < 7 with 3 = 4 gives 0
// for both and 1 for either.
int ScriptCondition() {
    const int c1 = ScriptCompare();
    const int c2 = ScriptCompare();
    if (c2 == -1) {
        StepBack();
        return c1;
    }
    switch (ScriptReadWord()) {
    case SCRIPT_JOIN_BOTH:
        return c1 != 0 && c2 != 0;
    case SCRIPT_JOIN_EITHER:
        return c1 != 0 || c2 != 0;
    default:
        // RunScriptSlot catches only ScriptCodeEnd, so this error passes through it to the caller.
        throw std::runtime_error("Variable comparison code error");
    }
}

// Steps over the opcode and offset of the jump behind a test. InstructionStart moves along, so a
// rewind later in the same command would not return to the test.
void ScriptSkipJump() {
    SetProgramCounter(static_cast<std::int64_t>(CurrentScript->ProgramCounter) + 2);
    CurrentScript->InstructionStart = CurrentScript->ProgramCounter;
}

std::int32_t GetScriptVar(std::int64_t index) {
    if (index >= 0 && static_cast<std::uint64_t>(index) < ScriptVars.size())
        return ScriptVars[static_cast<std::size_t>(index)];
    Zarngen::TraceMessage("Script %s: variable %lld outside the level's %zu\n", CurrentScript->Name,
                          static_cast<long long>(index), ScriptVars.size());
    // A bad index reads as 0 and the script carries on; SetScriptVar likewise drops the write.
    return 0;
}

void SetScriptVar(std::int64_t index, std::int32_t value) {
    if (index >= 0 && static_cast<std::uint64_t>(index) < ScriptVars.size()) {
        ScriptVars[static_cast<std::size_t>(index)] = value;
        return;
    }
    Zarngen::TraceMessage("Script %s: variable %lld outside the level's %zu\n", CurrentScript->Name,
                          static_cast<long long>(index), ScriptVars.size());
}

// --- running -------------------------------------------------------------------

void RunScripts() {
    for (CurrentScriptIndex = 0; CurrentScriptIndex >= 0 && CurrentScriptIndex < SCRIPT_SLOT_COUNT;
         ++CurrentScriptIndex) {
        CurrentScript = &TabScript[static_cast<std::size_t>(CurrentScriptIndex)];
        if (CurrentScript->State == SCRIPT_RUNNING) RunScriptSlot();
    }
    // While this flag is 1, the first two characters of the hero's room are kept after the scripts
    // have run, so a move they made is included.
    if (LevelJustLoaded == 1) {
        const std::string room = CharacterRoom(CurrentHeroForm);
        const std::size_t n = std::min<std::size_t>(room.size(), 2);
        std::memcpy(LevelEntryRoom, room.data(), n);
        LevelEntryRoom[n] = '\0';
    }
}

void RunScriptSlot() {
    ScriptSlot& slot = *CurrentScript;
    if (slot.WaitKind != WAIT_NONE && IsScriptWaiting() == 1) return;
    // ClearScriptSlot raises this number, so a change shows that a command ended or replaced the
    // script. Going on would run the new code within the old script's turn.
    const std::uint32_t generation = slot.Generation;
    try {
        // Nothing limits the number of steps, so a loop in a script needs a command that yields or
        // waits in it.
        while (ScriptStep() == 0) {
            if (slot.Generation != generation || slot.State != SCRIPT_RUNNING) break;
        }
    } catch (const ScriptCodeEnd&) {
        // The slot has been cleared or given to another script meanwhile, which must not be
        // stopped for this error.
        if (slot.Generation != generation) return;
        Zarngen::TraceMessage("Script %s: code read outside the script at word %d; the script stops\n",
                              slot.Name, slot.ProgramCounter);
        ClearScriptSlot(static_cast<int>(&slot - TabScript.data()));
    }
}

int ScriptStep() {
    ScriptYield = 0;
    if (CurrentScript->OwnerCharacter != -1) OwnerIndex = CurrentScript->OwnerCharacter;
    const std::int32_t opcode = ScriptFetchOpcode();
    // A word outside the opcode range is passed over alone, and the next step takes the following
    // word as an opcode.
    if (opcode < SCRIPT_OPCODE_FIRST || opcode > SCRIPT_OPCODE_LAST) return 0;
    if (ScriptCommand command = Commands[static_cast<std::size_t>(opcode - SCRIPT_OPCODE_FIRST)]) {
        command();
        return ScriptYield;
    }
    // No command is registered, so the arguments are read by the opcode table's layout to bring
    // the program counter to the next instruction.
    SkipScriptOpcodeArguments(opcode);
    return ScriptYield;
}

// More than a query: each call takes one frame off a timed wait and clears a wait that is over, so
// it must be called once per pass. A wait of 0.05 with frames of 0.02 goes to 0.03, then 0.01, and
// ends at the third call.
int IsScriptWaiting() {
    ScriptSlot& slot = *CurrentScript;
    switch (slot.WaitKind) {
    case WAIT_TIMED:
    case WAIT_SKIPPABLE:
        slot.WaitTime -= static_cast<float>(FrameTime);
        if (slot.WaitTime > 0.0f) return 1;
        slot.WaitTime = 0.0f;
        slot.WaitKind = WAIT_NONE;
        return 0;
    case WAIT_OWNER_ANIM: {
        const int owner = slot.OwnerCharacter != -1 ? slot.OwnerCharacter : OwnerIndex;
        // Whatever removes F_ANIMWAIT from the character lets the script go on; the hero is
        // checked in the form now in play.
        if (GetCharacterFlags(HeroSubstitute(owner)) & F_ANIMWAIT) return 1;
        slot.WaitKind = WAIT_NONE;
        return 0;
    }
    default:
        return 0;
    }
}

void ScriptWaitTime(double seconds) {
    CurrentScript->WaitTime = static_cast<float>(seconds);
    CurrentScript->WaitKind = WAIT_TIMED;
}

void ScriptWaitOwner() {
    CurrentScript->WaitKind = WAIT_OWNER_ANIM;
}

// Despite the name, plain WAIT_TIMED waits are left to run out; only the skippable ones end here.
void CancelTimedWaits() {
    for (ScriptSlot& slot : TabScript) {
        if (slot.WaitKind == WAIT_SKIPPABLE) {
            slot.WaitTime = 0.0f;
            slot.WaitKind = WAIT_NONE;
        }
    }
}

// --- script control ------------------------------------------------------------

void ClearScriptSlot(int index) {
    if (index < 0 || index >= SCRIPT_SLOT_COUNT) return;
    ScriptSlot& slot = TabScript[static_cast<std::size_t>(index)];
    slot.Name[0] = '\0';
    slot.State = SCRIPT_FREE;
    slot.AttachedCharacter = -1;
    // Slot 0, not -1: a new script starts with the hero as owner, since ScriptStep copies any
    // value but -1 into OwnerIndex.
    slot.OwnerCharacter = 0;
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<std::int32_t>().swap(slot.Code);
    slot.InstructionStart = 0;
    slot.ProgramCounter = 0;
    slot.WaitKind = WAIT_NONE;
    slot.WaitTime = 0.0f;
    slot.EventMask = 0;
    // Raised and not reset, so that RunScriptSlot can tell a new script in this slot from the one
    // it was running.
    ++slot.Generation;
}

// Clears the slot directly, without the RestoreDeadCharacter call that ControlScript makes when it
// stops a script.
void StopScriptOfCharacter(int character) {
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i) {
        if (TabScript[static_cast<std::size_t>(i)].AttachedCharacter == character) {
            ClearScriptSlot(i);
            return;
        }
    }
}

// Applies an action to the first slot whose name matches, ignoring case. Suspending and resuming
// also reach the attached character, which is marked with F_UNVALID while its script is held.
void ControlScript(std::string_view name, int action) {
    if (name.empty()) return;
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i) {
        ScriptSlot& slot = TabScript[static_cast<std::size_t>(i)];
        if (!Zarngen::EqualsNoCase(slot.Name, name)) continue;
        // The action codes are stored directly as states, so their values must agree.
        slot.State = action;
        const int character = slot.AttachedCharacter;
        if (action == SCRIPT_STOP) {
            if (character != -1) RestoreDeadCharacter(HeroSubstitute(character));
            ClearScriptSlot(i);
        } else if (character != -1) {
            const int c = HeroSubstitute(character);
            const std::uint32_t flags = GetCharacterFlags(c);
            SetCharacterFlags(c, action == SCRIPT_RESUME ? flags & ~F_UNVALID : flags | F_UNVALID);
        }
        return;
    }
}

// Gives a free slot, or -1 when nothing should be loaded: the script is already running, was
// suspended and has been resumed here, or the table is full.
int FindScriptSlotToStart(std::string_view name) {
    for (const ScriptSlot& slot : TabScript) {
        if (name != slot.Name) continue;
        if (slot.State == SCRIPT_RUNNING) return -1;
        if (slot.State == SCRIPT_SUSPENDED) {
            ControlScript(name, SCRIPT_RESUME);
            return -1;
        }
        break;
    }
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i)
        if (TabScript[static_cast<std::size_t>(i)].State == SCRIPT_FREE) return i;
    return -1;
}

void StartScript(std::string_view levelName, std::string_view scriptName, int slot) {
    if (slot < 0 || slot >= SCRIPT_SLOT_COUNT) return;
    // Clearing first drops the old code and waits and raises Generation, so a turn still running
    // in this slot stops.
    ClearScriptSlot(slot);
    ScriptSlot& s = TabScript[static_cast<std::size_t>(slot)];
    // Set before the load, whose only argument is the slot.
    ScriptPath = ScriptFilePath(levelName, scriptName);
    CopyName(s, scriptName);
    LoadScriptFile(s);
    s.State = SCRIPT_RUNNING;
}

int FindCharacterByName(std::string_view name) {
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i)
        if (IsCharacterPresent(i) && CharacterName(i) == name) return i;
    return -1;
}

// Slots 0 and 1 both answer for the form in play, so FindCharacterByName can still find the name
// of the other form.
int IsCharacterPresent(int character) {
    return CharacterLifeWord(HeroSubstitute(character)) >= 1 ? 1 : 0;
}

// Returns the scripts and registers to their starting state and drops the level's variables and
// once flags. The command table is kept, so commands need no new registration.
void ResetScripts() {
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i)
        ClearScriptSlot(i);
    ScriptVars.clear();
    OnceFlags.clear();
    LevelEntryRoom[0] = '\0';
    CurrentScript = &TabScript[0];
    CurrentScriptIndex = 0;
    ScriptYield = 0;
    OwnerIndex = 0;
    SetTarget = 0;
}

// --- the command table ---------------------------------------------------------

void RegisterScriptCommand(std::int32_t opcode, ScriptCommand command) {
    if (opcode < SCRIPT_OPCODE_FIRST || opcode > SCRIPT_OPCODE_LAST)
        throw std::out_of_range("script opcode " + std::to_string(opcode) + " outside 14 to 213");
    Commands[static_cast<std::size_t>(opcode - SCRIPT_OPCODE_FIRST)] = command;
}

ScriptCommand GetScriptCommand(std::int32_t opcode) {
    if (opcode < SCRIPT_OPCODE_FIRST || opcode > SCRIPT_OPCODE_LAST) return nullptr;
    return Commands[static_cast<std::size_t>(opcode - SCRIPT_OPCODE_FIRST)];
}

void SkipScriptOpcodeArguments(std::int32_t opcode) {
    const ScriptOpcode& row = GetScriptOpcode(opcode);
    switch (row.layout) {
    case ScriptLayout::Arguments:
        for (std::size_t i = 0; i < row.argCount; ++i)
            SkipArgument(row.args[i]);
        break;
    case ScriptLayout::Jump:
        ScriptReadWord();
        break;
    case ScriptLayout::SkipArguments:
        CmdSkipArguments();
        break;
    case ScriptLayout::Condition:
        // Evaluated only to read its words. The result is dropped and the jump behind it is not
        // skipped, so the script goes on as if the condition had failed.
        ScriptCondition();
        break;
    case ScriptLayout::NoOp:
    case ScriptLayout::Set:
    case ScriptLayout::OnceIf:
    case ScriptLayout::OnceIfOwnerInZone:
        // Always registered: the core reads them.
        break;
    }
}

} // namespace Brask
