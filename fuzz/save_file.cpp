// Fuzzes the check walk of a saved game: any bytes are refused or accepted
// without a crash, and a walk changes no game state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "game/data/game_tables.h"
#include "game/data/level_state_stream.h"
#include "game/data/save_files.h"
#include "game/session/game_session.h"

namespace {

// Every level has three mesh instances in the fuzzed world.
int ThreeInstances(int) {
    return 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Brask::CountLevelMeshInstances = ThreeInstances;
    const int level = Brask::CurrentLevel;
    const std::int32_t word = Brask::GameTable[0];
    Brask::CheckSaveBytes(std::span<const std::uint8_t>(data, size));
    if (Brask::CurrentLevel != level || Brask::GameTable[0] != word) std::abort();
    return 0;
}
