// Shared helpers of the audio tests: a null-backend session in manual time
// and signal measurements.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/audio/audio_session.h"
#include "platform/system/backend.h"

namespace audio_test {

using namespace platform;

// Each channel of a frame gets the same value, and amplitude is a fraction of full scale, so it
// must stay within 1 to fit 16 bits. At 441 Hz and rate 22050 a period is exactly 50 frames.
inline std::vector<std::int16_t> Sine(double hz, std::uint32_t rate, std::uint32_t frames, double amplitude,
                                      std::uint32_t channels = 1) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(frames) * channels);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (std::uint32_t c = 0; c < channels; ++c)
            s[f * channels + c] = static_cast<std::int16_t>(
                std::lround(amplitude * 32767.0 * std::sin(2 * std::numbers::pi * hz * f / rate)));
    return s;
}

// RMS of one output over frames [from, to) of an interleaved capture.
inline double Rms(const std::vector<float>& capture, std::uint32_t outputs, std::uint32_t output,
                  std::size_t from, std::size_t to) {
    double sum = 0;
    // A window past the end shrinks to what was captured, and an empty one gives 0 instead of a
    // division by zero.
    to = std::min(to, capture.size() / outputs);
    if (to <= from) return 0;
    for (std::size_t f = from; f < to; ++f) {
        const double v = capture[f * outputs + output];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Frames with any nonzero output.
inline std::size_t SoundingFrames(const std::vector<float>& capture, std::uint32_t outputs) {
    std::size_t n = 0;
    for (std::size_t f = 0; f < capture.size() / outputs; ++f) {
        bool any = false;
        // The comparison is exact, so a zero sample inside a playing wave counts as silence. Tests
        // that need exact counts play a constant nonzero wave.
        for (std::uint32_t o = 0; o < outputs; ++o)
            any = any || capture[f * outputs + o] != 0.0f;
        n += any;
    }
    return n;
}

class AudioTest : public ::testing::Test {
  protected:
    // The variable is set before the backend choice is reset. Test config and line gains belong to
    // no session, so a value left by one test would reach the next.
    void SetUp() override {
        setenv("BRASK_PLATFORM", "null", 1);
        ResetBackendChoice();
        SetAudioTestConfig({});
        for (AudioLine line : {AudioLine::Master, AudioLine::Wave, AudioLine::Cd, AudioLine::Synth})
            SetAudioLineGain(line, 1.0f);
    }

    // Uses EXPECT because gtest's ASSERT macros need a void function; a failed open is recorded
    // and returned as null.
    std::shared_ptr<AudioSession> OpenManual(std::uint32_t rate = 22050) {
        AudioOpenParams params;
        params.rate = rate;
        auto session = AudioSession::Open(params);
        EXPECT_TRUE(session);
        if (session) {
            EXPECT_TRUE(session->SetManualTime(true));
        }
        return session;
    }
};

} // namespace audio_test
