#include "media/movie/hnm_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/movie/hnm_writer.h"
#include "media/movie/movie_errors.h"
#include "media/movie/player_log.h"
#include "media/movie/video_settings.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

// Two frames: frame 0 a sound chunk of 12 bytes (pad 2) and a video chunk of 13; frame 1 a video chunk of 4.
Bytes SmallMovie() {
    HnmWriter w(640, 16, 16, 0xA0, "TEST");
    w.BeginFrame();
    const Bytes sound(10, 0x11), video(13, 0x22), video2(4, 0x33);
    w.AddChunk(HNM_TAG_SOUND_A, sound);
    w.AddChunk(HNM_TAG_VIDEO_V, video);
    w.EndFrame();
    w.BeginFrame();
    w.AddChunk(HNM_TAG_VIDEO_X, video2);
    w.EndFrame();
    return w.Finish();
}

// Offsets in SmallMovie.
constexpr std::size_t FRAME0 = 64, CHUNK_A = 68, CHUNK_V = 88, FRAME1 = 112, CHUNK_X = 116;

class HnmFileTest : public ::testing::Test {
  protected:
    int OpenBytes(const Bytes& bytes) {
        path = folder.Write("movie.hnm", std::string(bytes.begin(), bytes.end()));
        return file.Open(path, settings);
    }
    // Walks every frame and chunk; answers the first failure (or the final result).
    int Walk(int* chunks = nullptr) {
        int n = 0;
        int rc = 0;
        while (!file.AtFileSize()) {
            rc = file.ReadFrameHeader();
            if (rc != 0) break;
            while (!file.FrameDone()) {
                rc = file.ReadChunkHeader();
                if (rc != 0 || file.EndFlag()) break;
                std::vector<std::uint8_t> payload(std::size_t(file.PaddedLength()));
                rc = file.ReadPayload(payload.data(), payload.size());
                file.AddPosition(file.PaddedLength());
                file.ConsumeFrameBytes(file.PaddedLength());
                ++n;
                if (rc != 0) break;
            }
            if (rc != 0 || file.EndFlag()) break;
        }
        if (chunks) *chunks = n;
        return rc;
    }

    brask_test::TempFolder folder;
    std::filesystem::path path;
    CVideoSettings settings;
    CHnmFile file;
};

} // namespace

TEST(HnmHeaderTest, SoundFlags) {
    struct Case {
        std::uint8_t flags;
        int channels, rate;
    } cases[] = {{0xA0, 2, 22050}, {0x40, 1, 44100}, {0x80, 2, 0}, {0x20, 1, 22050}, {0xE0, 2, 66150}};
    for (const Case& c : cases) {
        EXPECT_EQ(HnmSoundChannels(c.flags), c.channels) << int(c.flags);
        EXPECT_EQ(HnmSoundRate(c.flags), c.rate) << int(c.flags);
    }
    EXPECT_EQ(HnmSoundFlagsFor(2, 22050), 0xA0);
    EXPECT_EQ(HnmSoundFlagsFor(1, 44100), 0x40);
    EXPECT_EQ(HnmSoundFlagsFor(2, 8000), 0);
}

TEST(HnmHeaderTest, WriterHeaderWords) {
    const Bytes b = SmallMovie();
    HnmHeader h;
    h.Parse(b.data());
    EXPECT_EQ(HnmVersionOf(h), 6);
    EXPECT_EQ(h.Validate(), 0);
    EXPECT_TRUE(h.HasV3Tag());
    EXPECT_EQ(h.requiredWord, 1u);
    EXPECT_EQ(h.fileSize, b.size());
    EXPECT_EQ(h.frameCount, 2u);
    EXPECT_EQ(std::memcmp(b.data() + 32, "TEST", 4), 0);
    // The chunk layout: 8 + 12 with pad 2, then 8 + 16 with pad 3.
    EXPECT_EQ(b[CHUNK_A], 20);
    EXPECT_EQ(b[CHUNK_A + 7], 2);
    EXPECT_EQ(b[CHUNK_V], 24);
    EXPECT_EQ(b[CHUNK_V + 7], 3);
    EXPECT_EQ(b[FRAME0], FRAME1 - FRAME0);
}

