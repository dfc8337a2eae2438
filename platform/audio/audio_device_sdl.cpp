// The SDL audio backend: one SDL output device at the session rate, mixed in
// SDL's callback; control calls hold SDL's device lock.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform {

namespace {

// Plays a float mix through an SDL output device, converting it to 16-bit samples in SDL's
// callback. Open starts SDL's audio if needed and sizes the mix buffer; the device stays silent
// until Pause(false). SDL holds its device lock around the callback, so Lock keeps control calls
// and rendering apart. A device id of 0 means closed, and Close, Pause, Lock and Unlock then do
// nothing.
bool StartSdlAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

class SdlAudioBackend final : public AudioDeviceBackend {
  public:
    ~SdlAudioBackend() override { Close(); }

    bool Open(std::uint32_t rate, std::uint32_t outputs, const std::string& device, RenderFn render,
              void* user, std::string* error) override {
        if (!StartSdlAudio()) {
            if (error) *error = std::string("SDL audio does not start: ") + SDL_GetError();
            return false;
        }
        m_render = render;
        m_user = user;
        m_outputs = outputs;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(outputs);
        // Both sizes keep the buffer near 23 ms: 1024 frames at 44100 Hz or 512 at 22050 Hz.
        want.samples = rate >= 44100 ? 1024 : 512;
        want.callback = &SdlAudioBackend::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // The last 0 allows no changes to the format, so SDL converts where the hardware differs
        // and Fill can count on 16-bit samples at the requested rate and channel count.
        m_id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 0, &want, &have, 0);
        if (m_id == 0) {
            if (error) *error = std::string("cannot open the audio device: ") + SDL_GetError();
            return false;
        }
        m_bufferSeconds = static_cast<double>(have.samples) / rate;
        m_mix.assign(static_cast<std::size_t>(have.samples) * outputs, 0.0f);
        return true;
    }

    void Close() override {
        if (m_id == 0) return;
        // SDL waits here for its audio thread to end, so no callback uses this object afterwards.
        SDL_CloseAudioDevice(m_id);
        m_id = 0;
    }

    void Pause(bool paused) override {
        if (m_id) SDL_PauseAudioDevice(m_id, paused ? 1 : 0);
    }
    void Lock() override {
        if (m_id) SDL_LockAudioDevice(m_id);
    }
    void Unlock() override {
        if (m_id) SDL_UnlockAudioDevice(m_id);
    }
    // SDL's own thread sets the pace, so manual time is refused.
    bool SetManualTime(bool) override { return false; }
    std::uint64_t Underruns() const override { return m_underruns.load(); }

  private:
    static void Callback(void* self, Uint8* stream, int length) {
        static_cast<SdlAudioBackend*>(self)->Fill(reinterpret_cast<Sint16*>(stream), length);
    }

    void Fill(Sint16* out, int length) {
        const auto start = std::chrono::steady_clock::now();
        // The length is in bytes, two to a sample: 2048 bytes are 1024 samples, or 512 stereo
        // frames.
        const std::size_t samples = static_cast<std::size_t>(length) / 2;
        std::size_t done = 0;
        while (done < samples) {
            const std::size_t n = std::min(samples - done, m_mix.size());
            const auto frames = static_cast<std::uint32_t>(n / m_outputs);
            // A rest smaller than one frame would otherwise loop forever; the fill below turns it
            // into silence.
            if (frames == 0) break;
            m_render(m_user, m_mix.data(), frames);
            for (std::size_t i = 0; i < frames * m_outputs; ++i) {
                // Converting a float beyond the Sint16 range is undefined, so the mix is limited
                // first; 0.5 becomes 16383.
                const float v = std::clamp(m_mix[i], -1.0f, 1.0f);
                out[done + i] = static_cast<Sint16>(v * 32767.0f);
            }
            done += frames * m_outputs;
        }
        std::fill(out + done, out + samples, Sint16{0});
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Rendering that takes longer than the buffer plays counts as an underrun.
        if (spent > m_bufferSeconds) ++m_underruns;
    }

    SDL_AudioDeviceID m_id = 0;
    RenderFn m_render = nullptr;
    void* m_user = nullptr;
    std::uint32_t m_outputs = 2;
    double m_bufferSeconds = 0;
    std::vector<float> m_mix;
    std::atomic<std::uint64_t> m_underruns{0};
};

} // namespace

std::unique_ptr<AudioDeviceBackend> CreateSdlAudioBackend() {
    return std::make_unique<SdlAudioBackend>();
}

std::vector<std::string> SdlOutputDeviceNames() {
    std::vector<std::string> names;
    if (!StartSdlAudio()) return names;
    // The 0 asks for outputs, not capture devices. SDL may return -1 when it cannot tell the
    // count, and the loop then adds nothing.
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
    return names;
}

} // namespace platform
