// The game's sound system: the sample cache, the 32 channels and every play,
// stop and query by name, the output session and its settings, focus and
// reverb. One global state with a reset for tests; all calls on the main
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/matrix3.h"
#include "engine/core/vector3.h"
#include "media/sound/cd_audio_device.h"
#include "media/sound/mixer_device.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_wave.h"

namespace Brask {

// A listener or camera pose in the world.
struct ListenerPose {
    Zarngen::CVector3 position;
    Zarngen::CMatrix3 orientation;
};

constexpr int SOUND_CHANNELS = 32;
constexpr int SAMPLE_SLOT_COUNT = 20;
constexpr int SAMPLE_NAME_SIZE = 256;
// Longest sample name accepted.
constexpr std::size_t SAMPLE_NAME_MAX = 200;
// Plays of one sample at a time.
constexpr int SAMPLE_USE_LIMIT = 3;

// Text ids of the start-up failures.
constexpr int TEXT_SOUND_LAYER_TOO_OLD = 1700003;
constexpr int TEXT_SOUND_MIXER_FAILED = 1700004;

enum SoundKind : std::uint32_t {
    SOUND_2D = 0,
    SOUND_3D = 1,
    SOUND_VOICE_3D = 2,
    SOUND_VOICE_2D = 3,
};

enum ChannelState : std::int32_t { CHANNEL_STOPPED = 0, CHANNEL_PLAYING = 1, CHANNEL_PAUSED = 2 };

enum SampleMode : std::int32_t { SAMPLE_WHOLE = 0, SAMPLE_STREAMED = 1, SAMPLE_FREE = 2 };

// Feature words of the channels.
constexpr std::uint32_t FEATURES_LOW = 0x100B;
constexpr std::uint32_t FEATURES_HIGH = 0x110B;
constexpr std::uint32_t FEATURE_REVERB = 0x4;
constexpr std::uint32_t FEATURE_VOICE_3D = 0x10;

struct SoundChannel {
    platform::AudioEndCallback callback = nullptr; // of the play parameters
    std::uintptr_t user = 0;                       // the sample slot
    std::shared_ptr<const platform::AudioWave> wave;
    std::int32_t state = CHANNEL_STOPPED;
    std::int32_t inUse = 0;
    std::int32_t owner = -1;
    std::uint32_t kind = SOUND_2D;
    std::uint32_t volumePercent = 0;
    std::int32_t voiceTag = -1;
};

struct SampleChannelLink {
    std::int32_t linked = 0;
    std::int32_t ownerKind = -1;
    std::int32_t ownerIndex = -1;
};

struct SampleSlot {
    std::array<char, SAMPLE_NAME_SIZE> name{};
    std::int32_t useCount = 0;
    std::int32_t mode = SAMPLE_FREE;
    std::int32_t positionedUsers = 0;
    std::array<SampleChannelLink, SOUND_CHANNELS> links{};
    std::shared_ptr<platform::AudioWave> wave; // null: the slot holds nothing
    double lastUse = 0;
};

// A distance mapping as the game keeps it (the layer's record).
using DistanceMapping = platform::DistanceMapping;

// The settings block rebuilt by ApplySettings.
struct SoundSettingsBlock {
    std::int32_t built = 0;
    std::uint32_t speakerPlacement = 0;
    std::uint32_t flipOption = 0;
    std::uint32_t mixerRate = 0;
    std::uint32_t channelFeatures = 0;
    std::uint32_t speakerOption = 0;
    std::uint32_t qualityOption = 0;
    std::uint32_t effectsVolume = 0;
    std::uint32_t voiceVolume = 0;
    std::uint32_t cdVolume = 0;
};

// One output device of the enumeration; the primary device has a zero id.
struct SoundDeviceEntry {
    platform::AudioDeviceId id{};
    std::string description;
    std::string module;
};

class CSoundDeviceList {
  public:
    void Clear() { m_entries.clear(); }
    void Add(SoundDeviceEntry entry) { m_entries.push_back(std::move(entry)); }
    int Count() const { return static_cast<int>(m_entries.size()); }
    const SoundDeviceEntry& Entry(int index) const { return m_entries[index]; }

