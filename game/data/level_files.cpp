/*
 * Loads the data that a level's scripts refer to by index, and starts the scripts.
 * StartLevelScripts clears the script slots, then LoadLevelLists reads the index lists and after
 * them the configuration, whose counts must match the lists just read. All of these files pass
 * through ReadLevelDataFile, which prefers the level archive to the disk and hands a stream to a
 * callback. The lists are globals that describe one level at a time, chosen by CurrentLevel, so
 * that must be set before anything is read.
 */
#include "game/data/level_files.h"

#include <stdexcept>

#include "engine/core/debug_trace.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/path_utils.h"
#include "engine/core/stream_device.h"
#include "game/data/archive_set.h"
#include "game/data/fatal_error.h"
#include "game/data/game_tables.h"
#include "game/data/level_state.h"
#include "game/data/script_interpreter.h"
#include "game/session/game_session.h"

namespace Brask {

std::vector<std::string> GenIndex;
std::vector<std::string> ScriptIndex;
std::vector<std::string> TrajectIndex;
std::vector<std::string> CharacterIndex;
std::vector<std::string> SampleIndex;
std::vector<std::string> ZoneIndex;
std::vector<std::string> VarsIndex;
std::vector<std::string> RoomIndex;
std::vector<std::string> ZoneFileIndex;
std::vector<std::string> ObjectIndex;
std::vector<std::string> ActionPointIndex;
std::vector<std::string> CharacterActionPointIndex;

std::string CurrentLevelName;
std::string ScriptPath;

namespace {

constexpr std::size_t LOAD_BUFFER_SIZE = 4096;
// Beyond these a configuration is damaged: its tables are never that large.
constexpr std::int32_t MAX_ONCE_FLAGS = 1 << 20;
constexpr std::int32_t MAX_DOOR_SOUNDS = 1 << 20;

// Indexed by the LevelList value, so the order must follow the enum: Vars is 6 and finds VarsIndex
// in the seventh place.
std::vector<std::string>* const LISTS[LEVEL_LIST_COUNT] = {
    &GenIndex,  &ScriptIndex, &TrajectIndex,  &CharacterIndex, &SampleIndex,      &ZoneIndex,
    &VarsIndex, &RoomIndex,   &ZoneFileIndex, &ObjectIndex,    &ActionPointIndex, &CharacterActionPointIndex,
};

// Replaces only the first %s, and by plain text insertion, so percent signs inside the path are
// harmless.
std::string WithPath(const char* format, const std::string& path) {
    std::string text = format;
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    return text;
}

// Releases the archive's bytes of a path however the read ends.
struct ReleaseArchiveFile {
    Zarngen::CGtzArchive* archive;
    // Held by reference: the string must outlive this guard.
    const std::string& path;
    ~ReleaseArchiveFile() { archive->ReleaseFile(path); }
};

// GetLevelListName returns a reference, so its fallback needs an object that outlives the call.
const std::string EMPTY_NAME;

} // namespace

std::vector<std::string>& LevelIndexList(LevelList list) {
    return *LISTS[static_cast<int>(list)];
}

void ReadLevelDataFile(const std::string& path, const char* missingFormat,
                       const std::function<void(Zarngen::CArchiveStream&)>& read) {
    SelectArchive(ARCHIVE_LEVEL);
    if (Zarngen::CGtzArchive* archive = ArchiveSet[ARCHIVE_CURRENT]) {
        if (const Zarngen::GtzBytes* bytes = archive->GetFile(path, false)) {
            // Declared before the device and the stream so that it is destroyed after them; the
            // bytes are released only when nothing reads them any more.
            ReleaseArchiveFile release{archive, path};
            Zarngen::CMemoryDevice device(std::span<const std::uint8_t>(*bytes), path);
            Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load, LOAD_BUFFER_SIZE);
            // Once the archive has supplied the file the disk is not tried, even if the callback
            // throws.
            read(stream);
            return;
        }
    }
    std::unique_ptr<platform::CFile> file = OpenForRead(path);
    if (!file) throw std::runtime_error(WithPath(missingFormat, path));
    Zarngen::CFileDevice device(std::move(file));
    Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load, LOAD_BUFFER_SIZE);
    read(stream);
}

void ReadIndexList(LevelList list) {
    std::vector<std::string>& names = LevelIndexList(list);
    // Emptied first, so a failed read leaves an empty list instead of the previous level's names.
    names.clear();
    ReadLevelDataFile(LevelListPath(CurrentLevel, list), "Unable to read the lst file %s",
                      [&](Zarngen::CArchiveStream& stream) { names = stream.ReadStringList(); });
}

