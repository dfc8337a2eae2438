/*
 * Saves and restores the script side of a level, and handles the script command that asks for
 * another level. The writer and the reader share one fixed field order, so a change to one needs
 * the same change in the other. Reading first selects the level and loads its lists, because
 * script names are checked against them; it then gathers the remaining fields in local copies and
 * applies them after the last one has been read. ScriptChangeLevel merely records the request and
 * yields, without loading anything itself.
 */
#include "game/data/level_state.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/core/debug_trace.h"
#include "engine/core/path_utils.h"
#include "game/data/game_tables.h"
#include "game/data/level_files.h"
#include "game/data/script_interpreter.h"
#include "game/session/game_session.h"

namespace Brask {

std::array<LevelEntry, LEVEL_COUNT> LevelEntries;
std::uint8_t PendingLevel = 0;
int LevelChangePending = 0;

namespace {

// Beyond this a door sound table is damaged (the configuration's limit too).
constexpr std::int32_t MAX_DOOR_SOUNDS = 1 << 20;

// A slot as the record holds it, applied only once the whole record is good.
struct StoredSlot {
    bool present = false;
    int programCounter = 0;
    int ownerCharacter = 0;
    int waitKind = 0;
    int state = 0;
    std::uint64_t eventMask = 0;
    std::string name;
    // Points into ScriptIndex, so that list must not change between reading the slot and loading
    // its script.
    const std::string* script = nullptr; // the level's list entry it names
    int instructionStart = 0;
    int attachedCharacter = -1;
    float waitTime = 0.0f;
};

// Ignores case and returns the list's own string, so the script path is later built from the
// listed spelling and not from the saved one.
const std::string* FindLevelScript(const std::string& name) {
    for (const std::string& script : ScriptIndex)
        if (Zarngen::EqualsNoCase(script, name)) return &script;
    return nullptr;
}

void WriteLevelState(Zarngen::CArchiveStream& stream) {
    stream.WriteUInt8(static_cast<std::uint8_t>(CurrentLevel));
    stream.WriteInt32(CurrentScriptIndex);
    const std::vector<std::uint32_t> vars(ScriptVars.begin(), ScriptVars.end());
    stream.WriteWordArray(vars);
    stream.WriteByteArray(OnceFlags);
    // Bounded by the real size of the vector, since the loop below indexes it up to this count.
    const int used = std::clamp(DoorSampleType.usedCount, 0, static_cast<int>(DoorSampleType.pairs.size()));
    stream.WriteInt32(DoorSampleType.capacity);
    stream.WriteInt32(used);
    for (int i = 0; i < used; ++i) {
        stream.WriteInt32(DoorSampleType.pairs[static_cast<std::size_t>(i)].door);
        stream.WriteInt32(DoorSampleType.pairs[static_cast<std::size_t>(i)].soundModel);
    }
    for (const ScriptSlot& slot : TabScript) {
        // An empty name marks a free slot, which takes a single 0 byte in the record.
        if (slot.Name[0] == '\0') {
            stream.WriteUInt8(0);
            continue;
        }
        stream.WriteUInt8(1);
        stream.WriteInt32(slot.ProgramCounter);
        stream.WriteInt32(slot.OwnerCharacter);
        stream.WriteInt32(slot.WaitKind);
        stream.WriteInt32(slot.State);
        // The 64-bit mask is written as two words, the low one first: 0x100000002 goes out as 2,
        // then 1.
        stream.WriteUInt32(static_cast<std::uint32_t>(slot.EventMask));
        stream.WriteUInt32(static_cast<std::uint32_t>(slot.EventMask >> 32));
        stream.WriteString(slot.Name);
        stream.WriteInt32(slot.InstructionStart);
        stream.WriteInt32(slot.AttachedCharacter);
        stream.WriteFloat(slot.WaitTime);
    }
    stream.WriteInt32(EscapeEndsWait);
}

void ReadLevelState(Zarngen::CArchiveStream& stream) {
    const std::uint8_t level = stream.ReadUInt8();
    if (level >= LEVEL_COUNT)
        throw std::runtime_error(stream.Name() + ": level " + std::to_string(level) + " outside 0 to 14");
    // These take effect at once because FindLevelScript needs the new level's list. They are not
    // undone when a later check throws.
    CurrentLevel = level;
    CurrentLevelName = LevelName(level);
    LoadLevelLists();

    const std::int32_t scriptIndex = stream.ReadInt32();
    const std::vector<std::uint32_t> vars = stream.ReadWordArray();
    std::vector<std::uint8_t> onceFlags = stream.ReadByteArray();
    const std::int32_t capacity = stream.ReadInt32();
    const std::int32_t used = stream.ReadInt32();
    if (capacity < 0 || capacity > MAX_DOOR_SOUNDS)
        throw std::runtime_error(stream.Name() + ": bad door sound capacity " + std::to_string(capacity));
    if (used < 0 || used > capacity)
        throw std::runtime_error(stream.Name() + ": door sound count " + std::to_string(used) +
                                 " beyond the capacity " + std::to_string(capacity));
    // Checked before the vector is allocated, so a wrong count cannot ask for memory the stream
    // could never fill. A pair takes two words, so 100 pairs need 800 bytes.
    if (static_cast<std::uint64_t>(used) * 8 > stream.BytesLeft())
        throw std::runtime_error(stream.Name() + ": unexpected end of data");
    std::vector<DoorSamplePair> pairs(static_cast<std::size_t>(used));
    for (DoorSamplePair& pair : pairs) {
        pair.door = stream.ReadInt32();
        pair.soundModel = stream.ReadInt32();
    }
    std::vector<StoredSlot> slots(SCRIPT_SLOT_COUNT);
    for (StoredSlot& slot : slots) {
        slot.present = stream.ReadUInt8() != 0;
        if (!slot.present) continue;
        slot.programCounter = stream.ReadInt32();
        slot.ownerCharacter = stream.ReadInt32();
        slot.waitKind = stream.ReadInt32();
        slot.state = stream.ReadInt32();
        // The low word is read in a statement of its own because C++ does not fix the order in
        // which the two sides of | are evaluated.
        const std::uint64_t low = stream.ReadUInt32();
        slot.eventMask = low | static_cast<std::uint64_t>(stream.ReadUInt32()) << 32;
        slot.name = stream.ReadString();
        // The length must stay below SCRIPT_NAME_SIZE to leave room for the closing zero that the
        // apply step writes.
        if (slot.name.empty() || slot.name.size() >= SCRIPT_NAME_SIZE)
            throw std::runtime_error(stream.Name() + ": bad script name length " +
                                     std::to_string(slot.name.size()));
        slot.script = FindLevelScript(slot.name);
        if (!slot.script)
            throw std::runtime_error(stream.Name() + ": " + slot.name + " is no script of " +
                                     CurrentLevelName);
        slot.instructionStart = stream.ReadInt32();
        slot.attachedCharacter = stream.ReadInt32();
        slot.waitTime = stream.ReadFloat();
    }
    const std::int32_t escapeEndsWait = stream.ReadInt32();

    // The record is good: apply it.
    CurrentScriptIndex = scriptIndex;
    ScriptVars.assign(vars.begin(), vars.end());
    OnceFlags = std::move(onceFlags);
    // The table never shrinks: with a stored capacity of 10 and a present one of 16, it stays at
    // 16.
    const int tableCapacity = std::max({capacity, DoorSampleType.capacity, used});
    if (static_cast<int>(DoorSampleType.pairs.size()) < tableCapacity)
        DoorSampleType.pairs.resize(static_cast<std::size_t>(tableCapacity));
    DoorSampleType.capacity = tableCapacity;
    // Entries past the copied ones keep their old contents; usedCount marks where the valid ones
    // end.
    std::copy(pairs.begin(), pairs.end(), DoorSampleType.pairs.begin());
    DoorSampleType.usedCount = used;
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i) {
        const StoredSlot& stored = slots[static_cast<std::size_t>(i)];
        // Every slot is cleared, also one that is free in the record, so that no script from
        // before the load goes on running.
        ClearScriptSlot(i);
        if (!stored.present) continue;
        ScriptSlot& slot = TabScript[static_cast<std::size_t>(i)];
        slot.ProgramCounter = stored.programCounter;
        slot.OwnerCharacter = stored.ownerCharacter;
        slot.WaitKind = stored.waitKind;
        slot.State = stored.state;
        slot.EventMask = stored.eventMask;
        std::memcpy(slot.Name, stored.name.data(), stored.name.size());
        slot.Name[stored.name.size()] = '\0';
        slot.InstructionStart = stored.instructionStart;
        slot.AttachedCharacter = stored.attachedCharacter;
        slot.WaitTime = stored.waitTime;
        // The path uses the list entry found while reading, which is never null for a slot that is
        // present.
        ScriptPath = ScriptFilePath(CurrentLevelName, *stored.script);
        LoadScriptFile(slot);
    }
    EscapeEndsWait = escapeEndsWait;
}

} // namespace

// Forgets which levels were built and drops a waiting level change. PendingLevel keeps its old
// value.
void ResetLevelEntries() {
    LevelChangePending = 0;
    for (LevelEntry& entry : LevelEntries) {
        entry.present = 0;
        entry.tempFileName.clear();
    }
}

void SerializeLevelState(Zarngen::CArchiveStream& stream) {
    if (stream.IsStoring())
        WriteLevelState(stream);
    else
        ReadLevelState(stream);
}

// Returns 1 when a change was asked for and 0 when the script simply goes on. The level number is
// read before any test, so it is consumed in each case.
int ScriptChangeLevel() {
    const std::int32_t level = ScriptReadInt();
    if (level == CurrentLevel) return 0;
    if (level < 0 || level >= LEVEL_COUNT) {
        Zarngen::TraceMessage("Script %s: level %d outside 0 to 14\n", CurrentScript->Name, level);
        // A level out of range is traced and otherwise ignored: no request is set and the slot
        // does not yield.
        return 0;
    }
    // The cast to one byte loses nothing, because the value was found above to lie between 0 and
    // 14.
    PendingLevel = static_cast<std::uint8_t>(level);
    LevelChangePending = 1;
    ScriptYield = 1;
    return 1;
}

} // namespace Brask
