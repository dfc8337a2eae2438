// The current level's script data files: the twelve index lists, the level
// configuration that checks them and sizes the script tables, the compiled
// scripts, and the start of the level's scripts with "Main".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/archive_stream.h"
#include "game/data/level_files_layout.h"

namespace Brask {

struct ScriptSlot;

// Text id of "the level has no script Main".
constexpr int TEXT_NO_MAIN_SCRIPT = 1700006;

// The index lists of the current level, in reading order. A list's count is
// its size.
extern std::vector<std::string> GenIndex;
extern std::vector<std::string> ScriptIndex;
extern std::vector<std::string> TrajectIndex;
extern std::vector<std::string> CharacterIndex;
extern std::vector<std::string> SampleIndex;
extern std::vector<std::string> ZoneIndex;
extern std::vector<std::string> VarsIndex;
extern std::vector<std::string> RoomIndex;
extern std::vector<std::string> ZoneFileIndex;
extern std::vector<std::string> ObjectIndex;
extern std::vector<std::string> ActionPointIndex;
extern std::vector<std::string> CharacterActionPointIndex;

std::vector<std::string>& LevelIndexList(LevelList list);

// "Level<n>" of the level being built or run.
extern std::string CurrentLevelName;
// The compiled script LoadScriptFile reads next.
extern std::string ScriptPath;

// Reads a level data file from the level archive, else from the disk, with
// a load stream over its bytes; a file found nowhere throws
// std::runtime_error with the format ("%s" = the path).
void ReadLevelDataFile(const std::string& path, const char* missingFormat,
                       const std::function<void(Zarngen::CArchiveStream&)>& read);

// Reads the list's file of the current level.
void ReadIndexList(LevelList list);
// Reads and checks the level configuration: OnceFlags, ScriptVars and the
// door sound table are sized from it.
void ReadLevelConfig();
// Selects the level archive, reads the twelve lists, then the configuration.
void LoadLevelLists();
// Reads the compiled script at ScriptPath into the slot's code.
void LoadScriptFile(ScriptSlot& slot);
// Clears every slot, marks the level present, loads its lists and starts
// "Main" (any case): FatalError 1700006 when the level has none.
void StartLevelScripts();
// A new game: resets the level entries, then starts the level's scripts.
void InitLevelScripts(int level);

// The name at the index of the list; "" (with a trace line) outside it.
const std::string& GetLevelListName(LevelList list, std::int64_t index);
const std::string& GetObjectName(std::int64_t index);
const std::string& GetActionPointName(std::int64_t index);
const std::string& GetCharacterActionPointName(std::int64_t index);

// Empties the lists (tests).
void ResetLevelLists();

} // namespace Brask
