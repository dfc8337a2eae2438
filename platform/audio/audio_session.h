// The audio session: an output device at the session rate with 32 mixer
// channels, the listener, the reverb bus, movie streams and the music source.
//
// Two backends: "sdl" (an SDL audio device, mixed in SDL's callback) and
// "null" (no device; a thread moves every play cursor in real time, or the
// caller does in manual time with AdvanceAudio). Every call is made on one
// thread (the game's main thread); end callbacks reach that thread: a stop
// calls them inside the stop, a natural end through PumpEndCallbacks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_error.h"
#include "platform/audio/audio_wave.h"
#include "platform/audio/mix_frames.h"

namespace platform {

class AudioDeviceBackend;
class AudioStreamBuffer;
class CdTrackPlayer;
class EventGroup;

// Version the layer reports; callers need 4 or more.
constexpr std::uint32_t AUDIO_LAYER_VERSION = 4;

struct AudioLayerInfo {
    std::uint32_t version = AUDIO_LAYER_VERSION;
    std::uint32_t maxChannels = MAX_AUDIO_CHANNELS;
};
AudioLayerInfo GetAudioLayerInfo();

using AudioDeviceId = std::array<std::uint8_t, 16>;

// One output device. The default device comes first with an all-zero id.
struct AudioDeviceEntry {
    AudioDeviceId id{};
    std::string description;
    std::string module;
};
std::vector<AudioDeviceEntry> ListAudioDevices();

// What tests make the machine look like (null backend).
struct AudioTestConfig {
    bool noDevice = false;            // opening fails as when SDL's audio does not start
    std::vector<std::string> outputs; // output devices after the default one
};
void SetAudioTestConfig(const AudioTestConfig& config);

// Gains of the emulated mixer lines, 0..1, process-wide: master scales
// everything, wave the channels and streams, CD the music, synth nothing.
enum class AudioLine { Master, Wave, Cd, Synth };
void SetAudioLineGain(AudioLine line, float gain);
float AudioLineGain(AudioLine line);

struct AudioOpenParams {
    std::uint32_t rate = 22050; // 11025, 22050 or 44100
    std::uint32_t channels = MAX_AUDIO_CHANNELS;
    AudioDeviceId device{}; // all zero: the default device
};

// Called once per play when it ends or is stopped.
using AudioEndCallback = void (*)(int channel, const AudioWave* wave, std::uintptr_t user);

// When a frequency takes effect.
enum class FrequencyWhen { NextPlay, Now };

struct AudioCounters {
    std::uint32_t activeChannels = 0;
    double lastMixMs = 0; // cost of the last rendered block
    double totalMixSeconds = 0;
    std::uint64_t framesMixed = 0;
    std::uint64_t underruns = 0;
};

class AudioSession : public std::enable_shared_from_this<AudioSession> {
  public:
    // Opens a session, active; null with the last error set when no device
    // starts or a parameter is wrong. Shared: a lent reference keeps the
    // object alive after Close, its calls then fail with NotOpen.
    static std::shared_ptr<AudioSession> Open(const AudioOpenParams& params);
    ~AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // Stops the device; every play still in use gets its end callback first.
    void Close();
    bool IsOpen() const { return m_open; }
    // Pauses (false) or resumes (true) the output; positions are kept.
    // Activating an open session never fails.
    bool Activate(bool active);
    bool IsActive() const { return m_active; }

    std::uint32_t Rate() const { return m_state.rate; }
    std::uint32_t Outputs() const { return m_state.outputs; }

    // Channels. Out-of-range channels, a closed session or a null wave fail
    // with the last error set.
    bool Play(int channel, std::shared_ptr<const AudioWave> wave, std::int32_t loops,
              AudioEndCallback callback, std::uintptr_t user);
    bool Stop(int channel);
    void StopAll();
    bool Pause(int channel);
    bool Restart(int channel);
    void RestartAll();
    bool IsDone(int channel) const;
    bool SetVolume(int channel, std::uint32_t volume); // 0..32767, linear
    void SetVolumeAll(std::uint32_t volume);
    // Hz; 0 = the wave's own rate. NextPlay applies to the next play only.
    bool SetFrequency(int channel, std::uint32_t frequency, FrequencyWhen when);
    std::uint32_t Frequency(int channel) const;
    // Azimuth in degrees (0 ahead, positive right), range, elevation in degrees.
    bool SetPolar(int channel, float azimuth, float range, float elevation);
    bool SetSource(int channel, const AudioVec3& position);
    bool SetCone(int channel, const AudioCone& cone);
    void SetConeAll(const AudioCone& cone);
    AudioCone Cone(int channel) const;
    bool SetDistanceMapping(int channel, const DistanceMapping& mapping);
    void SetDistanceMappingAll(const DistanceMapping& mapping);
    bool SetPanRate(int channel, std::uint32_t milliseconds);
    void SetPanRateAll(std::uint32_t milliseconds);
    bool EnableChannel(int channel, std::uint32_t features);
    void EnableAllChannels(std::uint32_t features);
    bool SetReverbMix(int channel, float mix); // -1 default, 0 dry, up to 1
    void SetChannelPriority(std::int32_t priority) { m_priority = priority; }

