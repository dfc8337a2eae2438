/*
 * Checks the ADPCM codec behind APC images: a 32-byte header followed by 4-bit codes. Encode and
 * Decode wrap the whole-image calls and most tests send ramps, sines or square waves through them,
 * comparing bytes, error or stream output with the result. The streaming tests drive an
 * AdpcmStream by hand, which carries the decoder's state and read position from one call to the
 * next. The library has a global initialised state, so the fixture starts it before each test and
 * resets it afterwards; the last test runs without the fixture to see the calls refused.
 */
#include "media/movie/apc_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Zarngen;

namespace {

class ApcCodec : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on a library that did
    // not start.
    void SetUp() override { ASSERT_EQ(Adpcm_Init(ADPCM_LIBRARY_VERSION), 0); }
    void TearDown() override { Adpcm_ResetLibrary(); }
};

// Takes interleaved samples for stereo. The buffer has exactly the size the library asks for, so a
// test can also check the image's length. The checks are EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
std::vector<std::uint8_t> Encode(const std::vector<std::int16_t>& pcm, bool stereo,
                                 std::uint32_t rate = 22050) {
    const auto bytes = std::uint32_t(pcm.size() * 2);
    std::uint32_t size = 0;
    EXPECT_EQ(Adpcm_GetEncodedSize(bytes, &size, stereo), 0);
    std::vector<std::uint8_t> image(size);
    EXPECT_EQ(Adpcm_Encode(pcm.data(), bytes, image.data(), size, rate, stereo), 0);
    return image;
}

std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& image) {
    std::uint32_t pcmSize = 0, rate = 0;
    int stereo = 0;
    EXPECT_EQ(Adpcm_ReadHeader(image.data(), std::uint32_t(image.size()), &pcmSize, &rate, &stereo), 0);
    // The header call reports the PCM size in bytes, two for each sample.
    std::vector<std::int16_t> pcm(pcmSize / 2);
    EXPECT_EQ(Adpcm_Decode(image.data(), std::uint32_t(image.size()), pcm.data()), 0);
    return pcm;
}

std::vector<std::int16_t> Sine(std::size_t n, int channels, double amplitude) {
    std::vector<std::int16_t> pcm(n * channels);
    for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[i * channels + c] = std::int16_t(amplitude * std::sin(double(i) * (0.03 + 0.02 * c)));
    return pcm;
}

} // namespace

TEST_F(ApcCodec, RampImageMatchesHandEncodedBytes) {
    // 0, 100, 200, 300 mono: codes 0, 7, 7, 7 (steps 7, 7, 16, 34), two per byte, high nibble first.
    const auto image = Encode({0, 100, 200, 300}, false);
    // After the magic and version come the sample count 4, the rate 22050 (0x5622), the left and
    // right start values and the stereo flag, four bytes each. The codes start at byte 32, and one
    // zero byte follows them.
    std::vector<std::uint8_t> expected = {'Z', 'A', 'R', 'N', '_',  'A',  'P', 'C', '1',  '.',  '2', '0',
                                          4,   0,   0,   0,   0x22, 0x56, 0,   0,   0,    0,    0,   0,
                                          0,   0,   0,   0,   0,    0,    0,   0,   0x07, 0x77, 0};
    EXPECT_EQ(image, expected);
    // Code 7 adds the step plus its half, quarter and eighth, each cut to a whole number: step 7
    // gives 7 + 3 + 1 + 0 = 11, step 16 gives 30 and step 34 gives 63. The sums are 11, 41 and
    // 104, still behind the ramp because the step has only begun to grow.
    EXPECT_EQ(Decode(image), (std::vector<std::int16_t>{0, 11, 41, 104}));
}

TEST_F(ApcCodec, TwoMonoSamplesShareOneByteHighNibbleFirst) {
    const auto image = Encode({0, 100}, false);
    // Four PCM bytes make one code byte; the 33 is the 32-byte header plus the closing byte.
    ASSERT_EQ(image.size(), 4u / 4 + 33);
    std::int32_t firstLeft;
    std::memcpy(&firstLeft, image.data() + 20, 4);
    EXPECT_EQ(firstLeft, 0);
    EXPECT_EQ(image[32], 0x07); // first sample code 0 high, second code 7 low
}

TEST_F(ApcCodec, StereoPutsLeftHighRightLow) {
    // The samples are two left-right pairs, (0, 0) and (100, -100), and each pair fills one byte.
    // Code 15 is code 7 with the sign bit 8 set.
    const auto image = Encode({0, 0, 100, -100}, true);
    std::int32_t right;
    std::memcpy(&right, image.data() + 24, 4);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(image[28], 1);
    EXPECT_EQ(image[32], 0x00);
    EXPECT_EQ(image[33], 0x7F); // +100 is code 7, -100 code 15
}