  private:
    std::vector<SoundDeviceEntry> m_entries;
};

// The default distance mapping of all channels, used by PlaySound3D.
extern DistanceMapping DefaultDistanceMapping;

// Pitch factor of a slow-motion level: 1 at levels 0 and 5 and out of range.
float TimeScalePitchFactor(int level);
// round-to-nearest(rate x factor) at levels 1 to 4, else the rate.
std::uint32_t PitchedRate(std::uint32_t rate, int level);

// Where a point of the screen plays: azimuth in degrees, range.
struct ScreenPolar {
    float azimuth;
    float range;
};
ScreenPolar PolarOfScreenPoint(std::uint32_t x, std::uint32_t y);

// Where a character speaks from: its first speech node in the world and its
// facing (normalised, zero when it has none). False when the slot holds no
// character. Provided by the character table.
bool GetCharacterSpeechPose(int slot, Zarngen::CVector3* position, Zarngen::CVector3* facing);

// The current CD track when none was asked for.
constexpr std::uint32_t CD_NO_TRACK = 0xFFFF;

class CSoundSystem {
  public:
    static constexpr int SAMPLE_SLOTS = SAMPLE_SLOT_COUNT;
    static constexpr int CHANNELS_PER_SLOT = SOUND_CHANNELS;

    // --- state (one global) -------------------------------------------------
    static inline std::int32_t MixerOpen = 0;
    static inline CSoundDeviceList DeviceList;
    static inline std::array<SoundChannel, SOUND_CHANNELS> Channels{};
    static inline std::array<SampleSlot, SAMPLE_SLOT_COUNT> TabSamples{};
    // Declared after the tables: destroyed first, its end callbacks still
    // find them at exit.
    static inline std::shared_ptr<platform::AudioSession> Mixer;
    static inline SoundSettingsBlock Settings{};
    static inline DistanceMapping MappedMapping{1.0f, 2000.0f, 1.0f};
    static inline Zarngen::CVector3 ConeOrientation{0, 1, 0};
    static inline Zarngen::CVector3 ListenerPosition{0, 0, 0};
    static inline std::uint32_t LoadCount = 0;
    static inline int LastTimeScaleLevel = 0;
    static inline double OpenTime = 0;
    static inline double SummedOpenTime = 0;
    static inline Zarngen::CVector3 ListenerUp{0, 1, 0};
    static inline DistanceMapping RandomPitchMapping{1.0f, 3000.0f, 1.0f};
    static inline DistanceMapping ConeMapping{1.0f, 2500.0f, 1.0f};
    static inline DistanceMapping VoiceMapping{400.0f, 1000.0f, 1.0f};
    static inline std::uint32_t LastVoiceRate = 0;
    static inline std::int32_t ReverbEnvironment = 0;
    static inline std::int32_t ReverbAvailable = 0;
    static inline std::unique_ptr<CMixerDevice> MixerDevice;
    // CD music.
    static inline CCdAudioDevice CdDevice;
    static inline std::uint8_t CdTrackByte = 0;
    static inline std::uint32_t CdEndPosition = 0; // TMSF
    static inline std::uint32_t CdCurrentTrack = CD_NO_TRACK;
    static inline std::uint32_t CdPausedPosition = 0; // TMSF, 0: none
    static inline std::uint32_t CdResumeEnd = 0;      // TMSF, 0: none

    // Back to the state before Start: the session closed and dropped, the
    // mixer device deleted, every channel and slot free (tests).
    static void Reset();

    // --- samples ------------------------------------------------------------
    // The slot now holding the sample (one more user), or -1 when every slot
    // is busy or the name is refused. A file on disk that cannot be opened
    // is fatal. Mode 1 is accepted and loads whole.
    static int LoadSample(const char* name, int mode);
    static int LoadVoice(const char* name, int mode);
    // The slot with an open wave of exactly that name, else -1.
    static int FindSample(const char* name);

