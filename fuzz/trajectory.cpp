// Fuzzes the trajectory loader: a bad file must end in the fatal error, and
// a good one is rewritten inside its block only.
#include <stdexcept>

#include "fuzz/level_files_folder.h"
#include "game/data/level_objects.h"
#include "game/data/trajectories.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brask_fuzz::WriteLevelFile("DATAS/TRAJECT/FUZZ.TRJ", data, size);
    Brask::TrajectIndex = {"FUZZ"};
    try {
        Brask::InitAllTraject();
    } catch (const std::runtime_error&) {
    }
    Brask::FreeAllTraject();
    return 0;
}
