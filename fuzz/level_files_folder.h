// A working folder for the level file fuzzers: the input is written as one
// file of level 0 and read from the disk (no archive is open).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/debug_trace.h"
#include "game/data/level_files.h"
#include "game/session/game_session.h"
#include "platform/system/file_system.h"

namespace brask_fuzz {

inline const std::filesystem::path& LevelFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "brask_fuzz_XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        std::filesystem::path root = made ? made : "brask_fuzz";
        platform::SetRootFolder(platform::PathRoot::Data, root);
        Zarngen::SetTraceCallback([](const char*) {});
        return root;
    }();
    return folder;
}

// Writes the bytes at the data path ("DATAS\\Level0\\...").
inline void WriteLevelFile(std::string path, const std::uint8_t* data, std::size_t size) {
    for (char& c : path)
        if (c == '\\') c = '/';
    const std::filesystem::path file = LevelFolder() / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace brask_fuzz
