// Fuzzes the compiled script reader: every fault must be an exception.
#include <exception>

#include "fuzz/level_files_folder.h"
#include "game/data/script_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Brask::ScriptPath = Brask::ScriptFilePath("Level0", "Main");
    brask_fuzz::WriteLevelFile(Brask::ScriptPath, data, size);
    try {
        Brask::LoadScriptFile(Brask::TabScript[0]);
    } catch (const std::exception&) {
    }
    return 0;
}