TEST_F(ApcCodec, FullScaleSquaresStayInSixteenBits) {
    for (const bool stereo : {false, true}) {
        std::vector<std::int16_t> pcm;
        for (int i = 0; i < 4000; ++i) {
            const std::int16_t v = (i / 37) % 2 ? 32767 : -32768;
            pcm.push_back(v);
            // The right channel mirrors the left with -1 - v, because plain -v would turn -32768
            // into 32768, which does not fit in 16 bits.
            if (stereo) pcm.push_back(std::int16_t(-1 - v));
        }
        const auto image = Encode(pcm, stereo);
        // Decode by hand in 32 bits: the encoder must never let a reconstruction leave 16 bits.
        AdpcmStream s;
        ASSERT_EQ(Adpcm_BeginDecodeStream(image.data(), std::uint32_t(image.size()), &s), 0);
        std::vector<std::int16_t> out(pcm.size());
        std::int16_t* p = out.data();
        // Starts at 1 so that the check below proves the call wrote a 0.
        std::uint32_t shortfall = 1;
        // The count is per channel, so stereo asks for half the number of values: 4000 in both
        // cases.
        ASSERT_EQ(Adpcm_DecodeStream(&p, &s, std::uint32_t(pcm.size() / (stereo ? 2 : 1)), &shortfall), 0);
        EXPECT_EQ(shortfall, 0u);
        EXPECT_GE(s.predictorLeft, -32768);
        EXPECT_LE(s.predictorLeft, 32767);
        // A wrapped sample would flip sign; the plateaus must keep theirs.
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            const std::size_t frame = stereo ? i / 2 : i;
            // Each plateau lasts 37 samples. The first 21 are left out because the step needs time
            // to grow before the output crosses zero after a jump.
            if (frame % 37 > 20) {
                EXPECT_EQ(out[i] > 0, pcm[i] > 0) << "sample " << i << " stereo " << stereo;
            }
        }
    }
}

TEST_F(ApcCodec, DecodeOfEncodeStaysWithinTheQuantisationError) {
    for (const int channels : {1, 2}) {
        const auto pcm = Sine(3000, channels, 12000.0);
        const auto out = Decode(Encode(pcm, channels == 2));
        ASSERT_EQ(out.size(), pcm.size());
        double err = 0;
        for (std::size_t i = 0; i < pcm.size(); ++i)
            err += std::abs(out[i] - pcm[i]);
        // This is the mean over all samples of both channels, so a few larger errors may pass as
        // long as the average stays below 200 for an amplitude of 12000.
        err /= double(pcm.size());
        EXPECT_LT(err, 200.0) << channels;
    }
}

TEST_F(ApcCodec, WholeDecodeEqualsStreamingOverRandomSplits) {
    // A fixed seed gives the same splits in each run, while the generator runs on between rounds
    // so that they differ from one another.
    std::mt19937 rng(7);
    for (const int channels : {1, 2}) {
        const auto pcm = Sine(5001 - channels, channels, 9000.0); // mono ends on a half byte
        const auto image = Encode(pcm, channels == 2);
        const auto whole = Decode(image);
        for (int round = 0; round < 5; ++round) {
            AdpcmStream s;
            ASSERT_EQ(Adpcm_BeginDecodeStream(image.data(), std::uint32_t(image.size()), &s), 0);
            std::vector<std::int16_t> out(pcm.size());
            std::int16_t* p = out.data();
            std::uint32_t left = s.total;
            while (left > 0) {
                // Pieces of 1 to 97 samples. An odd mono piece stops between the two codes of a
                // byte, so the stream has to remember that the low nibble comes next.
                std::uint32_t n = std::min<std::uint32_t>(left, 1 + rng() % 97);
                std::uint32_t shortfall = 0;
                ASSERT_EQ(Adpcm_DecodeStream(&p, &s, n, &shortfall), 0);
                ASSERT_EQ(shortfall, 0u);
                // The pointer p is not reset: each call moves it past what it wrote, so the pieces
                // join up in the output.
                left -= n;
            }
            EXPECT_EQ(out, whole) << channels;
        }
    }
}

