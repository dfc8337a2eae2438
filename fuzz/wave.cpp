// Reads arbitrary bytes as a wave the way sample loading does: the header
// walk, then the decoder, then a short mix of the result.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio/audio_wave.h"
#include "platform/audio/mix_frames.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    WaveFormatInfo info;
    std::string error;
    if (!ReadWaveHeader(bytes, &info, &error)) return 0;
    const auto wave = AudioWave::FromBytes(bytes);
    if (!wave) return 0;
    MixState state;
    StartChannel(state, 0, wave->Source(), 0, 0);
    std::vector<float> out(512 * state.outputs);
    MixFrames(state, out.data(), 512);
    return 0;
}
