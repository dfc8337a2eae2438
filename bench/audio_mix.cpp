// Mixing cost of the audio core: one second of 44.1 kHz stereo with N
// channels that are placed in 3D, resampled and ramping, and the reverb bus.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio_wave.h"
#include "platform/audio/mix_frames.h"
#include "platform/audio/reverb.h"

using namespace platform;

namespace {

// Times MixFrames over looping calls on synthetic noise channels, and ReverbState::Process over a
// fixed sine, both in blocks of at most 1,024 frames. One MixState or ReverbState lives through
// all iterations of its case, so each second of audio carries on from the last. Channel targets
// are updated before each mix call, which then works with the moved sources.
constexpr std::uint32_t RATE = 44100;
constexpr std::uint32_t BLOCK = 1024;

// The generator starts at 1, so the samples are the same on each run. Its 15 bits, 0 to 32767,
// less 16384 give -16384 to 16383.
std::shared_ptr<AudioWave> Noise(std::uint32_t frames, std::uint32_t rate) {
    std::vector<std::int16_t> s(frames);
    std::uint32_t x = 1;
    for (auto& v : s) {
        x = x * 214013 + 2531011;
        v = static_cast<std::int16_t>((x >> 16) & 0x7FFF) - 16384;
    }
    return AudioWave::FromSamples(std::move(s), 1, rate);
}

void BM_MixChannels(benchmark::State& st) {
    const int channels = static_cast<int>(st.range(0));
    const auto wave = Noise(22050 * 2, 22050);
    MixState state;
    state.rate = RATE;
    state.options = AUDIO_OPTION_INTERPOLATE;
    for (int c = 0; c < channels; ++c) {
        MixChannel& ch = state.channels[c];
        ch.placement = MixPlacement::Source;
        ch.sourcePosition = {100.0f * c - 1000, 0, 500};
        ch.panRateMs = 33;
        // Rates from 23000 upwards in steps of 37 differ from the output's 44100, so no channel
        // can skip resampling.
        StartChannel(state, c, wave->Source(), 23000 + 37 * c, -1);
    }
    std::vector<float> out(BLOCK * state.outputs);
    int tick = 0;
    for (auto _ : st) {
        // A second takes 43 full blocks and one of 68 frames. These 44 steps are an even number,
        // so the alternating moves of 40 cancel and each iteration starts from the same positions.
        for (std::uint32_t done = 0; done < RATE; done += BLOCK) {
            // The game moves sources every 0.2 s; here every block, so the gains always ramp.
            for (int c = 0; c < channels; ++c) {
                state.channels[c].sourcePosition.x += (tick & 1) ? 40.0f : -40.0f;
                UpdateChannelTargets(state, c, false);
            }
            ++tick;
            MixFrames(state, out.data(), std::min(BLOCK, RATE - done));
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Time per channel and second of audio.
    st.counters["per_channel_second"] = benchmark::Counter(
        channels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixChannels)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_Reverb(benchmark::State& st) {
    ReverbState reverb(RATE);
    reverb.SetPreset(ReverbPresetFor(7));
    std::vector<float> send(BLOCK), out(BLOCK * 2);
    // The input is computed once, which keeps the sine out of the measured time.
    for (std::uint32_t i = 0; i < BLOCK; ++i)
        send[i] = std::sin(i * 0.05f) * 0.3f;
    for (auto _ : st) {
        for (std::uint32_t done = 0; done < RATE; done += BLOCK)
            reverb.Process(send.data(), out.data(), std::min(BLOCK, RATE - done), 2, 1);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Reverb)->Unit(benchmark::kMillisecond);

} // namespace
