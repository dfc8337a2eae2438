// The audio layer's last error: a code and a text naming what failed.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class AudioError : std::uint32_t {
    None = 0,
    NoDevice = 1,     // no audio device could be opened
    BadParameter = 2, // a channel, a value or a handle out of range
    NotOpen = 3,      // the session is closed
    FileNotFound = 4, // a wave file could not be read
    BadWave = 5,      // a damaged or unsupported wave
    OutOfMemory = 6,
};

// The last failure of the audio layer (any thread's last, main thread in practice).
AudioError AudioLastError();
// The text of the last failure, naming what was wrong ("" after success).
std::string AudioLastErrorText();
// A fixed text for a code.
const char* AudioErrorText(AudioError error);

void SetAudioError(AudioError error, std::string text);
void ClearAudioError();

} // namespace platform
