// The per-level entries with their temporary file names, the level change
// request, and the level-state record of the script data.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/archive_stream.h"

namespace Brask {

constexpr int LEVEL_COUNT = 15; // levels 0 to 14

struct LevelEntry {
    int present = 0;          // 1 once the level was built in this game
    std::string tempFileName; // "~Level<n>.qj~"
};

extern std::array<LevelEntry, LEVEL_COUNT> LevelEntries;
extern std::uint8_t PendingLevel;
// 1 while a level change is asked for.
extern int LevelChangePending;

void ResetLevelEntries();

// Writes, or reads and applies, the level-state record: level number,
// CurrentScriptIndex, ScriptVars, OnceFlags, the door sound table, the 64
// slots and EscapeEndsWait. Reading reloads the level's lists and each
// slot's code; a record that fails its checks throws std::runtime_error
// before any slot changes.
void SerializeLevelState(Zarngen::CArchiveStream& stream);

// CHANGE_LEVEL: another level is asked for and the slot yields; the same
// level continues.
int ScriptChangeLevel();

} // namespace Brask
