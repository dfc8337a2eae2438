// Fuzzes the ".play" script reader: any text is read or refused with a line
// number; an accepted script written out reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/play/play_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto script =
        brask_play::ParsePlayScript(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!script) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    const std::string written = brask_play::WritePlayScript(*script);
    const auto again = brask_play::ParsePlayScript(written, &error);
    if (!again || brask_play::WritePlayScript(*again) != written) std::abort();
    return 0;
}