TEST(HnmHeaderTest, ValidateTable) {
    struct Case {
        const char* magic;
        std::uint32_t word28;
        int width, bits, result;
    } cases[] = {
        {"HNM6", 1, 640, 16, 0},   {"HNM6", 1, 512, 15, 0},   {"HNM6", 1, 1024, 16, 0},
        {"HNM6", 1, 640, 24, -13}, {"HNM6", 1, 700, 16, -14}, {"HNM6", 0, 640, 16, -2},
        {"UBB2", 1, 640, 8, 0},    {"UBB2", 1, 320, 16, -13}, {"UBB2", 1, 512, 8, -14},
        {"HNM5", 1, 640, 16, -4},
    };
    for (const Case& c : cases) {
        Bytes b(64, 0);
        std::memcpy(b.data(), c.magic, 4);
        b[7] = std::uint8_t(c.bits);
        b[8] = std::uint8_t(c.width);
        b[9] = std::uint8_t(c.width >> 8);
        Put32(b, 28, c.word28);
        HnmHeader h;
        h.Parse(b.data());
        EXPECT_EQ(h.Validate(), c.result) << c.magic << " " << c.width << " " << c.bits;
    }
}

TEST_F(HnmFileTest, OpensAndWalksPaddedChunks) {
    ASSERT_EQ(OpenBytes(SmallMovie()), 0);
    EXPECT_EQ(file.Version(), 6);
    EXPECT_EQ(file.Channels(), 2);
    EXPECT_EQ(file.Rate(), 22050);
    EXPECT_TRUE(file.HasSound());
    EXPECT_EQ(file.Position(), 64);

    ASSERT_EQ(file.ReadFrameHeader(), 0);
    EXPECT_EQ(file.FrameBytesLeft(), std::int64_t(FRAME1 - FRAME0 - 4));
    ASSERT_EQ(file.ReadChunkHeader(), 0);
    EXPECT_TRUE(file.Chunk().IsSound());
    EXPECT_EQ(file.PaddedLength(), 12);
    EXPECT_EQ(file.PayloadLength(), 10);
    Bytes payload(12);
    ASSERT_EQ(file.ReadPayload(payload.data(), 12), 0);
    EXPECT_EQ(payload[9], 0x11);
    file.AddPosition(12);
    file.ConsumeFrameBytes(12);
    ASSERT_EQ(file.ReadChunkHeader(), 0);
    EXPECT_TRUE(file.Chunk().IsVideo());
    EXPECT_EQ(file.PaddedLength(), 16);
    EXPECT_EQ(file.PayloadLength(), 13);
    EXPECT_FALSE(file.AtEnd());
    file.CountFrame(1); // frames shown reaches frame count - 1
    EXPECT_TRUE(file.AtEnd());
    file.Close();
}

TEST_F(HnmFileTest, UnpaddedSizeKeepsItsLength) {
    // A chunk of 8 + 13 (size word not a multiple of 4): 16 bytes read, length 13, pad count ignored.
    Bytes b = SmallMovie();
    Put32(b, CHUNK_V, 8 + 13);
    ASSERT_EQ(OpenBytes(b), 0);
    ASSERT_EQ(file.ReadFrameHeader(), 0);
    ASSERT_EQ(file.ReadChunkHeader(), 0);
    file.AddPosition(12);
    file.ConsumeFrameBytes(12);
    Bytes skip(12);
    file.ReadPayload(skip.data(), 12);
    ASSERT_EQ(file.ReadChunkHeader(), 0);
    EXPECT_EQ(file.PaddedLength(), 16);
    EXPECT_EQ(file.PayloadLength(), 13);
}

TEST_F(HnmFileTest, WholeMovieWalksToTheEnd) {
    ASSERT_EQ(OpenBytes(SmallMovie()), 0);
    int chunks = 0;
    EXPECT_EQ(Walk(&chunks), MOVIE_END); // the last payload reaches the end of the file
    EXPECT_EQ(chunks, 3);
    EXPECT_TRUE(file.AtFileSize());
}

TEST_F(HnmFileTest, UbbFileIsRefusedByOpen) {
    Bytes b(64, 0);
    std::memcpy(b.data(), "UBB2", 4);
    b[7] = 8;
    b[8] = 640 & 0xFF;
    b[9] = 640 >> 8;
    b[10] = 200;
    Put32(b, 28, 1);
    HnmHeader h;
    h.Parse(b.data());
    EXPECT_EQ(h.Validate(), 0);
    EXPECT_EQ(OpenBytes(b), MOVIE_BAD_MAGIC);
}

TEST_F(HnmFileTest, MissingFile) {
    EXPECT_EQ(file.Open(folder.Path() / "none.hnm", settings), MOVIE_CANNOT_OPEN);
}

