// The sound system on the null audio device in manual time, over a temporary
// working folder, with the test clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/data/game_settings.h"
#include "game/session/game_session.h"
#include "media/sound/sound_system.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_wave.h"
#include "platform/system/clock.h"
#include "tests/game/data/data_fixture.h"

namespace brask_test {

// A tone of `frames` frames.
inline std::vector<std::int16_t> Tone(std::uint32_t frames, std::uint32_t channels = 1) {
    // Samples are interleaved. The integer division i / channels gives the frame number, so all
    // channels of a frame carry the same value; with 2 channels, samples 6 and 7 both belong to
    // frame 3.
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(static_cast<double>(i / channels) * 0.2));
    return samples;
}

inline std::string WavBytes(std::uint32_t frames, std::uint32_t rate,
                            platform::WavEncoding encoding = platform::WavEncoding::Pcm16,
                            std::uint32_t channels = 1) {
    // The bytes are handed back as a string because both the folder writer and the archive entries
    // take their content that way.
    const std::vector<std::uint8_t> bytes =
        platform::EncodeWav(Tone(frames, channels), channels, rate, encoding);
    return std::string(bytes.begin(), bytes.end());
}

class SoundTest : public DataTest {
  protected:
    // The sound system and the settings are global, so each test begins by clearing what an
    // earlier one may have changed, including the slow-motion level that alters every play's rate.
    void SetUp() override {
        DataTest::SetUp();
        platform::UseTestClock(1000, 100000);
        platform::SetAudioTestConfig({});
        Brask::ResetMixerDeviceCount();
        Brask::CSoundSystem::Reset();
        Brask::GameSettings = Brask::SettingsRecord{};
        Brask::TimeScaleLevel = 0;
    }
    // The sound system goes first, while the test clock and the folder it used are still in place.
    void TearDown() override {
        Brask::CSoundSystem::Reset();
        platform::SetAudioTestConfig({});
        Brask::ResetMixerDeviceCount();
        platform::UseMonotonicClock();
        DataTest::TearDown();
    }
    // Starts the sound system in manual time.
    void Start() {
        // ASSERT_TRUE leaves only this helper, not the calling test. In manual time no sound
        // advances by itself, which makes the frame counts in the tests exact.
        Brask::CSoundSystem::Start();
        ASSERT_TRUE(Brask::CSoundSystem::Mixer);
        Brask::CSoundSystem::Mixer->SetManualTime(true);
    }
    // A sample on disk, "datas/sound/<name>.wav" (voices: "datas/voices").
    void Sample(const std::string& name, std::uint32_t frames = 2205, std::uint32_t rate = 22050,
                bool voice = false, platform::WavEncoding encoding = platform::WavEncoding::Pcm16) {
        // The name may hold a subfolder: "fx/Shot" becomes datas/sound/fx/Shot.wav.
        folder.Write((voice ? "datas/voices/" : "datas/sound/") + name + ".wav",
                     WavBytes(frames, rate, encoding));
    }
    // Moves the clock that dates the slots, but no audio.
    static void Later(double seconds = 1.0) { platform::AdvanceTestClockSeconds(seconds); }
    // Mixes and delivers the natural ends.
    static void Mix(std::uint32_t frames) {
        // Update must follow the mixing, as it hands out the ends reached in these frames; that is
        // when channels and slots become free.
        Brask::CSoundSystem::Mixer->AdvanceAudio(frames);
        Brask::CSoundSystem::Update();
    }
    static int InUse() {
        int n = 0;
        for (const Brask::SoundChannel& c : Brask::CSoundSystem::Channels)
            n += c.inUse != 0;
        return n;
    }
};

} // namespace brask_test