TEST_F(ApcCodec, StreamPointedAtTheNextPieceContinues) {
    const auto pcm = Sine(1000, 1, 8000.0);
    const auto image = Encode(pcm, false);
    const auto whole = Decode(image);
    // The codes split in two separate buffers, as the player feeds later chunks.
    std::vector<std::uint8_t> first(image.begin(), image.begin() + 32 + 101);
    // The first buffer holds the header and 101 code bytes, the second starts directly with codes.
    // Both must stay alive while the stream points into them.
    std::vector<std::uint8_t> second(image.begin() + 32 + 101, image.end());
    AdpcmStream s;
    ASSERT_EQ(Adpcm_BeginDecodeStream(first.data(), std::uint32_t(first.size()), &s), 0);
    std::vector<std::int16_t> out(1000);
    std::int16_t* p = out.data();
    std::uint32_t shortfall = 0;
    ASSERT_EQ(Adpcm_DecodeStream(&p, &s, 203, &shortfall), 0);
    EXPECT_EQ(shortfall, 1u); // 101 bytes hold 202 codes
    // Only the read range is replaced. The predictor and step stay in the stream, which is why the
    // second piece needs no header and goes on from sample 202.
    s.data = second.data();
    s.end = second.data() + second.size();
    ASSERT_EQ(Adpcm_DecodeStream(&p, &s, 1000 - 202, &shortfall), 0);
    EXPECT_EQ(shortfall, 0u);
    EXPECT_EQ(out, whole);
}

TEST_F(ApcCodec, ShortfallWhenFewerSamplesRemain) {
    const auto image = Encode(Sine(600, 2, 5000.0), true);
    AdpcmStream s;
    ASSERT_EQ(Adpcm_BeginDecodeStream(image.data(), std::uint32_t(image.size()), &s), 0);
    // The fill value 0x5555 marks what the decoder has not written.
    std::vector<std::int16_t> out(2000 * 2, 0x5555);
    std::int16_t* p = out.data();
    std::uint32_t shortfall = 0;
    ASSERT_EQ(Adpcm_DecodeStream(&p, &s, 1000, &shortfall), 0);
    // 1000 were asked for and 600 exist, so 400 are missing. The pointer moves by 600 * 2 = 1200
    // values, as both channels are written.
    EXPECT_EQ(shortfall, 400u);
    EXPECT_EQ(s.remaining, 0u);
    EXPECT_EQ(p, out.data() + 1200);
    // A call on a finished stream still answers 0; the whole request comes back as shortfall and
    // nothing is written.
    ASSERT_EQ(Adpcm_DecodeStream(&p, &s, 1000, &shortfall), 0);
    EXPECT_EQ(shortfall, 1000u);
    EXPECT_EQ(p, out.data() + 1200);
    EXPECT_EQ(out[1200], 0x5555);
}

TEST_F(ApcCodec, SizesAndArgumentCodes) {
    std::uint32_t size = 0;
    EXPECT_EQ(Adpcm_GetEncodedSize(4000, &size, 1), 0);
    // 4000 / 4 = 1000 code bytes plus 33.
    EXPECT_EQ(size, 1033u);
    // Stereo needs whole left-right pairs of 4 bytes. 4002 would leave half a pair, while for mono
    // it is simply 2001 samples.
    EXPECT_EQ(Adpcm_GetEncodedSize(4002, &size, 1), 3);
    EXPECT_EQ(Adpcm_GetEncodedSize(4002, &size, 0), 0);
    EXPECT_EQ(Adpcm_GetEncodedSize(0, &size, 0), 4);
    EXPECT_EQ(Adpcm_GetEncodedSize(8, nullptr, 0), 9);

    std::int16_t pcm[4] = {1, 2, 3, 4};
    std::uint8_t buf[64];
    EXPECT_EQ(Adpcm_Encode(nullptr, 8, buf, 35, 22050, 0), 6);
    EXPECT_EQ(Adpcm_Encode(pcm, 0, buf, 35, 22050, 0), 4);
    EXPECT_EQ(Adpcm_Encode(pcm, 8, nullptr, 35, 22050, 0), 10);
    // Eight PCM bytes need 8 / 4 + 33 = 35 bytes of output, so 34 is one too few. The other calls
    // pass 35 to leave only the argument under test wrong.
    EXPECT_EQ(Adpcm_Encode(pcm, 8, buf, 34, 22050, 0), 8);
    EXPECT_EQ(Adpcm_Encode(pcm, 6, buf, 34, 22050, 1), 3);
    EXPECT_EQ(Adpcm_BeginEncodeStream(nullptr, pcm, 8, buf, 22050, 0), 12);
    EXPECT_EQ(Adpcm_EncodeStream(nullptr, pcm), 12);
    EXPECT_EQ(Adpcm_Init(179), 1);
}

