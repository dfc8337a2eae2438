// Fuzzes the reader of a whole level-state stream in its checking walk, the
// pass a level stream of a save goes through before the save is applied.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "game/data/level_state_stream.h"
#include "game/session/game_session.h"

namespace {

int TwoInstances(int) {
    return 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Brask::CountLevelMeshInstances = TwoInstances;
    const int level = Brask::CurrentLevel;
    try {
        Brask::CheckLevelStateStream(std::span<const std::uint8_t>(data, size));
    } catch (const std::runtime_error&) {
    }
    if (Brask::CurrentLevel != level) std::abort();
    return 0;
}
