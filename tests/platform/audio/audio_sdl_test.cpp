// The sdl backend on SDL's own drivers: one that does not exist, and the
// silent "dummy" driver, which runs SDL's callback thread without hardware.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio_fixture.h"

namespace audio_test {

namespace {

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BRASK_PLATFORM", "sdl", 1);
        ResetBackendChoice();
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        setenv("BRASK_PLATFORM", "null", 1);
        ResetBackendChoice();
    }
};

TEST_F(SdlAudioTest, AnAudioSystemThatDoesNotStartReportsNoDevice) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(AudioSession::Open({}));
    EXPECT_EQ(AudioLastError(), AudioError::NoDevice);
    EXPECT_EQ(ListAudioDevices().size(), 1u); // the default entry only
}

std::atomic<int> g_ends{0};

TEST_F(SdlAudioTest, TheDummyDriverMixesInSdlsCallback) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioOpenParams params;
    params.rate = 44100;
    auto session = AudioSession::Open(params);
    ASSERT_TRUE(session) << AudioLastErrorText();
    EXPECT_FALSE(session->SetManualTime(true)); // real devices keep real time
    const auto wave = AudioWave::FromSamples(Sine(441, 44100, 441, 0.5), 1, 44100);
    g_ends = 0;
    ASSERT_TRUE(session->Play(
        0, wave, 0, [](int, const AudioWave*, std::uintptr_t) { ++g_ends; }, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_ends == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        session->PumpEndCallbacks();
    }
    EXPECT_EQ(g_ends.load(), 1);
    EXPECT_GT(session->Counters().framesMixed, 441u);
    ASSERT_TRUE(session->SetSpeakerPlacement(3));
    EXPECT_TRUE(session->Activate(false));
    EXPECT_TRUE(session->Activate(true));
    session->Close();
}

} // namespace

} // namespace audio_test