TEST_F(HnmFileTest, DamagedFiles) {
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        int width;           // bytes written: 1, 2 or 4
        int openRc;          // Open's result
        int walkRc;          // the walk's result when Open succeeded
        std::size_t cut = 0; // file cut to this size (0 = whole)
    };
    const Bytes good = SmallMovie();
    const Case cases[] = {
        {"word 28 zero", 28, 0, 4, MOVIE_REQUIRED_WORD, 0},
        {"bits 24", 7, 24, 1, MOVIE_BAD_BITS, 0},
        {"width 700", 8, 700, 2, MOVIE_BAD_WIDTH, 0},
        {"height 0", 10, 0, 2, MOVIE_BAD_DATA, 0},
        {"height 4096", 10, 4096, 2, MOVIE_BAD_DATA, 0},
        {"tag ZZ", CHUNK_V + 4, 0x5A5A, 2, 0, MOVIE_BAD_DATA},
        {"chunk size 0", CHUNK_V, 0, 4, 0, MOVIE_END},
        {"chunk size 3", CHUNK_V, 3, 4, 0, MOVIE_BAD_DATA},
        {"chunk size 7", CHUNK_V, 7, 4, 0, MOVIE_BAD_DATA},
        {"frame size 0", FRAME1, 0, 4, 0, MOVIE_END},
        {"frame size 3", FRAME1, 3, 4, 0, MOVIE_BAD_DATA},
        {"pad 9 of 4", CHUNK_X + 7, 9, 1, 0, MOVIE_BAD_DATA},
        {"chunk past its frame", CHUNK_A, 8 + 200, 4, 0, MOVIE_BAD_DATA},
        {"chunk past the file", FRAME1, 4 + 8 + 400, 4, 0, MOVIE_BAD_DATA},
        {"cut in header", 0, 'H', 1, MOVIE_END, 0, 40},
        {"cut in frame size", 0, 'H', 1, 0, MOVIE_END, FRAME0 + 2},
        {"cut in chunk header", 0, 'H', 1, 0, MOVIE_END, CHUNK_A + 5},
        {"cut in payload", 0, 'H', 1, 0, MOVIE_END, CHUNK_V + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        for (int i = 0; i < c.width; ++i)
            b[c.at + i] = std::uint8_t(c.value >> (8 * i));
        if (c.name == std::string("chunk past the file")) Put32(b, CHUNK_X, 8 + 400);
        if (c.cut) b.resize(c.cut);
        file.Close();
        const int rc = OpenBytes(b);
        EXPECT_EQ(rc, c.openRc);
        if (rc != 0) continue;
        EXPECT_EQ(Walk(), c.walkRc);
        if (c.walkRc == MOVIE_BAD_DATA) {
            EXPECT_TRUE(file.EndFlag());
        }
    }
}

TEST_F(HnmFileTest, DamageIsNamedInTheLog) {
    Bytes b = SmallMovie();
    b[CHUNK_V + 4] = 'Z';
    b[CHUNK_V + 5] = 'Z';
    const auto logPath = folder.Path() / "movie.log";
    ResetLog();
    EnableLog();
    OpenLogFile(logPath.c_str());
    ASSERT_EQ(OpenBytes(b), 0);
    EXPECT_EQ(Walk(), MOVIE_BAD_DATA);
    EXPECT_EQ(file.Chunk().tag, 0); // the unknown tag is cleared
    ResetLog();
    std::FILE* f = std::fopen(logPath.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_NE(std::string(line).find("unknown chunk tag"), std::string::npos) << line;
}

TEST_F(HnmFileTest, OpenStreamReadsTheSameMovie) {
    const Bytes b = SmallMovie();
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(b.data()), b.size(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(file.OpenStream(stream, settings), 0);
    int chunks = 0;
    EXPECT_EQ(Walk(&chunks), MOVIE_END);
    EXPECT_EQ(chunks, 3);
    file.Close();
    std::fclose(stream);
    EXPECT_EQ(file.OpenStream(nullptr, settings), MOVIE_CANNOT_OPEN);
}

TEST_F(HnmFileTest, StreamShorterThanItsHeaderSaysEnds) {
    Bytes b = SmallMovie();
    Put32(b, 12, std::uint32_t(b.size() + 5000)); // the header claims more than the stream holds
    std::FILE* stream = fmemopen(b.data(), b.size(), "rb");
    ASSERT_NE(stream, nullptr);
    settings.readerBlockKB = 1;
    ASSERT_EQ(file.OpenStream(stream, settings), 0);
    int chunks = 0;
    EXPECT_EQ(Walk(&chunks), MOVIE_END);
    EXPECT_EQ(chunks, 3);
    file.Close();
    std::fclose(stream);
}
