// Fuzzes the Config.ini reader: the input is read as the file; the record
// written back and read again must write the same text from then on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/data/game_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Brask::ReadConfigText(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string once = Brask::FormatConfig();
    Brask::ReadConfigText(once);
    const std::string twice = Brask::FormatConfig();
    Brask::ReadConfigText(twice);
    if (Brask::FormatConfig() != twice) std::abort();
    return 0;
}
