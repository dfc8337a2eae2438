// Loading samples of 1 to 3 seconds from the sound archive into the sample
// cache, in each WAV format.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/gtz_archive.h"
#include "game/data/archive_set.h"
#include "media/sound/sound_system.h"
#include "platform/audio/audio_wave.h"

namespace {

using platform::WavEncoding;

// Fills an interleaved buffer with the same sine in each channel. The integer division turns a
// sample index into a frame index: with two channels, samples 6 and 7 both belong to frame 3 and
// get 9000 * sin(0.15), cut to 1344.
std::vector<std::int16_t> Tone(std::uint32_t frames, std::uint32_t channels) {
    std::vector<std::int16_t> s(frames * channels);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(9000.0 * std::sin(static_cast<double>(i / channels) * 0.05));
    return s;
}

// One archive holding "datas/sound/bench/<n>.wav" for every case.
Zarngen::CGtzArchive& BenchArchive() {
    // Built on the first call and kept for the rest of the process, so encoding the files stays
    // outside the timed loop and the pointer put in ArchiveSet does not dangle.
    static Zarngen::CGtzArchive* archive = [] {
        auto* a = new Zarngen::CGtzArchive;
        a->MakeDirectory("datas/sound/bench");
        const WavEncoding encodings[] = {WavEncoding::Pcm8, WavEncoding::Pcm16, WavEncoding::ImaAdpcm,
                                         WavEncoding::MsAdpcm};
        for (int e = 0; e < 4; ++e)
            for (std::uint32_t seconds = 1; seconds <= 3; ++seconds) {
                const std::vector<std::int16_t> samples = Tone(22050 * seconds, 2);
                std::vector<std::uint8_t> bytes = platform::EncodeWav(samples, 2, 22050, encodings[e]);
                // The index into encodings and the length make the name, so 2_3.wav is three
                // seconds of IMA ADPCM. BM_LoadSample builds the same name from its two ranges,
                // and its labels follow the same order of encodings.
                a->CurrentDirectory()->AddFile(Zarngen::CGtzFile::FromBytes(
                    std::move(bytes), std::to_string(e) + "_" + std::to_string(seconds) + ".wav", 0));
            }
        return a;
    }();
    return *archive;
}

void BM_LoadSample(benchmark::State& state) {
    Brask::ArchiveSet[Brask::ARCHIVE_SOUND] = &BenchArchive();
    const std::string name = "bench/" + std::to_string(state.range(0)) + "_" + std::to_string(state.range(1));
    for (auto _ : state) {
        // Emptying the sample table on each pass makes LoadSample do a full load instead of
        // finding the previous one; the clearing is part of the measured time.
        Brask::CSoundSystem::TabSamples = {};
        benchmark::DoNotOptimize(Brask::CSoundSystem::LoadSample(name.c_str(), 0));
    }
    state.SetLabel(std::string(state.range(0) == 0   ? "PCM 8"
                               : state.range(0) == 1 ? "PCM 16"
                               : state.range(0) == 2 ? "IMA ADPCM"
                                                     : "MS ADPCM") +
                   ", " + std::to_string(state.range(1)) + " s stereo 22050 Hz");
    Brask::CSoundSystem::TabSamples = {};
    // The archive set is global, so the slot is emptied again for whatever runs next.
    Brask::ArchiveSet[Brask::ARCHIVE_SOUND] = nullptr;
    Brask::SelectArchive(nullptr);
}
BENCHMARK(BM_LoadSample)->ArgsProduct({{0, 1, 2, 3}, {1, 3}})->Unit(benchmark::kMicrosecond);

} // namespace
