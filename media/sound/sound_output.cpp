// The output side of the sound system: start and shutdown, the session and
// its defaults, the settings appliers, focus and reverb.
#include <string>

#include "engine/core/clock.h"
#include "engine/core/debug_trace.h"
#include "game/data/fatal_error.h"
#include "game/data/game_settings.h"
#include "media/sound/mixer_device.h"
#include "media/sound/sound_system.h"
#include "platform/audio/audio_error.h"

namespace Brask {

namespace {

using CSS = CSoundSystem;

constexpr std::uint32_t MIXER_FULL_VOLUME = 32767;
constexpr std::uint32_t QUALITY_LOW = 8;
constexpr std::uint32_t QUALITY_HIGH = 0xA;

// Assigning fresh records also drops the shared references to waves that channels and slots hold.
// Start gets here only after OpenMixer has opened a session.
void ResetChannelsAndSlots() {
    for (SoundChannel& ch : CSS::Channels)
        ch = SoundChannel{};
    for (SampleSlot& slot : CSS::TabSamples)
        slot = SampleSlot{};
}

} // namespace

void CSoundSystem::Start() {
    if (platform::GetAudioLayerInfo().version < 4)
        FatalError(TEXT_SOUND_LAYER_TOO_OLD, "Sound layer too old");
    // Made before the device count is checked, so the volume appliers have an object to call even
    // when the game runs silent.
    MixerDevice = std::make_unique<CMixerDevice>(0, true);
    if (MixerDeviceCount() == 0) {
        Zarngen::TraceMessage("Sound: no mixer device, the game runs without sound\n");
        return;
    }
    OpenCdMusic();
    if (!OpenMixer()) return;
    ResetChannelsAndSlots();
}

void CSoundSystem::Shutdown() {
    StopAllChannels();
    // Leaves useCount and links alone, because EndPlay settles them when the end callbacks run,
    // which can be as late as CloseMixer below.
    for (SampleSlot& slot : TabSamples)
        if (slot.wave) {
            slot.name.fill(0);
            slot.wave.reset();
            slot.mode = SAMPLE_FREE;
        }
    CloseMixer();
    MixerDevice.reset();
    const std::uint32_t mode = CdDevice.GetMode();
    if (CdDevice.IsReady() || mode == MCI_MODE_PLAY || mode == MCI_MODE_PAUSE) {
        CdDevice.Stop();
        CdDevice.Close();
    }
}

int CSoundSystem::OpenMixer() {
    MixerOpen = 0;
    if (Mixer) return 0;
    // The rate must be in Settings before the session opens, since it goes into the open
    // parameters; ApplySettings below rebuilds the block afterwards.
    ApplySoundQuality();
    platform::AudioOpenParams params;
    params.rate = Settings.mixerRate;
    params.channels = SOUND_CHANNELS;
    params.device = ChooseOutputDevice();
    Mixer = platform::AudioSession::Open(params);
    if (!Mixer) FatalError(TEXT_SOUND_MIXER_FAILED, platform::AudioLastErrorText());
    Mixer->Activate(true);
    CdPlayer().SetSession(Mixer);
    MixerOpen = 1;
    LastTimeScaleLevel = 0;

    ConeOrientation = {0, 1, 0};
    ListenerUp = {0, 1, 0};
    DefaultDistanceMapping = {1.0f, 3000.0f, 1.0f};
    VoiceMapping = {400.0f, 1000.0f, 1.0f};
    MappedMapping = {1.0f, 2000.0f, 1.0f};
    ConeMapping = {1.0f, 2500.0f, 1.0f};
    RandomPitchMapping = {1.0f, 3000.0f, 1.0f};
    // Cleared here and set again from the EAX setting by ApplySettings, so the reverb check
    // further down sees the current choice.
    ReverbAvailable = 0;

    Mixer->SetVolumeAll(MIXER_FULL_VOLUME);
    ApplySpeakerPlacement();
    ApplySettings();

    Mixer->SetListenerPosition({0, 0, 0});
    Mixer->SetListenerOrientation({0, 0, 1}, {0, 1, 0});
    Mixer->SetDistanceMappingAll(DefaultDistanceMapping);
    Mixer->SetSpeedOfSound(33136.0f);
    Mixer->SetPanRateAll(33);
    Mixer->SetRolloff(1.0f);
    Mixer->SetChannelPriority(1);
    Mixer->SetConeAll({{0, 0, 0}, 360.0f, 360.0f, 0.0f});
    if (ReverbAvailable) ReverbEnvironment = Mixer->ReverbEnvironment();

    // The sound clock goes on from where the last opening left it.
    OpenTime = Zarngen::ClockNow();
    return 1;
}

// Only setting 1 lists the devices and takes the last one: with three entries, entry 2. Another
// setting, or an empty list, gives a default id.
platform::AudioDeviceId CSoundSystem::ChooseOutputDevice() {
    if (GameSettings.SoundOutput != 1) return {};
    DeviceList.Clear();
    for (const platform::AudioDeviceEntry& e : platform::ListAudioDevices())
        DeviceList.Add({e.id, e.description, e.module});
    return DeviceList.Count() > 0 ? DeviceList.Entry(DeviceList.Count() - 1).id : platform::AudioDeviceId{};
}

// Adds the session's time to SummedOpenTime before Mixer is dropped, because SoundClock then
// returns that sum alone. A session from clock 10 to clock 70 adds 60, so the lastUse stamps of
// the slots stay comparable after a reopening.
void CSoundSystem::CloseMixer() {
    if (!Mixer) return;
    // Running plays get their end callbacks here; the waves stay loaded.
    SummedOpenTime += Zarngen::ClockNow() - OpenTime;
    CdPlayer().SetSession(nullptr);
    Mixer->Close();
    Mixer.reset();
    MixerOpen = 0;
}

// Starts from a fresh block because ApplyEaxSetting and ApplySoundQuality or their bits in;
// otherwise bits of an earlier quality would stay set. The options go to the mixer last, once
// their three parts are known.
void CSoundSystem::ApplySettings() {
    Settings = SoundSettingsBlock{};
    Settings.built = 1;
    ApplySpeakerPlacement();
    ApplyEaxSetting();
    ApplySoundQuality();
    ApplySpeakerFlip();
    ApplyGeneralVolume();
    if (MixerDevice) MixerDevice->SetWaveVolume(100);
    ApplySfxVolume();
    ApplyVoiceVolume();
    ApplyCdVolume();
    if (Mixer) {
        Mixer->SetOptions(Settings.qualityOption | Settings.speakerOption | Settings.flipOption);
        Mixer->EnableAllChannels(Settings.channelFeatures);
    }
}

void CSoundSystem::ApplySpeakerPlacement() {
    switch (GameSettings.SpeakerPlacement) {
    case 0:
    case 1:
        Settings.speakerPlacement = static_cast<std::uint32_t>(GameSettings.SpeakerPlacement);
        Settings.speakerOption = 0;
        break;
    case 3:
    case 4:
        Settings.speakerPlacement = static_cast<std::uint32_t>(GameSettings.SpeakerPlacement);
        Settings.speakerOption = 1;
        break;
    // Other values, 2 among them, keep what the block already holds, and that is what the mixer
    // gets.
    default:
        break;
    }
    if (Mixer) Mixer->SetSpeakerPlacement(Settings.speakerPlacement);
}

void CSoundSystem::ApplyEaxSetting() {
    ReverbAvailable = GameSettings.EAX;
    if (GameSettings.EAX)
        Settings.channelFeatures |= FEATURE_REVERB;
    else
        Settings.channelFeatures &= ~FEATURE_REVERB;
}

// Setting 1 gives 11025, 2 gives 22050 and 3 gives 44100; other values change nothing. A new rate
// reaches the mixer only when a session is opened, because OpenMixer passes it on in the open
// parameters.
void CSoundSystem::ApplySoundQuality() {
    switch (GameSettings.SoundQuality) {
    case 1:
        Settings.mixerRate = 11025;
        Settings.channelFeatures |= FEATURES_LOW;
        Settings.qualityOption |= QUALITY_LOW;
        break;
    case 2:
    case 3:
        Settings.mixerRate = GameSettings.SoundQuality == 2 ? 22050 : 44100;
        Settings.channelFeatures |= FEATURES_HIGH;
        Settings.qualityOption |= QUALITY_HIGH;
        break;
    default:
        break;
    }
}

void CSoundSystem::ApplySpeakerFlip() {
    Settings.flipOption = GameSettings.SpeakerFlip ? 4 : 0;
}

// Stores the percentage only; channels already playing take it over when ApplyVolumes is called.
void CSoundSystem::ApplySfxVolume() {
    Settings.effectsVolume = static_cast<std::uint32_t>(GameSettings.SFXVolume);
}

void CSoundSystem::ApplyVoiceVolume() {
    Settings.voiceVolume = static_cast<std::uint32_t>(GameSettings.VoiceVolume);
}

void CSoundSystem::ApplyGeneralVolume() {
    if (MixerDevice) MixerDevice->SetMasterVolume(GameSettings.GeneralVolume);
}

void CSoundSystem::ApplyCdVolume() {
    Settings.cdVolume = static_cast<std::uint32_t>(GameSettings.CDVolume);
    if (!MixerDevice) return;
    for (int i = 0; i < MixerDevice->GetCdLineCount(); ++i)
        MixerDevice->SetCdVolume(i, GameSettings.CDVolume);
}

// Mixer is kept and only MixerOpen falls, so new plays are refused while the paused channels wait
// for Activate. SoundClock goes on, as it looks at Mixer alone.
void CSoundSystem::Deactivate() {
    if (!MixerOpen || !Mixer) return;
    PauseAllChannels();
    MixerOpen = 0;
    Mixer->Activate(false);
}

void CSoundSystem::Activate() {
    if (MixerOpen || !Mixer) return;
    if (!Mixer->Activate(true)) FatalError(0, platform::AudioLastErrorText());
    MixerOpen = 1;
    ResumeAllChannels();
}

// Remembered even without reverb, though OpenMixer replaces it with the session's own value when
// reverb is available.
void CSoundSystem::SetReverbEnvironment(std::int32_t environment) {
    ReverbEnvironment = environment;
    if (ReverbAvailable && Mixer) Mixer->SetReverbEnvironment(environment);
}

std::shared_ptr<platform::AudioSession> CSoundSystem::GetDirectSound() {
    return MixerOpen ? Mixer : nullptr;
}

} // namespace Brask
