// Fuzzes the level configuration reader over empty lists but for three
// entries of the variable list: every fault must be an exception.
#include <exception>

#include "fuzz/level_files_folder.h"
#include "game/data/level_files_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Brask::CurrentLevel = 0;
    Brask::VarsIndex = {"a", "b", "c"};
    brask_fuzz::WriteLevelFile(Brask::LevelConfigPath(0), data, size);
    try {
        Brask::ReadLevelConfig();
    } catch (const std::exception&) {
    }
    return 0;
}
