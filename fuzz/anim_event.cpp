// Fuzzes the reading of animation event texts by their columns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/session/character_anim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Brask::AnimEvent e = Brask::ParseAnimEvent(text);
    if (e.action == 'X' && (e.emitter < 0 || e.nodeName.size() > text.size())) std::abort();
    return 0;
}
