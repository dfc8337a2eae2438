// LevelFilesWriter: the twelve index lists and the level configuration of one
// level, written from one description so that the counts always agree.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/data/level_files_layout.h"

namespace Brask {

using FileBytes = std::vector<std::uint8_t>;

// The names a level's scripts refer to by index, and the sizes of its tables.
struct LevelDescription {
    std::array<std::vector<std::string>, LEVEL_LIST_COUNT> lists;
    std::int32_t onceFlagCount = 0;
    std::int32_t doorSoundCapacity = 0;

    std::vector<std::string>& List(LevelList list) { return lists[static_cast<int>(list)]; }
    const std::vector<std::string>& List(LevelList list) const { return lists[static_cast<int>(list)]; }
};

// One serialised string list.
FileBytes WriteIndexList(std::span<const std::string> names);

class LevelFilesWriter {
  public:
    // The configuration file: version, once-flag count, the list counts in
    // configuration order, door sound capacity.
    static FileBytes WriteConfig(const LevelDescription& level);
    // The twelve lists in reading order, then the configuration, each with
    // its archive path.
    static std::vector<std::pair<std::string, FileBytes>> WriteAll(int level,
                                                                   const LevelDescription& description);
};

} // namespace Brask