    // Listener and session settings.
    void SetListenerPosition(const AudioVec3& position);
    void SetListenerOrientation(const AudioVec3& front, const AudioVec3& up);
    void SetRolloff(float rolloff);
    // Stored; no Doppler shift is applied.
    void SetSpeedOfSound(float unitsPerSecond) { m_speedOfSound = unitsPerSecond; }
    float SpeedOfSound() const { return m_speedOfSound; }
    // 0 two speakers, 1 headphones, 3 four, 4 five (2, 2, 4, 6 outputs).
    bool SetSpeakerPlacement(std::uint32_t placement);
    void SetOptions(std::uint32_t options);
    std::uint32_t Options() const { return m_state.options; }
    void SetReverbEnvironment(std::int32_t environment);
    std::int32_t ReverbEnvironment() const { return m_environment; }

    // Delivers the end callbacks of plays that ended by themselves.
    void PumpEndCallbacks();

    AudioCounters Counters() const;

    // Manual time (null backend): the cursors move only through AdvanceAudio,
    // which mixes into the capture buffer (Outputs() floats per frame).
    bool SetManualTime(bool manual);
    void AdvanceAudio(std::uint32_t frames);
    const std::vector<float>& Capture() const { return m_capture; }
    void ClearCapture() { m_capture.clear(); }

    // A looping movie-sound buffer of `segments` x `segmentBytes` bytes of
    // 16-bit PCM, its events in `group`; null with the last error on bad sizes.
    std::unique_ptr<AudioStreamBuffer> CreateStreamBuffer(std::uint32_t segments, std::uint32_t segmentBytes,
                                                          std::uint32_t rate, std::uint32_t channels,
                                                          EventGroup& group);

  private:
    friend class AudioStreamBuffer;
    friend class CdTrackPlayer;
    struct Slot {
        std::shared_ptr<const AudioWave> wave;
        AudioEndCallback callback = nullptr;
        std::uintptr_t user = 0;
        std::uint32_t generation = 0;
        bool live = false;
        std::uint32_t nextFrequency = 0;
    };
    struct Ending {
        AudioEndCallback callback = nullptr;
        int channel = 0;
        std::shared_ptr<const AudioWave> wave;
        std::uintptr_t user = 0;
    };

    AudioSession();
    static void RenderThunk(void* user, float* out, std::uint32_t frames);
    void Render(float* out, std::uint32_t frames);
    bool CheckChannel(int channel) const;
    // Takes a live play's callback out of its slot (lock held).
    bool TakeEnding(int channel, Ending* ending);
    static void Deliver(const Ending& ending);
    void Lock() const;
    void Unlock() const;
    void RefreshReverbOn();

    std::unique_ptr<AudioDeviceBackend> m_device;
    std::string m_deviceName; // empty: the default device
    std::unique_ptr<ReverbState> m_reverb;
    MixState m_state;
    std::array<Slot, MAX_AUDIO_CHANNELS> m_slots{};
    std::array<AudioStreamBuffer*, MAX_AUDIO_STREAMS> m_streams{};
    bool m_open = false;
    bool m_active = false;
    bool m_manual = false;
    std::uint32_t m_channelCount = MAX_AUDIO_CHANNELS;
    std::int32_t m_environment = 0;
    std::int32_t m_priority = 0;
    float m_speedOfSound = 34300.0f;
    std::vector<float> m_capture;
    std::vector<float> m_scratch;
    double m_lastMixMs = 0;
    double m_totalMixSeconds = 0;
};

} // namespace platform
