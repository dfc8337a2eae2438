// Stand-in until save files land: no saved game can be read.
#include <stdexcept>

#include "game/data/save_files.h"

namespace Brask {

std::string PendingLoadName;

int LoadGameFile(const std::string& name) {
    throw std::runtime_error("Unable to read the saved game " + name);
}

void RunPendingGameLoad() {
    LoadGameFile(PendingLoadName);
}

} // namespace Brask
