/*
 * Checks the mixing, timing and end callbacks of an audio session by playing known waves and
 * measuring the captured output. Tests in manual time set up a channel, call Play, step the mix
 * with AdvanceAudio and read Capture, whose interleaved floats hold one value per output and grow
 * until ClearCapture. A natural end is reported through PumpEndCallbacks, while Stop and Close
 * report the plays they cut off themselves, so tests that count calls depend on that order. Line
 * gains and the test config live outside the session, and the fixture resets them before each
 * test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "audio_fixture.h"

namespace audio_test {

namespace {

// Sessions and most waves here share this rate, so one source frame makes one output frame unless
// a test sets a frequency.
constexpr std::uint32_t RATE = 22050;

// One mix case: the settings of channel 0 and the gain that each output must show.
struct Golden {
    const char* name;
    std::uint32_t placement; // speaker placement
    std::uint32_t options;
    std::uint32_t volume;
    // Chooses the placement call: true uses azimuth and range, false uses source, and the other
    // fields are then ignored.
    bool polar;
    float azimuth, range;
    AudioVec3 source;
    DistanceMapping mapping;
    AudioCone cone;
    // Its size must equal the output count of the placement, and its order is the interleaving
    // order of the capture.
    std::vector<double> gains; // expected gain per output of a full-scale centred source
};

// A sine of amplitude 0.5 has an RMS of 0.5 / sqrt 2.
constexpr double SINE_RMS = 0.5 / std::numbers::sqrt2;
// Equal-power centre: each of two outputs gets sqrt(0.5), so the squares add up to 1.
const double C = std::sqrt(0.5);
// The pan angle is (1 + sin azimuth) * pi / 4. For 53.13 degrees the sine is 0.8, which gives 81
// degrees and gains of about 0.156 left and 0.988 right. At -90 degrees the angle is 0, hence 1
// and 0.
const double L53 = std::cos(1.8 * std::numbers::pi / 4), R53 = std::sin(1.8 * std::numbers::pi / 4);
// 170 degrees lies 35/90 of the way from the rear right speaker (135) to the rear left (225); flipped.
const double C170 = std::cos(35.0 / 90 * std::numbers::pi / 2),
             S170 = std::sin(35.0 / 90 * std::numbers::pi / 2);

TEST_F(AudioTest, GoldenMixesGiveTheExpectedRmsPerOutput) {
    // Full gain up to distance 100 and silence from 1100, with a squared fall between. At 600 half
    // of the span is left, so the gain is 0.5 * 0.5 = 0.25. A factor of 2 makes distance 300 count
    // as 600.
    const DistanceMapping near{100, 1100, 1};
    // Cone angles are full angles, so these mean 45 and 90 degrees off the axis. The source at z =
    // 50 sees the listener at the origin along -z, 180 degrees off this axis, and gets the outside
    // gain of 0.25.
    const AudioCone away{{0, 0, 1}, 90, 180, 0.25f}; // points away from a listener behind the source
    // The dot product of this axis with the direction to the listener, (0, 0, -1), is 0.5, which
    // is 60 degrees. The inner angle is wider than the outer one here, and the inner test must
    // win.
    const AudioCone tilted{{0.8660254f, 0, -0.5f}, 180, 40, 0.5f};
    const std::vector<Golden> cases = {
        {"centre", 0, AUDIO_OPTION_INTERPOLATE, 32767, true, 0, 0, {}, {}, {}, {C, C}},
        {"half volume", 0, AUDIO_OPTION_INTERPOLATE, 16384, true, 0, 0, {}, {}, {}, {C / 2, C / 2}},
        {"53.13 right", 0, AUDIO_OPTION_INTERPOLATE, 32767, true, 53.130102f, 0, {}, {}, {}, {L53, R53}},
        {"flipped", 0, AUDIO_OPTION_FLIP, 32767, true, 53.130102f, 0, {}, {}, {}, {R53, L53}},
        {"hard left", 0, 0, 32767, true, -90, 0, {}, {}, {}, {1, 0}},
        {"headphones", 1, 0, 32767, true, 90, 0, {}, {}, {}, {0, 1}},
        {"min distance", 0, 0, 32767, false, 0, 0, {0, 0, 100}, near, {}, {C, C}},
        {"mid distance", 0, 0, 32767, false, 0, 0, {0, 0, 600}, near, {}, {C / 4, C / 4}},
        {"max distance", 0, 0, 32767, false, 0, 0, {0, 0, 1100}, near, {}, {0, 0}},
        {"scaled distance", 0, 0, 32767, false, 0, 0, {0, 0, 300}, {100, 1100, 2}, {}, {C / 4, C / 4}},
        {"3D right", 0, 0, 32767, false, 0, 0, {50, 0, 0}, near, {}, {0, 1}},
        {"cone outside", 0, 0, 32767, false, 0, 0, {0, 0, 50}, near, away, {0.25 * C, 0.25 * C}},
        {"cone inside", 0, 0, 32767, false, 0, 0, {0, 0, 50}, near, {{0, 0, -1}, 90, 180, 0.25f}, {C, C}},
        // 60 degrees off the axis: inside the inner half-angle of 90, past the outer one of 20.
        {"cone inner above outer", 0, 0, 32767, false, 0, 0, {0, 0, 50}, near, tilted, {C, C}},
        {"cone beyond both",
         0,
         0,
         32767,
         false,
         0,
         0,
         {0, 0, 50},
         near,
         {{0, 0, 1}, 180, 40, 0.5f},
         {0.5 * C, 0.5 * C}},
        {"quad front right", 3, 0, 32767, true, 45, 0, {}, {}, {}, {0, 1, 0, 0}},
        {"quad right", 3, 0, 32767, true, 90, 0, {}, {}, {}, {0, C, 0, C}},
        {"quad behind", 3, AUDIO_OPTION_FLIP, 32767, true, 170, 0, {}, {}, {}, {0, 0, C170, S170}},
        {"surround ahead", 4, 0, 32767, true, 0, 0, {}, {}, {}, {C, C, 0, 0, 0, 0}},
        {"surround rear left", 4, 0, 32767, true, -110, 0, {}, {}, {}, {0, 0, 0, 0, 1, 0}},
    };
    // One second of tone, looped by the play below, so the measured half second never runs dry.
    // Its 11025 frames are 220.5 periods, and a sine has its full RMS over half periods too, so
    // the window adds no error.
    const auto wave = AudioWave::FromSamples(Sine(441, RATE, RATE, 0.5), 1, RATE);
    for (const Golden& g : cases) {
        SCOPED_TRACE(g.name);
        // A fresh session for each case keeps one case's channel settings and capture out of the
        // next.
        auto session = OpenManual(RATE);
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->SetSpeakerPlacement(g.placement));
        // Must stop the case on a mismatch, because the capture is indexed with the output count
        // and the gains with their own size.
        ASSERT_EQ(session->Outputs(), g.gains.size());
        // Settings go in before Play, so the RMS window can start at frame 0 without a change of
        // gain inside it.
        session->SetOptions(g.options);
        session->SetVolume(0, g.volume);
        session->SetDistanceMapping(0, g.mapping);
        session->SetCone(0, g.cone);
        if (g.polar)
            session->SetPolar(0, g.azimuth, g.range, 0);
        else
            session->SetSource(0, g.source);
        ASSERT_TRUE(session->Play(0, wave, -1, nullptr, 0));
        session->AdvanceAudio(RATE / 2);
        for (std::uint32_t o = 0; o < g.gains.size(); ++o)
            EXPECT_NEAR(Rms(session->Capture(), session->Outputs(), o, 0, RATE / 2), SINE_RMS * g.gains[o],
                        2e-3)
                << "output " << o;
    }
}

// Calls the two gain functions directly, without a session, to pin the ends and the middle of each
// curve.
TEST_F(AudioTest, DistanceAndConeCurves) {
    // Distance 1500.5 is the middle of the span from 1 to 3000, so half is left and its square is
    // 0.25.
    const DistanceMapping m{1, 3000, 1};
    EXPECT_FLOAT_EQ(DistanceGain(m, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(DistanceGain(m, 1, 1), 1.0f);
    EXPECT_NEAR(DistanceGain(m, 1500.5f, 1), 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(DistanceGain(m, 3000, 1), 0.0f);
    EXPECT_FLOAT_EQ(DistanceGain(m, 1000, 3), 0.0f); // rolloff multiplies the distance
    // Half way between the inner and outer half-angles.
    const AudioCone cone{{0, 0, 1}, 90, 180, 0.0f};
    // The half-angles are 45 and 90 degrees, and 67.5 lies midway. The gain falls linearly from 1
    // to 0 there, hence 0.5.
    const float a = 67.5f * std::numbers::pi_v<float> / 180;
    EXPECT_NEAR(ConeGain(cone, {0, 0, 0}, {std::sin(a), 0, std::cos(a)}), 0.5f, 1e-4);
    // The listener is far outside this cone with its outside gain of 0, yet the zero vector
    // switches the cone off and the gain stays 1.
    EXPECT_FLOAT_EQ(ConeGain({{0, 0, 0}, 10, 20, 0.0f}, {0, 0, 0}, {0, 0, -5}), 1.0f); // no orientation
}

// Counts zero crossings from negative to positive.
std::size_t RisingCrossings(const std::vector<float>& capture, std::uint32_t outputs, std::size_t from,
                            std::size_t to) {
    std::size_t n = 0;
    // Starts one frame late because each step looks at its predecessor. Zero counts as positive,
    // so a wave that touches zero on its way up is counted once. Only output 0 is read, and the
    // caller must keep the range inside the capture.
    for (std::size_t f = from + 1; f < to; ++f)
        n += capture[(f - 1) * outputs] < 0 && capture[f * outputs] >= 0;
    return n;
}

// Measures pitch by counting periods in half a second: 441 Hz at double speed gives 441 crossings,
// at normal speed 220.5 and at half speed 110.25. The tolerance of 2 covers the cut periods at the
// edges.
TEST_F(AudioTest, FrequencyForOnePlayDoesNotStickAndNowRetunes) {
    auto session = OpenManual(RATE);
    // Two seconds long, so that half a second at double speed uses only half of it and no window
    // runs into the end.
    const auto wave = AudioWave::FromSamples(Sine(441, RATE, RATE * 2, 0.5), 1, RATE);
    session->SetFrequency(0, RATE * 2, FrequencyWhen::NextPlay);
    session->Play(0, wave, 0, nullptr, 0);
    EXPECT_EQ(session->Frequency(0), RATE * 2);
    session->AdvanceAudio(RATE / 2);
    EXPECT_NEAR(double(RisingCrossings(session->Capture(), 2, 0, RATE / 2)), 441.0, 2.0);

    // Without this the next count would start in the frames of the play before.
    session->ClearCapture();
    session->Play(0, wave, 0, nullptr, 0);
    // The override was used up by the first play, so this one falls back to the rate of the wave.
    EXPECT_EQ(session->Frequency(0), RATE);
    session->AdvanceAudio(RATE / 2);
    EXPECT_NEAR(double(RisingCrossings(session->Capture(), 2, 0, RATE / 2)), 220.5, 2.0);

    session->ClearCapture();
    // Changes the channel while it is playing; no new Play follows, so the retune must act on the
    // running voice.
    session->SetFrequency(0, RATE / 2, FrequencyWhen::Now);
    session->AdvanceAudio(RATE / 2);
    EXPECT_NEAR(double(RisingCrossings(session->Capture(), 2, 0, RATE / 2)), 110.25, 2.0);
    EXPECT_EQ(session->Frequency(0), RATE / 2);
}

TEST_F(AudioTest, NearestAndInterpolatedResampling) {
    // A ramp played at half speed: nearest repeats samples, linear fills between.
    std::vector<std::int16_t> ramp = {0, 1000, 2000, 3000};
    const auto wave = AudioWave::FromSamples(ramp, 1, RATE);
    for (bool interp : {false, true}) {
        auto session = OpenManual(RATE);
        session->SetOptions(interp ? std::uint32_t{AUDIO_OPTION_INTERPOLATE} : 0u);
        session->SetPolar(0, -90, 0, 0); // all to the left, gain 1
        // The source position moves by 0.5 per output frame: 0, 0.5, 1, 1.5. Nearest takes the
        // sample at or below it, while interpolation mixes the two neighbours.
        session->SetFrequency(0, RATE / 2, FrequencyWhen::NextPlay);
        session->Play(0, wave, 0, nullptr, 0);
        session->AdvanceAudio(4);
        const auto& c = session->Capture();
        // With two outputs, index 2 is the left value of frame 1 (position 0.5) and index 6 that
        // of frame 3 (position 1.5).
        EXPECT_FLOAT_EQ(c[2] * 32768, interp ? 500.0f : 0.0f);
        EXPECT_FLOAT_EQ(c[6] * 32768, interp ? 1500.0f : 1000.0f);
    }
}

// The loop value counts repeats after the first pass, so 0 plays 100 frames and 3 plays 400. A
// negative value never ends and fills all 2000.
TEST_F(AudioTest, LoopValuesPlayTheRightNumberOfTimes) {
    // A constant nonzero wave makes each mixed frame count as sounding, with no zero crossings to
    // lose.
    std::vector<std::int16_t> ones(100, 8000);
    const auto wave = AudioWave::FromSamples(ones, 1, RATE);
    for (int loops : {0, 1, 3, -1}) {
        SCOPED_TRACE(loops);
        int ends = 0; // outlives the session, whose close calls back
        auto session = OpenManual(RATE);
        // The counter travels as the user value because a lambda that captures cannot become a
        // plain function pointer.
        session->Play(
            0, wave, loops, [](int, const AudioWave*, std::uintptr_t u) { ++*reinterpret_cast<int*>(u); },
            reinterpret_cast<std::uintptr_t>(&ends));
        session->AdvanceAudio(2000);
        session->PumpEndCallbacks();
        if (loops < 0) {
            EXPECT_EQ(SoundingFrames(session->Capture(), 2), 2000u);
            EXPECT_FALSE(session->IsDone(0));
            EXPECT_EQ(ends, 0);
        } else {
            EXPECT_EQ(SoundingFrames(session->Capture(), 2), 100u * (loops + 1));
            EXPECT_TRUE(session->IsDone(0));
            EXPECT_EQ(ends, 1);
        }
    }
}

// Log of end callbacks in the order of arrival, as pairs of channel and user value.
struct Calls {
    std::vector<std::pair<int, std::uintptr_t>> list;
};
// Must point at a live log before a play with Record can end, since Record doesn't check it.
Calls* g_calls = nullptr;
void Record(int channel, const AudioWave*, std::uintptr_t user) {
    g_calls->list.emplace_back(channel, user);
}

// Goes through the ways a play can end and checks that each gives exactly one callback, and
// whether it comes inside the call or waits for the pump.
TEST_F(AudioTest, EndCallbacksOnePerPlay) {
    Calls calls;
    g_calls = &calls;
    auto session = OpenManual(RATE);
    const auto wave = AudioWave::FromSamples(std::vector<std::int16_t>(50, 100), 1, RATE);

    // A stop calls back inside the stop, once.
    session->Play(3, wave, -1, Record, 33);
    session->Stop(3);
    // ASSERT, because the next line reads the first entry.
    ASSERT_EQ(calls.list.size(), 1u);
    EXPECT_EQ(calls.list[0], std::make_pair(3, std::uintptr_t{33}));
    session->Stop(3);
    session->PumpEndCallbacks();
    EXPECT_EQ(calls.list.size(), 1u);

    // A natural end waits for the pump; a stop after it gives no second call.
    calls.list.clear();
    session->Play(4, wave, 0, Record, 44);
    // The wave has 50 frames, so 100 frames take it past its end. The channel is done at once, but
    // the callback stays pending.
    session->AdvanceAudio(100);
    EXPECT_TRUE(calls.list.empty());
    EXPECT_TRUE(session->IsDone(4));
    session->Stop(4);
    session->PumpEndCallbacks();
    // Stop and pump have both run by now, so a repeated report from either of them would show as
    // 2.
    EXPECT_EQ(calls.list.size(), 1u);

    // A paused channel that is stopped calls back; pause keeps the position.
    calls.list.clear();
    session->Play(5, wave, -1, Record, 55);
    session->Pause(5);
    session->ClearCapture();
    session->AdvanceAudio(10);
    EXPECT_EQ(SoundingFrames(session->Capture(), 2), 0u);
    // Paused is not done: the play still owes its callback, which the stop below delivers.
    EXPECT_FALSE(session->IsDone(5));
    session->Stop(5);
    EXPECT_EQ(calls.list.size(), 1u);

    // An empty wave ends at once, through the pump like any natural end.
    calls.list.clear();
    session->Play(6, AudioWave::FromSamples({}, 1, RATE), 0, Record, 66);
    EXPECT_TRUE(session->IsDone(6));
    EXPECT_TRUE(calls.list.empty());
    session->PumpEndCallbacks();
    EXPECT_EQ(calls.list.size(), 1u);

    // Close calls back every running play.
    calls.list.clear();
    for (int ch : {0, 7, 31})
        session->Play(ch, wave, -1, Record, ch);
    // One of the three is paused to show that Close reports it as well. The check of entry 1 also
    // fixes the order, by rising channel number.
    session->Pause(7);
    session->Close();
    ASSERT_EQ(calls.list.size(), 3u);
    EXPECT_EQ(calls.list[1], std::make_pair(7, std::uintptr_t{7}));
    // Comes after Close, when no play is left that could still call Record.
    g_calls = nullptr;
}

// Atomic, so that the count holds whichever thread runs the callback.
std::atomic<int> g_raceCalls{0};

// The wave lasts 200 / 44100 s, about 4.5 ms, while the main thread stops it at varying moments.
// Whether the stop or the natural end wins, a play must report once.
TEST_F(AudioTest, StopRacingANaturalEndCallsBackOnce) {
    AudioOpenParams params;
    params.rate = 44100;
    auto session = AudioSession::Open(params); // real time: the device thread mixes
    ASSERT_TRUE(session);
    const auto wave = AudioWave::FromSamples(std::vector<std::int16_t>(200, 100), 1, 44100);
    constexpr int ROUNDS = 3000;
    for (int round = 0; round < ROUNDS; ++round) {
        g_raceCalls = 0;
        session->Play(
            round % 32, wave, 0, [](int, const AudioWave*, std::uintptr_t) { ++g_raceCalls; }, 0);
        // Every third round waits between 0 and about 3 ms to move the stop along the wave; the
        // others stop almost at once.
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(round % 7000));
        // Odd rounds pump before the stop too, so an end that is already delivered must not be
        // reported again by it.
        if (round % 2) session->PumpEndCallbacks();
        session->Stop(round % 32);
        // Needed before the count: if the natural end won, its callback may still be waiting for a
        // pump.
        session->PumpEndCallbacks();
        ASSERT_EQ(g_raceCalls.load(), 1) << "round " << round;
    }
}

// An inactive session still adds frames to the capture, but they are silent and its channels don't
// move. After 10 played and 10 silent frames, frame 20 holds source frame 10, which is 10 * 100 =
// 1000.
TEST_F(AudioTest, DeactivatedSessionKeepsPositions) {
    auto session = OpenManual(RATE);
    std::vector<std::int16_t> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[i] = static_cast<std::int16_t>(i * 100);
    // Hard left gives gain 1, so captured values can be compared with the ramp directly.
    session->SetPolar(0, -90, 0, 0);
    session->Play(0, AudioWave::FromSamples(ramp, 1, RATE), 0, nullptr, 0);
    session->AdvanceAudio(10);
    ASSERT_TRUE(session->Activate(false));
    session->AdvanceAudio(10);
    ASSERT_TRUE(session->Activate(true));
    session->AdvanceAudio(1);
    const auto& c = session->Capture();
    EXPECT_EQ(c[15 * 2], 0.0f);                  // silent while inactive
    EXPECT_FLOAT_EQ(c[20 * 2] * 32768, 1000.0f); // resumes at source frame 10
}

TEST_F(AudioTest, LineGainsScaleWhatTheyOwn) {
    auto session = OpenManual(RATE);
    const auto wave = AudioWave::FromSamples(Sine(441, RATE, RATE, 0.5), 1, RATE);
    // The wave passes through its own line and the master: 0.5 * 0.5 = 0.25, times C for the
    // centred pan. The other two lines are at 0 and would silence the output if they touched it.
    SetAudioLineGain(AudioLine::Master, 0.5f);
    SetAudioLineGain(AudioLine::Wave, 0.5f);
    SetAudioLineGain(AudioLine::Cd, 0.0f);
    SetAudioLineGain(AudioLine::Synth, 0.0f);
    session->Play(0, wave, -1, nullptr, 0);
    session->AdvanceAudio(RATE / 4);
    EXPECT_NEAR(Rms(session->Capture(), 2, 0, 0, RATE / 4), SINE_RMS * C * 0.25, 2e-3);
}

// Device listing and the error code behind each refused open.
TEST_F(AudioTest, OpenDevicesAndFailures) {
    AudioTestConfig config;
    config.outputs = {"Card A", "Card B"};
    SetAudioTestConfig(config);
    const auto list = ListAudioDevices();
    // Two configured cards plus the default entry, which comes first and carries a
    // default-constructed id.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, AudioDeviceId{});
    EXPECT_EQ(list[2].description, "Card B");
    EXPECT_NE(list[1].id, list[2].id);
    EXPECT_NE(list[2].id, AudioDeviceId{});

    AudioOpenParams params;
    params.device = list[2].id;
    EXPECT_TRUE(AudioSession::Open(params));
    // One flipped bit makes an id that matches no listed device. The open must fail instead of
    // falling back to the default.
    params.device[15] ^= 1;
    EXPECT_FALSE(AudioSession::Open(params));
    EXPECT_EQ(AudioLastError(), AudioError::NoDevice);

    config.noDevice = true;
    SetAudioTestConfig(config);
    EXPECT_FALSE(AudioSession::Open({}));
    EXPECT_EQ(AudioLastError(), AudioError::NoDevice);
    EXPECT_FALSE(AudioLastErrorText().empty());

    AudioOpenParams bad;
    bad.rate = 0;
    // Restores a working device first, so that the refusal below can only come from the rate of 0.
    SetAudioTestConfig({});
    EXPECT_FALSE(AudioSession::Open(bad));
    EXPECT_EQ(AudioLastError(), AudioError::BadParameter);
    EXPECT_GE(GetAudioLayerInfo().version, 4u);
}

// Other owners may still hold a session after it is closed: the object stays valid and its calls
// fail with an error. Waves belong to no session and play again in a new one.
TEST_F(AudioTest, LentSessionOutlivesCloseAndWavesPlayAgain) {
    auto session = OpenManual(RATE);
    const auto wave = AudioWave::FromSamples(Sine(441, RATE, 1000, 0.5), 1, RATE);
    std::shared_ptr<AudioSession> lent = session;
    session->Close();
    session.reset();
    EXPECT_FALSE(lent->IsOpen());
    EXPECT_FALSE(lent->Play(0, wave, 0, nullptr, 0));
    EXPECT_EQ(AudioLastError(), AudioError::NotOpen);
    EXPECT_FALSE(lent->Activate(true));

    auto again = OpenManual(RATE);
    EXPECT_TRUE(again->Play(0, wave, 0, nullptr, 0));
    again->AdvanceAudio(100);
    // Not 100, because the sine is exactly zero every 25 frames, which leaves 96 sounding.
    EXPECT_GT(SoundingFrames(again->Capture(), 2), 90u);
    // Channels run from 0 to 31, so 32 is the first one out of range.
    EXPECT_FALSE(again->Play(32, wave, 0, nullptr, 0));
    EXPECT_EQ(AudioLastError(), AudioError::BadParameter);
}

// A pan rate in milliseconds spreads a change of gain over 22050 * 10 / 1000 frames, cut to 220.
TEST_F(AudioTest, PanRateRampsGainChanges) {
    auto session = OpenManual(22050);
    session->SetPanRate(0, 10); // 220.5 -> 220 frames
    session->SetPolar(0, -90, 0, 0);
    session->Play(0, AudioWave::FromSamples(std::vector<std::int16_t>(2000, 16384), 1, 22050), -1, nullptr,
                  0);
    // The first placement came before Play and sets the starting gain. This one meets a playing
    // channel, so it ramps.
    session->SetPolar(0, 90, 0, 0);
    session->AdvanceAudio(440);
    const auto& c = session->Capture();
    EXPECT_NEAR(c[0], 0.5f, 0.01f);        // starts left
    // The sample is 0.5 of full scale and both gains are 0.5 at frame 110, giving 0.25 on each
    // side. The ramp is linear in gain and doesn't follow the pan curve, which would give about
    // 0.35.
    EXPECT_NEAR(c[110 * 2], 0.25f, 0.01f); // half way
    EXPECT_NEAR(c[110 * 2 + 1], 0.25f, 0.01f);
    EXPECT_NEAR(c[300 * 2], 0.0f, 1e-6); // arrived right
    EXPECT_NEAR(c[300 * 2 + 1], 0.5f, 1e-4);
    const AudioCounters counters = session->Counters();
    EXPECT_EQ(counters.activeChannels, 1u);
    EXPECT_EQ(counters.framesMixed, 440u);
}

} // namespace

} // namespace audio_test