TEST_F(ApcCodec, DamagedHeadersAreRefused) {
    const auto good = Encode(Sine(64, 1, 1000.0), false);
    std::uint32_t pcmSize, rate;
    int stereo;
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
        std::size_t size;
        int code;
    };
    const Case cases[] = {
        {"magic", 0, 'Y', good.size(), 13},
        {"version", 10, '3', good.size(), 14},
        {"frequency 0", 16, 0, good.size(), 13},
        {"cut header", 0, 'Z', 31, 13},
    };
    for (const Case& c : cases) {
        auto image = good;
        image[c.offset] = c.value;
        // 22050 is 0x5622 and fills two bytes, so clearing byte 16 alone would still leave a rate
        // of 0x5600.
        if (c.offset == 16) image[17] = 0;
        const auto n = std::uint32_t(c.size);
        EXPECT_EQ(Adpcm_ReadHeader(image.data(), n, &pcmSize, &rate, &stereo), c.code) << c.name;
        AdpcmStream s;
        EXPECT_EQ(Adpcm_BeginDecodeStream(image.data(), n, &s), c.code) << c.name;
        std::vector<std::int16_t> out(64);
        EXPECT_EQ(Adpcm_Decode(image.data(), n, out.data()), c.code) << c.name;
    }
    EXPECT_EQ(Adpcm_ReadHeader(nullptr, 0, &pcmSize, &rate, &stereo), 10);
    // 35 bytes cover the whole header, so only the null output pointer can cause the refusal, and
    // each of the three has its own code.
    EXPECT_EQ(Adpcm_ReadHeader(good.data(), 35, nullptr, &rate, &stereo), 5);
    EXPECT_EQ(Adpcm_ReadHeader(good.data(), 35, &pcmSize, nullptr, &stereo), 7);
    EXPECT_EQ(Adpcm_ReadHeader(good.data(), 35, &pcmSize, &rate, nullptr), 11);
}

TEST_F(ApcCodec, DecodeNeverReadsPastTheImage) {
    // A header that claims far more samples than the codes present: only the codes are read,
    // the rest of the output is silence.
    auto image = Encode(Sine(64, 1, 3000.0), false);
    const std::uint32_t claimed = 1000;
    // Bytes 12 to 15 of the header hold the sample count.
    std::memcpy(image.data() + 12, &claimed, 4);
    std::vector<std::int16_t> out(claimed, 0x1234);
    ASSERT_EQ(Adpcm_Decode(image.data(), std::uint32_t(image.size()), out.data()), 0);
    // 64 samples give 65 bytes, so (65 - 32) * 2 = 66 codes: the closing byte counts as two. From
    // index 66 on, the 0x1234 fill must have been replaced by zeros.
    const std::size_t codes = (image.size() - 32) * 2;
    for (std::size_t i = codes; i < claimed; ++i)
        ASSERT_EQ(out[i], 0) << i;
}

TEST_F(ApcCodec, ErrorTexts) {
    char text[128];
    ASSERT_EQ(Adpcm_ErrorText(16, text), 0);
    EXPECT_STREQ(text, "Adpcm Error : szOutStr parameter must not be NULL.");
    ASSERT_EQ(Adpcm_ErrorText(3, text), 0);
    EXPECT_STREQ(text, "Adpcm Error : PcmSize parameter must be even (Pcm samples are 16 bits).");
    // 16 is the last code with a text; 17 and -1 lie just outside the range on either side.
    EXPECT_EQ(Adpcm_ErrorText(17, text), 15);
    EXPECT_EQ(Adpcm_ErrorText(-1, text), 15);
    EXPECT_EQ(Adpcm_ErrorText(0, nullptr), 16);
}

TEST(ApcCodecUninitialised, EveryCallAnswersTwo) {
    // This is a plain TEST, so no SetUp has started the library; the reset makes the result
    // independent of what ran before.
    Adpcm_ResetLibrary();
    std::int16_t pcm[4] = {};
    std::uint8_t buf[64] = {};
    std::uint32_t u = 0;
    int i = 0;
    AdpcmStream s;
    AdpcmEncodeStream e;
    std::int16_t* p = pcm;
    char text[128];
    EXPECT_EQ(Adpcm_GetEncodedSize(8, &u, 0), 2);
    EXPECT_EQ(Adpcm_Encode(pcm, 8, buf, 35, 22050, 0), 2);
    EXPECT_EQ(Adpcm_BeginEncodeStream(&e, pcm, 8, buf, 22050, 0), 2);
    EXPECT_EQ(Adpcm_EncodeStream(&e, pcm), 2);
    EXPECT_EQ(Adpcm_ReadHeader(buf, 64, &u, &u, &i), 2);
    EXPECT_EQ(Adpcm_Decode(buf, 64, pcm), 2);
    // The zeroed buffer has no valid header and would give 13 on a started library. The answer 2
    // shows that the library's state is checked before the arguments, which also matters for the
    // stream objects, since they are never filled in here.
    EXPECT_EQ(Adpcm_BeginDecodeStream(buf, 64, &s), 2);
    EXPECT_EQ(Adpcm_DecodeStream(&p, &s, 1, &u), 2);
    EXPECT_EQ(Adpcm_ErrorText(0, text), 2);
}
