/*
 * Serialises a level's index lists and its configuration into byte buffers paired with their
 * archive paths, without touching the disk. The counts come from the same description as the
 * lists, which is what ReadLevelConfig checks when it loads them.
 */
#include "game/data/level_files_writer.h"

#include <stdexcept>

#include "game/data/script_file.h"

namespace Brask {

FileBytes WriteIndexList(std::span<const std::string> names) {
    return StoreToBytes([&](Zarngen::CArchiveStream& stream) { stream.WriteStringList(names); });
}

FileBytes LevelFilesWriter::WriteConfig(const LevelDescription& level) {
    return StoreToBytes([&](Zarngen::CArchiveStream& stream) {
        stream.WriteString(LEVEL_CONFIG_VERSION);
        stream.WriteInt32(level.onceFlagCount);
        for (const LevelConfigCount& count : LEVEL_CONFIG_COUNTS) {
            const std::size_t size = level.List(count.list).size();
            // The file stores signed 32-bit counts; a size above 2147483647 would turn negative in
            // the cast.
            if (size > 0x7FFFFFFF) throw std::length_error("level list too long");
            stream.WriteInt32(static_cast<std::int32_t>(size));
        }
        stream.WriteInt32(level.doorSoundCapacity);
    });
}

std::vector<std::pair<std::string, FileBytes>>
LevelFilesWriter::WriteAll(int level, const LevelDescription& description) {
    std::vector<std::pair<std::string, FileBytes>> files;
    for (int i = 0; i < LEVEL_LIST_COUNT; ++i) {
        const auto list = static_cast<LevelList>(i);
        // For level 3 the Script list gets the path DATAS\Level3\Level3ScriptIndex.lst.
        files.emplace_back(LevelListPath(level, list), WriteIndexList(description.List(list)));
    }
    files.emplace_back(LevelConfigPath(level), WriteConfig(description));
    return files;
}

} // namespace Brask
