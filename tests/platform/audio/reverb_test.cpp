#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace audio_test {

namespace {

// Energy of both outputs over frames [from, to).
double Energy(const std::vector<float>& c, std::size_t from, std::size_t to) {
    double e = 0;
    for (std::size_t i = from * 2; i < std::min(to * 2, c.size()); ++i)
        e += double(c[i]) * c[i];
    return e;
}

// A sine and a click on two channels for one second; environment below -100: none set.
std::vector<float> Render(std::uint32_t features, float reverbMix, int environment) {
    auto session = AudioSession::Open({});
    session->SetManualTime(true);
    session->EnableAllChannels(features);
    if (environment >= -100) session->SetReverbEnvironment(environment);
    session->SetReverbMix(0, reverbMix);
    std::vector<std::int16_t> click(200, 0);
    click[0] = 30000;
    session->Play(0, AudioWave::FromSamples(Sine(441, 22050, 2000, 0.5), 1, 22050), 0, nullptr, 0);
    session->Play(1, AudioWave::FromSamples(click, 1, 22050), 0, nullptr, 0);
    session->SetReverbMix(1, reverbMix);
    session->AdvanceAudio(22050);
    return session->Capture();
}

TEST_F(AudioTest, ReverbOffEqualsTheDryMixExactly) {
    const std::vector<float> dry = Render(0x100B, -1, -1000);
    EXPECT_EQ(Render(0x100B, -1, 7), dry);    // an environment alone changes nothing
    EXPECT_EQ(Render(0x100F, 0.0f, 7), dry);  // fed, but every channel dry
    EXPECT_NE(Render(0x100F, -1.0f, 7), dry); // fed at the default level
}

TEST_F(AudioTest, ReverbClickLeavesATailPerPreset) {
    const std::vector<float> dry = Render(0x100B, -1, -1000);
    EXPECT_EQ(Energy(dry, 2100, 22050), 0.0);
    std::vector<double> lateEnergies;
    for (int environment : {0, 1, 2, 7, 10, 24}) {
        SCOPED_TRACE(environment);
        const std::vector<float> wet = Render(0x100F, -1, environment);
        const double tail = Energy(wet, 2100, 22050);
        EXPECT_GT(tail, 1e-4);
        lateEnergies.push_back(Energy(wet, 11025, 22050));
    }
    // A padded cell dies out long before a hangar.
    EXPECT_LT(lateEnergies[1] * 100, lateEnergies[4]);
    EXPECT_LT(lateEnergies[1], 1e-9);
    // Unknown numbers use the first preset.
    EXPECT_EQ(Render(0x100F, -1, 99), Render(0x100F, -1, 0));
    EXPECT_EQ(Render(0x100F, -1, -5), Render(0x100F, -1, 0));
}

} // namespace

} // namespace audio_test
