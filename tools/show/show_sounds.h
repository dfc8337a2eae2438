// The show's sounds: synthesised samples of every kind in every WAV format
// the game reads, for the sound archive and the language archive's voices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace BraskShow {

struct ShowSound {
    std::string name; // as the game plays it: "menus/WaitADPCM"
    std::vector<std::uint8_t> bytes;
};

// "datas/sound/<name>.wav" entries of the sound archive.
std::vector<ShowSound> ShowSamples();
// "datas/voices/<name>.wav" entries of the language archive.
std::vector<ShowSound> ShowVoices();

} // namespace BraskShow
