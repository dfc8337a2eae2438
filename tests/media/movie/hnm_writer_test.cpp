#include "media/movie/hnm_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/movie/apc_codec.h"
#include "media/movie/hnm_file.h"
#include "media/movie/movie_errors.h"
#include "media/movie/video_settings.h"
#include "platform/video/frame_decoder.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

HnmMovieSource Source(int frames, int channels) {
    HnmMovieSource m;
    m.width = 512;
    m.height = 6;
    m.channels = channels;
    for (int f = 0; f < frames; ++f) {
        std::vector<std::uint16_t> p(512 * 6);
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = std::uint16_t((i / 7 + std::size_t(f) * 3) * 0x0821);
        m.frames.push_back(p);
    }
    const std::size_t values = std::size_t(frames) * 1470 * channels;
    for (std::size_t i = 0; i < values; ++i)
        m.pcm.push_back(std::int16_t(9000 * std::sin(double(i) * 0.01)));
    return m;
}

} // namespace

TEST(HnmWriterTest, MovieDecodesBackToItsFramesAndSound) {
    for (const int channels : {2, 1}) {
        SCOPED_TRACE(channels);
        const HnmMovieSource source = Source(3, channels);
        std::string error;
        const auto bytes = WriteHnmMovie(source, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        brask_test::TempFolder folder;
        const auto path = folder.Write("m.hnm", std::string(bytes.begin(), bytes.end()));
        CHnmFile file;
        ASSERT_EQ(file.Open(path, CVideoSettings{}), 0);
        EXPECT_EQ(file.Channels(), channels);
        EXPECT_EQ(file.Rate(), 22050);
        const platform::FrameDecoder* decoder = platform::FindFrameDecoder(file.Header().bytes);
        ASSERT_NE(decoder, nullptr);
        ASSERT_NE(decoder->init(16, 6, 512, file.Header().bytes), 0);

        ASSERT_EQ(Adpcm_Init(ADPCM_LIBRARY_VERSION), 0);
        std::vector<std::uint8_t> firstSound;
        AdpcmStream stream;
        std::vector<std::int16_t> pcm;
        std::vector<std::vector<std::uint8_t>> surfaces(2, std::vector<std::uint8_t>(512 * 6 * 2));
        int frame = 0, soundChunks = 0, rc = 0;
        while (rc == 0 && !file.AtFileSize()) {
            ASSERT_EQ(file.ReadFrameHeader(), 0);
            while (!file.FrameDone()) {
                ASSERT_EQ(file.ReadChunkHeader(), 0);
                std::vector<std::uint8_t> payload(std::size_t(file.PaddedLength()));
                rc = file.ReadPayload(payload.data(), payload.size());
                payload.resize(std::size_t(file.PayloadLength()));
                file.AddPosition(file.PaddedLength());
                file.ConsumeFrameBytes(file.PaddedLength());
                if (file.Chunk().IsSound()) {
                    std::uint32_t shortfall = 0;
                    if (soundChunks++ == 0) {
                        // 32 frames of sound in the first chunk, one frame in each later one.
                        EXPECT_EQ(payload.size(), 32 + 32 * (channels == 2 ? 1470u : 735u));
                        firstSound = payload;
                        ASSERT_EQ(Adpcm_BeginDecodeStream(firstSound.data(), std::uint32_t(firstSound.size()),
                                                          &stream),
                                  0);
                        EXPECT_EQ(stream.total, (3u + 31) * 1470);
                        pcm.resize(std::size_t(stream.total) * channels);
                        std::int16_t* out = pcm.data();
                        ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, 32 * 1470, &shortfall), 0);
                    } else {
                        EXPECT_EQ(payload.size(), channels == 2 ? 1470u : 735u);
                        stream.data = payload.data();
                        stream.end = payload.data() + payload.size();
                        std::int16_t* out =
                            pcm.data() + std::size_t(stream.total - stream.remaining) * channels;
                        ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, 1470, &shortfall), 0);
                    }
                    EXPECT_EQ(shortfall, 0u);
                } else {
                    auto& current = surfaces[std::size_t(frame % 2)];
                    const auto& previous = surfaces[std::size_t((frame + 1) % 2)];
                    ASSERT_NE(decoder->decode(payload.data(), payload.size(), previous.data(), current.data(),
                                              1024),
                              0);
                    for (std::size_t i = 0; i < 512 * 6; ++i)
                        ASSERT_EQ(current[i * 2] | current[i * 2 + 1] << 8,
                                  source.frames[std::size_t(frame)][i]);
                    EXPECT_EQ(file.Chunk().tag, frame ? HNM_TAG_VIDEO_X : HNM_TAG_VIDEO_V);
                    ++frame;
                }
                if (rc != 0) break;
            }
        }
        EXPECT_EQ(rc, MOVIE_END);
        EXPECT_EQ(frame, 3);
        EXPECT_EQ(stream.remaining, 0u);
        // The sound follows the source, then silence pads it to 34 frames.
        double err = 0;
        for (std::size_t i = 0; i < source.pcm.size(); ++i)
            err += std::abs(pcm[i] - source.pcm[i]);
        EXPECT_LT(err / double(source.pcm.size()), 150.0);
        EXPECT_LT(std::abs(pcm.back()), 300);
        decoder->cleanup();
        file.Close();
    }
}

TEST(HnmWriterTest, RefusesWhatThePlayerCannotTake) {
    struct Case {
        const char* name;
        void (*change)(HnmMovieSource&);
    } cases[] = {
        {"width", [](HnmMovieSource& m) { m.width = 320; }},
        {"height", [](HnmMovieSource& m) { m.height = 0; }},
        {"bits", [](HnmMovieSource& m) { m.bitsPerPixel = 24; }},
        {"no frames", [](HnmMovieSource& m) { m.frames.clear(); }},
        {"frame size", [](HnmMovieSource& m) { m.frames[1].pop_back(); }},
        {"rate", [](HnmMovieSource& m) { m.rate = 8000; }},
        {"frame rate", [](HnmMovieSource& m) { m.framesPerSecond = 13.0; }},
        {"odd mono frame",
         [](HnmMovieSource& m) {
             m.channels = 1;
             m.framesPerSecond = 22050.0 / 1471;
         }},
    };
    for (const Case& c : cases) {
        HnmMovieSource m = Source(2, 2);
        c.change(m);
        std::string error;
        EXPECT_TRUE(WriteHnmMovie(m, &error).empty()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    HnmMovieSource silent = Source(2, 2);
    silent.pcm.clear();
    const auto bytes = WriteHnmMovie(silent);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[6], 0); // no sound flags
}
