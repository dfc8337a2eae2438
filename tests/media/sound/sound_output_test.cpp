/*
 * Exercises the sound system as a whole: choice of output device, speaker and quality settings,
 * focus changes, closing and reopening the mixer, and the volume lines of the system mixer. Tests
 * put values into GameSettings and the audio test configuration first, since Start reads them, and
 * then look at the static state of CSoundSystem and at the mixer it opened. Later changes to
 * GameSettings take effect only through an Apply call. Line gains belong to the platform and
 * outlive a mixer object, so the last test sets them back.
 */
#include <stdexcept>

#include "media/sound/mixer_device.h"
#include "media/sound/sound_system.h"
#include "sound_test_fixture.h"

namespace {

using namespace Brask;
using brask_test::SoundTest;
using CSS = CSoundSystem;

TEST_F(SoundTest, DirectSoundOpensOnTheLastDevice) {
    platform::SetAudioTestConfig({false, {"Card A", "Card B"}});
    GameSettings.SoundOutput = 1;
    Start();
    // Two cards give three entries: the cards stand at 1 and 2, behind one further entry.
    ASSERT_EQ(CSS::DeviceList.Count(), 3);
    EXPECT_EQ(CSS::DeviceList.Entry(2).description, "Card B");
    const platform::AudioDeviceId chosen = CSS::ChooseOutputDevice();
    EXPECT_EQ(chosen, platform::ListAudioDevices().back().id);
    // Makes sure that the last card differs from the empty id, which SoundOutput 2 gives below;
    // otherwise the two choices could not be told apart.
    EXPECT_NE(chosen, platform::AudioDeviceId{});
    GameSettings.SoundOutput = 2;
    EXPECT_EQ(CSS::ChooseOutputDevice(), platform::AudioDeviceId{});
}

TEST_F(SoundTest, SpeakerPlacementAndOptions) {
    GameSettings.SpeakerPlacement = 3;
    Start();
    EXPECT_EQ(CSS::Mixer->Outputs(), 4u);
    // 0xA comes from the sound quality, as the quality test shows, and 1 from the speaker
    // placement.
    EXPECT_EQ(CSS::Mixer->Options(), 0xAu | 1u);
    // A value the game never writes changes nothing by itself.
    GameSettings.SpeakerPlacement = 2;
    CSS::ApplySpeakerPlacement();
    EXPECT_EQ(CSS::Settings.speakerPlacement, 3u);
    EXPECT_EQ(CSS::Settings.speakerOption, 1u);
    EXPECT_EQ(CSS::Mixer->Outputs(), 4u);
    GameSettings.SpeakerPlacement = 4;
    GameSettings.SpeakerFlip = 1;
    CSS::ApplySettings();
    EXPECT_EQ(CSS::Mixer->Outputs(), 6u);
    // SpeakerFlip adds bit 4, giving 0xF. Placement 1 below takes bit 1 away again while the flip
    // stays, giving 0xE.
    EXPECT_EQ(CSS::Mixer->Options(), 0xAu | 1u | 4u);
    GameSettings.SpeakerPlacement = 1;
    CSS::ApplySettings();
    EXPECT_EQ(CSS::Mixer->Options(), 0xAu | 4u);
}

TEST_F(SoundTest, QualityGivesTheRateAndTheChannelFeatures) {
    struct Case {
        int quality, eax;
        std::uint32_t rate, features, option;
    };
    // EAX adds 4 to the channel features, and qualities 2 and 3 add 0x100: 0x100B becomes 0x110F
    // with both. Quality 1 also has option 8 where the others have 0xA.
    const Case cases[] = {
        {1, 0, 11025, 0x100B, 8},   {1, 1, 11025, 0x100F, 8},   {2, 0, 22050, 0x110B, 0xA},
        {3, 0, 44100, 0x110B, 0xA}, {3, 1, 44100, 0x110F, 0xA},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh system, because the rate is taken from the settings at Start.
        CSS::Reset();
        GameSettings.SoundQuality = c.quality;
        GameSettings.EAX = c.eax;
        Start();
        EXPECT_EQ(CSS::Mixer->Rate(), c.rate) << c.quality;
        EXPECT_EQ(CSS::Settings.channelFeatures, c.features) << c.quality << " " << c.eax;
        EXPECT_EQ(CSS::Settings.qualityOption, c.option);
        EXPECT_EQ(CSS::ReverbAvailable, c.eax);
    }
}

TEST_F(SoundTest, FocusLostTwiceDeactivatesOnce) {
    Sample("fx/Hum");
    Start();
    CSS::PlaySound2D(100, "fx/Hum", 0);
    CSS::Deactivate();
    EXPECT_EQ(CSS::MixerOpen, 0);
    EXPECT_FALSE(CSS::Mixer->IsActive());
    EXPECT_EQ(CSS::Channels[0].state, CHANNEL_PAUSED);
    // The channel is really paused here. If the second Deactivate paused again, it would overwrite
    // this false state, so a state left alone proves that the call returned early.
    CSS::Channels[0].state = CHANNEL_PLAYING; // marks whether a second pause runs
    CSS::Deactivate();
    EXPECT_EQ(CSS::Channels[0].state, CHANNEL_PLAYING);
    CSS::Activate();
    EXPECT_EQ(CSS::MixerOpen, 1);
    EXPECT_TRUE(CSS::Mixer->IsActive());
    EXPECT_EQ(CSS::Channels[0].state, CHANNEL_PLAYING);
    CSS::PauseAllChannels();
    CSS::Activate(); // already active: nothing resumes
    EXPECT_EQ(CSS::Channels[0].state, CHANNEL_PAUSED);
}

TEST_F(SoundTest, WithoutAnAudioDeviceTheGameIsSilent) {
    platform::SetAudioTestConfig({true, {}});
    Sample("fx/Hum");
    CSS::Start();
    EXPECT_FALSE(CSS::Mixer);
    EXPECT_EQ(MixerDeviceCount(), 0);
    // The MixerDevice object exists even without hardware and answers -1 for a volume, so callers
    // need no null check for it in this case.
    EXPECT_EQ(CSS::MixerDevice->GetMasterVolume(), -1);
    EXPECT_EQ(CSS::MixerDevice->GetDestinationCount(), 0);
    // Nothing is returned to check; the call only has to come back without a mixer.
    CSS::PlaySound2D(100, "fx/Hum", 1);
    EXPECT_EQ(CSS::PlayVoice("v/x", 1), 2.0f);
    // Focus changes with no session do nothing.
    CSS::Activate();
    CSS::Deactivate();
    EXPECT_EQ(CSS::MixerOpen, 0);
    EXPECT_EQ(CSS::GetDirectSound(), nullptr);
    CSS::Shutdown();
}

TEST_F(SoundTest, CloseMixerEndsThePlaysAndKeepsTheWaves) {
    Sample("menus/WaitADPCM", 2205, 22050, false, platform::WavEncoding::ImaAdpcm);
    Start();
    CSS::PlaySound2D(100, "menus/WaitADPCM", 0);
    const int slot = CSS::FindSample("menus/WaitADPCM");
    EXPECT_EQ(CSS::GetDirectSound(), CSS::Mixer);
    CSS::CloseMixer();
    EXPECT_EQ(CSS::GetDirectSound(), nullptr);
    EXPECT_EQ(CSS::Channels[0].inUse, 0);
    // The use count drops to 0 with the play, but the wave stays in its slot for the next mixer.
    EXPECT_EQ(CSS::TabSamples[slot].useCount, 0);
    EXPECT_NE(CSS::TabSamples[slot].wave, nullptr);
    // OpenMixer answers 1 when it opens a mixer and 0 when one is already open.
    EXPECT_EQ(CSS::OpenMixer(), 1);
    EXPECT_EQ(CSS::OpenMixer(), 0);
    CSS::OpenMixer();
    CSS::CloseMixer();
    CSS::OpenMixer();
    // Set again on the reopened mixer, so that audio moves on through Mix.
    CSS::Mixer->SetManualTime(true);
    const std::uint32_t loads = CSS::LoadCount;
    CSS::PlaySound2D(100, "menus/WaitADPCM", 0);
    // An unchanged load count shows that the second play used the kept wave instead of reading the
    // file again.
    EXPECT_EQ(CSS::LoadCount, loads);
    EXPECT_EQ(CSS::Channels[0].inUse, 1);
    Mix(1000);
    bool sound = false;
    for (float v : CSS::Mixer->Capture())
        sound = sound || v != 0.0f;
    EXPECT_TRUE(sound);
}

TEST_F(SoundTest, TheSoundClockGoesOnAcrossAReopening) {
    for (int i = 0; i < 21; ++i)
        Sample("fx/S" + std::to_string(i));
    Start();
    // Moves the clock on before the loads, so the slots carry times of about 100. A clock
    // restarted by the reopening would stand near 1 after Later(1), and the slots would seem newer
    // than now.
    Later(100);
    for (int i = 0; i < 20; ++i)
        CSS::LoadSample(("fx/S" + std::to_string(i)).c_str(), 0);
    for (SampleSlot& slot : CSS::TabSamples)
        slot.useCount = 0;
    CSS::CloseMixer();
    CSS::OpenMixer();
    Later(1);
    // Slots used before the reopening are older than now.
    EXPECT_EQ(CSS::LoadSample("fx/S20", 0), 0);
}

TEST_F(SoundTest, ReverbFollowsTheEaxSetting) {
    Start();
    CSS::SetReverbEnvironment(5);
    EXPECT_EQ(CSS::ReverbEnvironment, 5);
    // With EAX off the sound system remembers the environment but does not pass it to the mixer.
    EXPECT_EQ(CSS::Mixer->ReverbEnvironment(), 0);
    GameSettings.EAX = 1;
    CSS::ApplySettings();
    CSS::SetReverbEnvironment(7);
    EXPECT_EQ(CSS::Mixer->ReverbEnvironment(), 7);
}

TEST_F(SoundTest, ShutdownFreesEveryWave) {
    Sample("fx/Hum");
    Start();
    CSS::PlaySound2D(100, "fx/Hum", 0);
    CSS::Shutdown();
    EXPECT_FALSE(CSS::Mixer);
    EXPECT_FALSE(CSS::MixerDevice);
    // Unlike CloseMixer, Shutdown also empties the sample slots: wave, use count and name.
    for (const SampleSlot& slot : CSS::TabSamples) {
        EXPECT_EQ(slot.wave, nullptr);
        EXPECT_EQ(slot.useCount, 0);
        EXPECT_EQ(slot.name[0], 0);
    }
}

TEST_F(SoundTest, SettingsReachTheMixerLines) {
    GameSettings.GeneralVolume = 50;
    GameSettings.CDVolume = 30;
    Start();
    EXPECT_EQ(CSS::MixerDevice->GetCdLineCount(), 1);
    EXPECT_EQ(CSS::MixerDevice->GetMasterVolume(), 50);
    EXPECT_EQ(CSS::MixerDevice->GetWaveVolume(), 100);
    EXPECT_EQ(CSS::MixerDevice->GetCdVolume(0), 30);
    // There is one CD line, so index 1 is out of range and answers -1.
    EXPECT_EQ(CSS::MixerDevice->GetCdVolume(1), -1);
    EXPECT_NEAR(platform::AudioLineGain(platform::AudioLine::Cd), 0.3f, 0.001f);
}

// --- the system mixer ----------------------------------------------------------------------------

TEST_F(SoundTest, VolumeConversions) {
    // Half of 65535 is 32767.5, which rounds up to 32768. Percentages outside 0 to 100 are held at
    // the ends of the range, so -5 gives the lower bound 10, not 0.
    EXPECT_EQ(CMixerLine::PercentToRaw(50, 0, 65535), 32768u);
    EXPECT_EQ(CMixerLine::RawToPercent(32768, 0, 65535), 50);
    EXPECT_EQ(CMixerLine::PercentToRaw(150, 0, 65535), 65535u);
    EXPECT_EQ(CMixerLine::PercentToRaw(-5, 10, 65535), 10u);
    EXPECT_EQ(CMixerLine::RawToPercent(65535, 0, 65535), 100);
    EXPECT_EQ(CMixerLine::RawToPercent(40, 0, 99), 0); // below 100 steps
}

TEST_F(SoundTest, TheMixerSetsItsLinesAndRestoresThemAtDestruction) {
    platform::SetAudioLineGain(platform::AudioLine::Master, 1.0f);
    // A starting gain of 0.25 differs from the 100 percent set below, so the check after the block
    // can tell a restored line from an untouched one.
    platform::SetAudioLineGain(platform::AudioLine::Wave, 0.25f);
    ResetMixerDeviceCount();
    {
        // The inner block ends the mixer's life before the gains are checked; with true as second
        // argument its destructor puts them back.
        CMixerDevice mixer(0, true);
        EXPECT_EQ(mixer.GetDestinationCount(), 1);
        EXPECT_EQ(mixer.Open(0, true), 0); // already set up
        mixer.SetMasterVolume(50);
        EXPECT_EQ(EmulatedControlValue(0), 32768u);
        EXPECT_EQ(mixer.GetMasterVolume(), 50);
        EXPECT_NEAR(platform::AudioLineGain(platform::AudioLine::Master), 0.5f, 0.001f);
        mixer.SetWaveVolume(100);
        mixer.SetSynthVolume(10);
        EXPECT_EQ(mixer.GetSynthVolume(), 10);
    }
    EXPECT_FLOAT_EQ(platform::AudioLineGain(platform::AudioLine::Master), 1.0f);
    EXPECT_NEAR(platform::AudioLineGain(platform::AudioLine::Wave), 0.25f, 1e-4f);
    {
        // With false the destructor leaves the new volume in place, so the gain stays at 0.2.
        CMixerDevice mixer(0, false);
        mixer.SetMasterVolume(20);
    }
    EXPECT_NEAR(platform::AudioLineGain(platform::AudioLine::Master), 0.2f, 0.001f);
    // No mixer has index 3: construction still succeeds, and the volume getters answer -1.
    CMixerDevice absent(3, true);
    EXPECT_EQ(absent.GetMasterVolume(), -1);
    EXPECT_EQ(absent.GetCdVolume(0), -1);
    platform::SetAudioLineGain(platform::AudioLine::Master, 1.0f);
    platform::SetAudioLineGain(platform::AudioLine::Wave, 1.0f);
}

} // namespace
