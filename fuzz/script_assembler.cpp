// Fuzzes the script assembler with arbitrary script texts: every fault must be
// a ScriptAssemblyError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/data/script_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Brask::LevelDescription level;
    try {
        Brask::ScriptAssembler(level).Assemble("fuzz.txt",
                                               std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Brask::ScriptAssemblyError&) {
    }
    return 0;
}
