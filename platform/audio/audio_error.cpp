/*
 * Keeps one error code and text for the whole process behind a mutex, so a failure on one thread
 * can be read on another.
 */
#include "platform/audio/audio_error.h"

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
AudioError g_error = AudioError::None;
std::string g_text;
} // namespace

AudioError AudioLastError() {
    std::lock_guard lock(g_mutex);
    return g_error;
}

// Returns a copy, which a later failure cannot change. The code is read by a separate call, so
// another thread may set a new error between the two.
std::string AudioLastErrorText() {
    std::lock_guard lock(g_mutex);
    return g_text;
}

const char* AudioErrorText(AudioError error) {
    switch (error) {
    case AudioError::None:
        return "No error.";
    case AudioError::NoDevice:
        return "No audio device is available.";
    case AudioError::BadParameter:
        return "Invalid parameter.";
    case AudioError::NotOpen:
        return "The audio session is closed.";
    case AudioError::FileNotFound:
        return "Cannot open the wave file.";
    case AudioError::BadWave:
        return "Invalid or unsupported wave.";
    case AudioError::OutOfMemory:
        return "Out of memory.";
    }
    // Reached for a value outside the enumerators, such as a cast 99.
    return "Unknown error.";
}

void SetAudioError(AudioError error, std::string text) {
    std::lock_guard lock(g_mutex);
    g_error = error;
    g_text = std::move(text);
}

void ClearAudioError() {
    SetAudioError(AudioError::None, {});
}

} // namespace platform