    // --- plays (percent of the effects volume; loops 1 once, 0 forever) -----
    static void PlaySound2D(std::uint32_t percent, const char* name, int loops);
    static void PlaySound3D(std::uint32_t percent, const char* name, const Zarngen::CVector3& position,
                            int loops);
    static void PlaySound3DCone(std::uint32_t percent, const char* name, const Zarngen::CVector3& position,
                                const Zarngen::CVector3& orientation, float scale);
    static void PlaySoundRandomPitch(const char* name, const Zarngen::CVector3& position,
                                     const Zarngen::CVector3& orientation, int looping);
    static void PlaySound3DMapped(std::uint32_t percent, const char* name, const Zarngen::CVector3& position,
                                  int loops, int ownerKind, int ownerIndex, float innerAngle,
                                  float outerAngle, const DistanceMapping& mapping);
    static void PlaySoundAtScreen(std::uint32_t percent, const char* name, int loops, std::uint32_t x,
                                  std::uint32_t y);
    // The voice's length in whole seconds; 2.0 while the mixer is closed,
    // -1.0 when nothing was played.
    static float PlayVoice(const char* name, int voiceTag);
    static float PlayVoice3D(const char* name, int voiceTag, int characterSlot, int positioned);

    // --- stops, pause, placement --------------------------------------------
    static void StopChannel(int channel);
    static void StopAllChannels();
    // 0 all, 1 3D effects, 2 2D effects, 3 3D voices, 4 2D voices, above 4 all.
    static void StopChannelsOfKind(int selector);
    static void StopSample(const char* name);
    static void PauseAllChannels();
    static void ResumeAllChannels();
    static void SetChannelPlacement(int channel, const Zarngen::CVector3& position,
                                    const Zarngen::CVector3& orientation);
    static void UpdateListener(const Zarngen::CVector3& position, const Zarngen::CVector3& front);

    // --- volumes and queries ------------------------------------------------
    static void SetSampleVolume(const char* name, std::uint32_t percent);
    // 1: the voice channels to the voice volume; else the effect channels.
    static void ApplyVolumes(int which);
    static int IsSampleIdle(const char* name);
    static int IsSamplePlayingFor(const char* name, int ownerKind, int ownerIndex);
    // Delivers the end callbacks of plays that ended by themselves.
    static void Update();

    // End callbacks.
    static void OnSoundDone(int channel, const platform::AudioWave* wave, std::uintptr_t slot);
    static void OnMappedSoundDone(int channel, const platform::AudioWave* wave, std::uintptr_t slot);
    static void OnVoiceDone(int channel, const platform::AudioWave* wave, std::uintptr_t slot);
    static void OnVoice3DDone(int channel, const platform::AudioWave* wave, std::uintptr_t slot);

    // --- output -------------------------------------------------------------
    static void Start();
    static void Shutdown();
    // 1 when opened, 0 when already open.
    static int OpenMixer();
    static void CloseMixer();
    static void ApplySettings();
    static void ApplySpeakerPlacement();
    static void ApplyEaxSetting();
    static void ApplySoundQuality();
    static void ApplySpeakerFlip();
    static void ApplySfxVolume();
    static void ApplyVoiceVolume();
    static void ApplyGeneralVolume();
    static void ApplyCdVolume();
    static void Deactivate();
    static void Activate();
    static void SetReverbEnvironment(std::int32_t environment);
    // The session movie sound streams on; null while the mixer is closed.
    static std::shared_ptr<platform::AudioSession> GetDirectSound();

    // The output device OpenMixer asks for: with SoundOutput 1 the last
    // device of the enumeration (filling DeviceList), else the default.
    static platform::AudioDeviceId ChooseOutputDevice();
    // --- CD music (track n is CD track n + 1) --------------------------------
    static void OpenCdMusic();
    static void PlayCdTrack(int n);
    // Plays without becoming the current track.
    static void PlayCdTrackOnce(int n);
    static void StopCdMusic();
    static void StopCd();
    static void PauseCdMusic();
    static void ResumeCdMusic();

    // The sound clock: seconds the mixer has been open.
    static double SoundClock();

    // --- forms the game session calls ---------------------------------------
    static void Play2D(const char* name, int percent, int loops) {
        PlaySound2D(static_cast<std::uint32_t>(percent), name, loops);
    }
    static void UpdateListener(const ListenerPose& pose);
    static bool SlotInUse(int slot);
    // The owner of a slot's link for a channel; kind -1 when it has none.
    static void ChannelOwner(int slot, int channel, int* kind, int* id);
    // Moves the channel keeping its cone orientation.
    static void SetChannelPlacement(int slot, int channel, const Zarngen::CVector3& position,
                                    const ListenerPose& listener);
    static void StopChannel(int, int channel) { StopChannel(channel); }
};

} // namespace Brask
