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

// A CD track: "Music/Track%02d.wav" in the folder that stands for the CD.
struct ShowTrack {
    int number;
    std::vector<std::int16_t> samples; // stereo
    std::uint32_t rate;
    bool adpcm; // IMA ADPCM, else 16-bit PCM
};

// Track 2 (the options' CD-volume test) and level 11's music (track 3).
std::vector<ShowTrack> ShowCdTracks();

} // namespace BraskShow
