// The movie hot paths: APC sound decoding, frame decoding at 640 x 480 and
// the read-ahead reader.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "media/movie/apc_codec.h"
#include "media/movie/stream_reader.h"
#include "platform/system/file_system.h"
#include "platform/video/movie_codec.h"

using namespace Zarngen;

namespace {

// The frame generator, the decoder and the row pitch of W * 2 bytes all use this size.
constexpr int W = 640, H = 480;

// 60 s of stereo 22050 Hz sound as one APC image.
const std::vector<std::uint8_t>& MinuteOfSound() {
    static const std::vector<std::uint8_t> image = [] {
        // The library is initialised before the size and encode calls below.
        Adpcm_Init(ADPCM_LIBRARY_VERSION);
        // 60 x 22050 = 1,323,000 sample pairs, held interleaved with the left sample at i * 2 and
        // the right one at i * 2 + 1.
        const std::size_t frames = 60 * 22050;
        std::vector<std::int16_t> pcm(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            // The left waves peak at 12000 + 3000 = 15000 together and the right one at 9000, so
            // the conversions to 16 bits cannot overflow.
            pcm[i * 2] =
                std::int16_t(12000 * std::sin(double(i) * 0.031) + 3000 * std::sin(double(i) * 0.47));
            pcm[i * 2 + 1] = std::int16_t(9000 * std::sin(double(i) * 0.013));
        }
        std::uint32_t size = 0;
        // Sizes are passed in bytes, two per sample, so the source counts as 5,292,000. The
        // encoded size is asked for first, because the output buffer must be allocated before the
        // encoding.
        Adpcm_GetEncodedSize(std::uint32_t(pcm.size() * 2), &size, 1);
        std::vector<std::uint8_t> out(size);
        Adpcm_Encode(pcm.data(), std::uint32_t(pcm.size() * 2), out.data(), size, 22050, 1);
        return out;
    }();
    return image;
}

void BM_ApcDecodeMinuteStereo(benchmark::State& state) {
    const auto& image = MinuteOfSound();
    std::vector<std::int16_t> pcm(60 * 22050 * 2);
    for (auto _ : state) {
        // Decoding uses the stream up, so each pass begins a new one on the same image. The output
        // pointer is handed over by address and moves on with each piece, which is why the buffer
        // holds the whole minute.
        AdpcmStream s;
        Adpcm_BeginDecodeStream(image.data(), std::uint32_t(image.size()), &s);
        // In frame-sized pieces, as the player decodes.
        std::int16_t* out = pcm.data();
        std::uint32_t shortfall = 0;
        while (s.remaining > 0)
            Adpcm_DecodeStream(&out, &s, 1470, &shortfall);
        benchmark::DoNotOptimize(pcm.data());
    }
    // Each pass decodes 60 seconds of sound, and the rate divides the total by the time taken: a
    // pass of 10 ms would show as 6,000 times real time.
    state.counters["x_real_time"] =
        benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApcDecodeMinuteStereo)->Unit(benchmark::kMillisecond);

// A rendered-looking frame: gradients with a moving block.
std::vector<std::uint16_t> Frame(int t) {
    std::vector<std::uint16_t> p(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The block is 80 x 80 pixels and moves 4 to the right per step. Frames 0 and 1 thus
            // differ only in two strips 4 wide and 80 high, 640 of 307,200 pixels, a small change
            // for the delta formats.
            const bool block = x >= 100 + t * 4 && x < 180 + t * 4 && y >= 200 && y < 280;
            // Packs red, green and blue as 5, 6 and 5 bits. At x = 100, y = 16 they are 5, 2 and
            // 20, which gives 10240 + 64 + 20 = 10324.
            p[std::size_t(y) * W + x] =
                block ? std::uint16_t(0xF800)
                      : std::uint16_t(((x / 20) & 31) << 11 | ((y / 8) & 63) << 5 | (x + y) % 32);
        }
    return p;
}

// Lays the pixels out as bytes with the low byte first, whatever the machine's own order: 0xF800
// becomes 00 F8.
std::vector<std::uint8_t> Surface(const std::vector<std::uint16_t>& p) {
    std::vector<std::uint8_t> s(p.size() * 2);
    for (std::size_t i = 0; i < p.size(); ++i)
        s[i * 2] = std::uint8_t(p[i]), s[i * 2 + 1] = std::uint8_t(p[i] >> 8);
    return s;
}

// The previous surface is const and the result goes to a separate buffer, so each pass decodes the
// same payload against the same picture. For a delta payload, prev must be the frame it was
// encoded against.
void DecodeLoop(benchmark::State& state, const std::vector<std::uint8_t>& payload,
                const std::vector<std::uint8_t>& prev) {
    platform::CMovieFrameDecoder d;
    d.Init(W, H);
    std::vector<std::uint8_t> cur(prev.size());
    for (auto _ : state) {
        if (!d.Decode(payload.data(), payload.size(), prev.data(), cur.data(), W * 2))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(cur.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeKeyFrameZlib(benchmark::State& state) {
    const auto a = Frame(0);
    // A key frame is encoded without a previous picture, hence the null; the surface passed along
    // still sets the size of the output buffer.
    DecodeLoop(state, platform::EncodeMovieFrame(platform::MOVIE_FRAME_ZLIB, W, H, a.data(), nullptr),
               Surface(a));
}
BENCHMARK(BM_DecodeKeyFrameZlib)->Unit(benchmark::kMicrosecond);

void BM_DecodeKeyFrameRaw(benchmark::State& state) {
    const auto a = Frame(0);
    DecodeLoop(state, platform::EncodeMovieFrame(platform::MOVIE_FRAME_RAW, W, H, a.data(), nullptr),
               Surface(a));
}
BENCHMARK(BM_DecodeKeyFrameRaw)->Unit(benchmark::kMicrosecond);

void BM_DecodeDeltaFrameRuns(benchmark::State& state) {
    const auto a = Frame(0), b = Frame(1);
    // Frame 1 is encoded as a change from frame 0, and the surface handed to the decoder is that
    // same frame 0.
    DecodeLoop(state, platform::EncodeMovieFrame(platform::MOVIE_FRAME_RUNS, W, H, b.data(), a.data()),
               Surface(a));
}
BENCHMARK(BM_DecodeDeltaFrameRuns)->Unit(benchmark::kMicrosecond);

void BM_DecodeDeltaFrameXor(benchmark::State& state) {
    const auto a = Frame(0), b = Frame(1);
    // Uses the same two frames as the run-length benchmark, so the two delta formats can be
    // compared directly.
    DecodeLoop(state, platform::EncodeMovieFrame(platform::MOVIE_FRAME_ZLIB_XOR, W, H, b.data(), a.data()),
               Surface(a));
}
BENCHMARK(BM_DecodeDeltaFrameXor)->Unit(benchmark::kMicrosecond);

void BM_ReaderThroughput(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "brask_bench_reader.bin";
    const std::size_t size = 32u << 20;
    {
        // The bytes come from a fixed seed, so the file is the same in each run. The inner scope
        // frees this 32 MiB buffer before the timing starts.
        std::vector<std::uint8_t> bytes(size);
        std::mt19937 rng(1);
        for (auto& b : bytes)
            b = std::uint8_t(rng());
        platform::ReplaceFile(path, bytes);
    }
    std::vector<std::uint8_t> chunk(20000);
    for (auto _ : state) {
        CStreamReader reader;
        reader.Open(path, 64, 8 * 1024);
        // Reads until the first non-zero result. The file's 33,554,432 bytes are not a multiple of
        // 20,000, so the last piece cannot be a full one.
        while (reader.Read(chunk.data(), chunk.size()) == 0) {
        }
        reader.Close();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReaderThroughput)->Unit(benchmark::kMillisecond);

} // namespace
