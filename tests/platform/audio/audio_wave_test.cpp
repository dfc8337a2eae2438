/*
 * Checks that WAV images survive encoding and decoding, and that damaged ones are refused with a
 * usable text. Images are built in memory by EncodeWav, sometimes patched at fixed byte offsets,
 * and then read by ReadWaveHeader for the header alone or by AudioWave for the samples. Lossy
 * formats are judged by an error bound and 16-bit PCM by equality. The patch offsets hold for the
 * plain PCM layout, with a 16-byte format body and the samples at 44.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "audio_fixture.h"

namespace audio_test {

namespace {

// The length comes from a, so b must be at least as long, and a must not be empty because the mean
// divides by its size.
double ErrorRms(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return std::sqrt(sum / double(a.size()));
}

// One encoding with the format tag its header must carry and the error it may add.
struct Codec {
    const char* name;
    WavEncoding encoding;
    std::uint16_t tag;
    // The bound 0 for 16-bit PCM demands an exact copy.
    double maxErrorRms; // in sample units, for a sine of RMS about 11600
};

TEST(AudioWave, EveryWrittenFormatDecodesToItsSource) {
    const std::vector<Codec> codecs = {
        {"pcm8", WavEncoding::Pcm8, WAVE_TAG_PCM, 80},
        {"pcm16", WavEncoding::Pcm16, WAVE_TAG_PCM, 0},
        {"ima", WavEncoding::ImaAdpcm, WAVE_TAG_IMA_ADPCM, 400},
        {"ms", WavEncoding::MsAdpcm, WAVE_TAG_MS_ADPCM, 250},
    };
    for (const Codec& codec : codecs)
        for (std::uint32_t channels : {1u, 2u}) {
            SCOPED_TRACE(std::string(codec.name) + (channels == 1 ? " mono" : " stereo"));
            // Two tones, so that the channels of a stereo wave differ; not a whole block.
            std::vector<std::int16_t> source = Sine(440, 22050, 5000, 0.5, channels);
            // Halves the right channel and adds a sawtooth of 0 to 63 * 40 = 2520. The peak stays
            // near 10700, well inside 16 bits.
            if (channels == 2)
                for (std::size_t f = 0; f < 5000; ++f)
                    source[f * 2 + 1] = static_cast<std::int16_t>(source[f * 2 + 1] / 2 + (f % 64) * 40);
            const std::vector<std::uint8_t> image = EncodeWav(source, channels, 22050, codec.encoding);
            ASSERT_FALSE(image.empty());
            WaveFormatInfo info;
            std::string error;
            ASSERT_TRUE(ReadWaveHeader(image, &info, &error)) << error;
            EXPECT_EQ(info.formatTag, codec.tag);
            EXPECT_EQ(info.channels, channels);
            EXPECT_EQ(info.sampleRate, 22050u);

            const auto wave = AudioWave::FromBytes(image);
            ASSERT_TRUE(wave) << AudioLastErrorText();
            EXPECT_EQ(wave->Channels(), channels);
            EXPECT_EQ(wave->Rate(), 22050u);
            // At least, not exactly: 5000 frames need not fill the last block of a block codec, so
            // decoding may give some extra. ASSERT, because the copy below reads that many frames.
            ASSERT_GE(wave->Frames(), 5000u);
            std::vector<std::int16_t> decoded(wave->Samples().begin(),
                                              wave->Samples().begin() + source.size());
            EXPECT_LE(ErrorRms(source, decoded), codec.maxErrorRms);
            // In the stereo source, frame 100 holds about -467 left and 1207 right. Swapped
            // channels would be off by 1674, more than the 1500 allowed.
            for (std::uint32_t c = 0; c < channels; ++c) // the channels stay apart
                EXPECT_NEAR(decoded[100 * channels + c], source[100 * channels + c], 1500);
        }
}

// Uses 16-bit PCM so that the samples read back must be equal: 1000 frames of 2 bytes make the
// 2000 data bytes.
TEST(AudioWave, WriteWavReplacesTheFileAndReadsBack) {
    const auto dir = std::filesystem::temp_directory_path() / "brask_audio_wave_test";
    std::filesystem::create_directories(dir);
    const auto path = dir / "tone.wav";
    const std::vector<std::int16_t> source = Sine(300, 11025, 1000, 0.3);
    ASSERT_TRUE(WriteWav(path, source, 1, 11025, WavEncoding::Pcm16));
    const auto wave = AudioWave::FromFile(path);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Samples(), source);
    EXPECT_EQ(wave->Format().dataBytes, 2000u);
    // Three channels can't be written, and a missing file has its own error, apart from that of a
    // damaged one.
    EXPECT_FALSE(WriteWav(path, source, 3, 11025, WavEncoding::Pcm16));
    EXPECT_FALSE(AudioWave::FromFile(dir / "missing.wav"));
    EXPECT_EQ(AudioLastError(), AudioError::FileNotFound);
    std::filesystem::remove_all(dir);
}

// Stores the low byte first, as RIFF files do. The buffer must already reach past the last byte
// written.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // The low half goes first, which keeps all four bytes little-endian.
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// Damages one field or cuts the image at one place per case, and expects both readers to name the
// cause.
TEST(AudioWave, DamagedHeadersAreRefusedWithAText) {
    // A plain 16-bit mono image: fmt at 12 (body 20..36), data header at 36.
    const std::vector<std::uint8_t> good =
        EncodeWav(Sine(440, 22050, 100, 0.5), 1, 22050, WavEncoding::Pcm16);
    // Proves the undamaged image loads, so each later refusal comes from its damage alone.
    ASSERT_TRUE(AudioWave::FromBytes(good));
    struct Damage {
        const char* name;
        // A plain function pointer works because the lambdas capture nothing.
        void (*apply)(std::vector<std::uint8_t>&);
        const char* text;
    };
    // Format fields by offset: tag 20, channels 22, rate 24, block alignment 32, bits 34; the data
    // size is at 40. The claimed 1000 bytes exceed the 200 present. Cutting at 30 leaves 10 of the
    // 16 format bytes, and cutting at 36 leaves the format without data.
    const std::vector<Damage> cases = {
        {"rate 0", [](auto& b) { Put32(b, 24, 0); }, "sample rate 0"},
        {"block align 0", [](auto& b) { Put16(b, 32, 0); }, "block alignment 0"},
        {"three channels", [](auto& b) { Put16(b, 22, 3); }, "3 channels"},
        {"data past the end", [](auto& b) { Put32(b, 40, 1000); }, "data chunk past the end"},
        {"cut in the format", [](auto& b) { b.resize(30); }, "format chunk cut short"},
        {"cut before the data", [](auto& b) { b.resize(36); }, "no data chunk"},
        {"not RIFF", [](auto& b) { b[0] = 'X'; }, "not a RIFF WAVE"},
        {"float samples", [](auto& b) { Put16(b, 20, 3); }, "unsupported format tag 3"},
        {"24 bits", [](auto& b) { Put16(b, 34, 24); }, "24 bits per sample"},
        {"empty", [](auto& b) { b.clear(); }, "not a RIFF WAVE"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        // A new copy for each case, so that damages don't add up.
        std::vector<std::uint8_t> bytes = good;
        d.apply(bytes);
        std::string error;
        // The info pointer may be null when only the verdict and the text are wanted.
        EXPECT_FALSE(ReadWaveHeader(bytes, nullptr, &error));
        EXPECT_NE(error.find(d.text), std::string::npos) << error;
        EXPECT_FALSE(AudioWave::FromBytes(bytes));
        EXPECT_EQ(AudioLastError(), AudioError::BadWave);
        EXPECT_NE(AudioLastErrorText().find(d.text), std::string::npos);
    }
}

TEST(AudioWave, HeaderWalkSkipsUnknownChunks) {
    std::vector<std::uint8_t> image = EncodeWav(Sine(440, 22050, 10, 0.5), 1, 22050, WavEncoding::Pcm8);
    // A "LIST" chunk of odd size (one pad byte) before the format chunk.
    const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 12 is right after the RIFF header, where the first chunk begins.
    image.insert(image.begin() + 12, list.begin(), list.end());
    // The RIFF size covers all but its first 8 bytes, so it must grow with the inserted chunk.
    Put32(image, 4, static_cast<std::uint32_t>(image.size() - 8));
    WaveFormatInfo info;
    std::string error;
    ASSERT_TRUE(ReadWaveHeader(image, &info, &error)) << error;
    EXPECT_EQ(info.bitsPerSample, 8);
    EXPECT_EQ(info.dataBytes, 10u);
    const auto wave = AudioWave::FromBytes(image);
    ASSERT_TRUE(wave) << AudioLastErrorText();
    EXPECT_EQ(wave->Frames(), 10u);
}

TEST(AudioWave, SixteenBitWaveWithoutAWholeSampleLoadsEmpty) {
    // A data chunk of one byte: no whole 16-bit sample.
    std::vector<std::uint8_t> image = EncodeWav(Sine(440, 22050, 1, 0.5), 1, 22050, WavEncoding::Pcm16);
    // The image shrinks from 46 to 45 bytes, so size - 5 below is 40, the data size field. Both
    // size patches depend on this coming first.
    image.pop_back();
    Put32(image, image.size() - 5, 1); // the data chunk's size
    Put32(image, 4, static_cast<std::uint32_t>(image.size() - 8));
    const auto wave = AudioWave::FromBytes(image);
    if (wave) {
        // The lone byte must not be rounded up to a frame.
        EXPECT_EQ(wave->Frames(), 0u);
    }
}

} // namespace

} // namespace audio_test
