// Fuzzes the index list reader: every fault must be an exception.
#include <exception>

#include "fuzz/level_files_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Brask::CurrentLevel = 0;
    brask_fuzz::WriteLevelFile(Brask::LevelListPath(0, Brask::LevelList::Object), data, size);
    try {
        Brask::ReadIndexList(Brask::LevelList::Object);
        for (std::size_t i = 0; i <= Brask::ObjectIndex.size(); ++i)
            Brask::GetObjectName(static_cast<std::int64_t>(i));
    } catch (const std::exception&) {
    }
    return 0;
}
