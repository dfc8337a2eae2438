// Fuzzes the level-state reader over a level 0 with the scripts "Main" and
// "Door": every fault must be an exception.
#include <exception>
#include <vector>

#include "engine/core/stream_device.h"
#include "fuzz/level_files_folder.h"
#include "game/data/level_files_writer.h"
#include "game/data/level_state.h"
#include "game/data/script_file.h"

namespace {

// Writes a level whose lists hold two scripts and two variables, with room for two once flags and
// two door sounds, which gives the state reader something to refer to.
void WriteLevel0() {
    Brask::LevelDescription level;
    level.List(Brask::LevelList::Script) = {"Main", "Door"};
    level.List(Brask::LevelList::Vars) = {"a", "b"};
    level.onceFlagCount = 2;
    level.doorSoundCapacity = 2;
    for (auto& [path, bytes] : Brask::LevelFilesWriter::WriteAll(0, level))
        brask_fuzz::WriteLevelFile(path, bytes.data(), bytes.size());
    const std::vector<std::int32_t> words = {66, 67, -2};
    // These names must match the script list above, as each script file's path is built from its
    // name.
    for (const char* name : {"Main", "Door"}) {
        const auto bytes = Brask::WriteScriptFile(words);
        brask_fuzz::WriteLevelFile(Brask::ScriptFilePath("Level0", name), bytes.data(), bytes.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The comma expression runs the writer once, before the first state is read; later inputs
    // reuse the files on disk.
    static const bool written = (WriteLevel0(), true);
    (void)written;
    Zarngen::CMemoryDevice device(std::span<const std::uint8_t>(data, size), "state");
    try {
        // Load mode makes the serialiser read from the device.
        Zarngen::CArchiveStream stream(device, Zarngen::CArchiveStream::Mode::Load);
        Brask::SerializeLevelState(stream);
    } catch (const std::exception&) {
    }
    return 0;
}