void ReadLevelConfig() {
    const std::string path = LevelConfigPath(CurrentLevel);
    ReadLevelDataFile(path, "Unable to read the cfg file %s", [&](Zarngen::CArchiveStream& stream) {
        if (!Zarngen::EqualsNoCase(stream.ReadString(), LEVEL_CONFIG_VERSION))
            throw std::runtime_error("Wrong program version");
        const std::int32_t onceFlags = stream.ReadInt32();
        // Checked before the value sizes a table: up to 1048576 is accepted, and a negative count
        // would become a huge size in the cast below.
        if (onceFlags < 0 || onceFlags > MAX_ONCE_FLAGS)
            throw std::runtime_error(path + ": bad once-flag count " + std::to_string(onceFlags));
        OnceFlags.assign(static_cast<std::size_t>(onceFlags), 0);
        for (const LevelConfigCount& count : LEVEL_CONFIG_COUNTS) {
            // The counts are stored in the order of LEVEL_CONFIG_COUNTS, with Script before Gen,
            // not in enum order. If a list holds 40 names and the file says 41, loading stops with
            // that list's own message.
            const std::int32_t stored = stream.ReadInt32();
            const std::size_t size = LevelIndexList(count.list).size();
            if (stored < 0 || static_cast<std::size_t>(stored) != size)
                throw std::runtime_error(std::string(count.mismatch));
            // One zeroed variable for each name, sized only after the count has been confirmed.
            if (count.list == LevelList::Vars) ScriptVars.assign(size, 0);
        }
        const std::int32_t doorSounds = stream.ReadInt32();
        if (doorSounds < 0 || doorSounds > MAX_DOOR_SOUNDS)
            throw std::runtime_error(path + ": bad door sound capacity " + std::to_string(doorSounds));
        if (doorSounds == 0) {
            FreeDoorSampleTypes();
            DoorSampleType.capacity = 0;
        }
        DoorSampleType.Allocate(doorSounds);
    });
}

void LoadLevelLists() {
    SelectArchive(ARCHIVE_LEVEL);
    for (int i = 0; i < LEVEL_LIST_COUNT; ++i)
        ReadIndexList(static_cast<LevelList>(i));
    // Has to be last, because it compares its counts with the sizes of the lists read above.
    ReadLevelConfig();
}

void LoadScriptFile(ScriptSlot& slot) {
    // ScriptPath must be set by now; if the read throws, the slot is left without code.
    slot.Code.clear();
    ReadLevelDataFile(ScriptPath, "Unable to open the qjo file %s", [&](Zarngen::CArchiveStream& stream) {
        const std::vector<std::uint32_t> words = stream.ReadWordArray();
        slot.Code.assign(words.begin(), words.end());
    });
}

void StartLevelScripts() {
    for (int i = 0; i < SCRIPT_SLOT_COUNT; ++i)
        ClearScriptSlot(i);
    CurrentLevelName = LevelName(CurrentLevel);
    if (CurrentLevel >= 0 && CurrentLevel < LEVEL_COUNT) {
        // From now on ChangeLevel restores this level from its temporary file instead of building
        // it again.
        LevelEntries[CurrentLevel].present = 1;
        // Gives the same text as LevelTempFileName, ~Level3.qj~ for level 3; DeleteLevelTempFiles
        // looks only at entries where this name is set.
        LevelEntries[CurrentLevel].tempFileName = "~" + CurrentLevelName + ".qj~";
    }
    LoadLevelLists();
    for (const std::string& name : ScriptIndex) {
        if (Zarngen::EqualsNoCase(name, "Main")) {
            // The script gets the name as the list spells it, so an entry MAIN is started as MAIN.
            StartScript(CurrentLevelName, name, FindScriptSlotToStart("Main"));
            return;
        }
    }
    FatalError(TEXT_NO_MAIN_SCRIPT, "The level has no script Main");
}

void InitLevelScripts(int level) {
    // The reset comes first because StartLevelScripts then writes this level's entry.
    ResetLevelEntries();
    CurrentLevel = level;
    StartLevelScripts();
}

const std::string& GetLevelListName(LevelList list, std::int64_t index) {
    const std::vector<std::string>& names = LevelIndexList(list);
    // A list of three names accepts 0 to 2. The returned reference lasts only until the list is
    // next cleared or read.
    if (index < 0 || index >= static_cast<std::int64_t>(names.size())) {
        // The suffix is a string_view, so it is copied into a string to give %s a terminated text.
        Zarngen::TraceMessage("Script: index %lld outside the level list %s\n", static_cast<long long>(index),
                              std::string(LEVEL_LIST_SUFFIXES[static_cast<int>(list)]).c_str());
        return EMPTY_NAME;
    }
    return names[static_cast<std::size_t>(index)];
}

const std::string& GetObjectName(std::int64_t index) {
    return GetLevelListName(LevelList::Object, index);
}
const std::string& GetActionPointName(std::int64_t index) {
    return GetLevelListName(LevelList::ActionPoint, index);
}
const std::string& GetCharacterActionPointName(std::int64_t index) {
    return GetLevelListName(LevelList::CharacterActionPoint, index);
}

void ResetLevelLists() {
    // Only names and paths are emptied; OnceFlags, ScriptVars and the door sound table keep their
    // sizes.
    for (std::vector<std::string>* list : LISTS)
        list->clear();
    CurrentLevelName.clear();
    ScriptPath.clear();
}

} // namespace Brask
