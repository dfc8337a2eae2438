// Internal: what an audio device backend provides to the session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioDeviceBackend {
  public:
    // Renders `frames` frames (outputs floats each) while the backend's lock is held.
    using RenderFn = void (*)(void* user, float* out, std::uint32_t frames);

    virtual ~AudioDeviceBackend() = default;
    // Opens the device at a rate and output count (`device` empty = default);
    // starts paused. False with a text when no device starts.
    virtual bool Open(std::uint32_t rate, std::uint32_t outputs, const std::string& device, RenderFn render,
                      void* user, std::string* error) = 0;
    virtual void Close() = 0;
    virtual void Pause(bool paused) = 0;
    // Guards the mixing state against the device's thread.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Manual time (null backend only): the device thread stops moving the
    // cursors and Advance renders on the caller's thread.
    virtual bool SetManualTime(bool manual) = 0;
    virtual std::uint64_t Underruns() const = 0;
};

std::unique_ptr<AudioDeviceBackend> CreateNullAudioBackend();
std::unique_ptr<AudioDeviceBackend> CreateSdlAudioBackend();

// Names of SDL's output devices (empty when SDL's audio does not start).
std::vector<std::string> SdlOutputDeviceNames();

} // namespace platform
