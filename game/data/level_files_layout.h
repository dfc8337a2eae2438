// The layout of a level's script data: the twelve index lists with their file
// names in reading order, the counts of the level configuration in their own
// order with the message of each mismatch, and the paths of the files.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Brask {

// The index lists, in the order the game reads them.
enum class LevelList : int {
    Gen,
    Script,
    Trajectory,
    Character,
    Sample,
    Zone,
    Vars,
    Room,
    ZoneFile,
    Object,
    ActionPoint,
    CharacterActionPoint,
};
inline constexpr int LEVEL_LIST_COUNT = 12;

// File name suffixes, indexed by LevelList.
inline constexpr std::array<std::string_view, LEVEL_LIST_COUNT> LEVEL_LIST_SUFFIXES = {
    "GenIndex.lst",      "ScriptIndex.lst", "TrajectIndex.lst",     "CharacterIndex.lst",
    "SampleIndex.lst",   "ZoneIndex.lst",   "VarsIndex.dbg",        "RoomIndex.lst",
    "ZoneFileIndex.lst", "ObjectIndex.lst", "ActionPointIndex.lst", "CharacterActionPointIndex.lst",
};

inline constexpr std::string_view LEVEL_CONFIG_VERSION = "QJCODEV2.4";

struct LevelConfigCount {
    LevelList list;
    std::string_view mismatch; // the error when the count differs from the list's
};

// The twelve counts of the level configuration, in file order.
inline constexpr std::array<LevelConfigCount, LEVEL_LIST_COUNT> LEVEL_CONFIG_COUNTS = {{
    {LevelList::Script, "Number of scripts loaded differs"},
    {LevelList::Gen, "Number of gen files loaded differs"},
    {LevelList::Sample, "Number of samples loaded differs"},
    {LevelList::Trajectory, "Number of trajectories loaded differs"},
    {LevelList::Character, "Number of characters loaded differs"},
    {LevelList::Zone, "Number of zones loaded differs"},
    {LevelList::ActionPoint, "Number of action point loaded differs"},
    {LevelList::CharacterActionPoint, "Number of Character action point loaded differs"},
    {LevelList::Vars, "Number of vars loaded differs"},
    {LevelList::Room, "Number of rooms loaded differs"},
    {LevelList::ZoneFile, "Number of Zone Files loaded differs"},
    {LevelList::Object, "Number of objects loaded differs"},
}};

// "Level<n>".
inline std::string LevelName(int level) {
    return "Level" + std::to_string(level);
}
// "DATAS\Level<n>\Level<n>" + the list's suffix.
inline std::string LevelListPath(int level, LevelList list) {
    const std::string name = LevelName(level);
    return "DATAS\\" + name + "\\" + name + std::string(LEVEL_LIST_SUFFIXES[static_cast<int>(list)]);
}
// "DATAS\Level<n>\Level<n>.cfg".
inline std::string LevelConfigPath(int level) {
    const std::string name = LevelName(level);
    return "DATAS\\" + name + "\\" + name + ".cfg";
}
// "DATAS\<level name>\<script>.qjo".
inline std::string ScriptFilePath(std::string_view levelName, std::string_view script) {
    return "DATAS\\" + std::string(levelName) + "\\" + std::string(script) + ".qjo";
}

} // namespace Brask
