/*
 * Checks a reader that fills a ring of fixed-size blocks on its own thread while the test copies
 * bytes out with Read. The data counts upwards, so a byte's value tells the position it came from.
 * Open or OpenStream starts the thread, Read waits for blocks that are not filled yet, and the
 * read that reaches the end returns MOVIE_END although its bytes were copied. Suspend and Resume
 * hold and release the thread, and Close has to end a Read that is still waiting.
 */
#include "media/movie/stream_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "media/movie/movie_errors.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;

namespace {

// Byte i holds i modulo 256, so a wrong offset shows in the value unless it is off by a multiple
// of 256.
std::string Counting(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char(i & 0xFF);
    return s;
}

} // namespace

TEST(StreamReaderTest, HundredBytesInBlocksOfSixtyFour) {
    brask_test::TempFolder folder;
    const auto path = folder.Write("f.bin", Counting(100));
    CStreamReader reader;
    ASSERT_EQ(reader.Open(path, 4, 64), 0);
    // The thread can finish with nothing read because 100 bytes fill only two of the four blocks,
    // 0 to 63 and 64 to 99. A file larger than the ring would leave it waiting for a free block.
    reader.WaitFinished();
    EXPECT_EQ(reader.BlockInfo(0).lastPosition, 63);
    EXPECT_EQ(reader.BlockInfo(1).lastPosition, 99);
    EXPECT_TRUE(reader.BlockInfo(1).full);
    EXPECT_FALSE(reader.BlockInfo(2).full); // the thread ended after the last byte
    EXPECT_TRUE(reader.Finished());

    std::vector<std::uint8_t> got(100);
    EXPECT_EQ(reader.Read(got.data(), 60), 0);
    // This read crosses from block 0 into block 1 at byte 64 and stops one byte short of the end.
    EXPECT_EQ(reader.Read(got.data() + 60, 39), 0);
    EXPECT_FALSE(reader.AtEnd());
    // The read that reaches the end answers -11, with its bytes copied.
    EXPECT_EQ(reader.Read(got.data() + 99, 1), MOVIE_END);
    EXPECT_TRUE(reader.AtEnd());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(got[std::size_t(i)], i);
    EXPECT_EQ(reader.Read(got.data(), 1), MOVIE_END);
    EXPECT_EQ(reader.Close(), 0);
}

TEST(StreamReaderTest, LongFileThroughASmallRing) {
    brask_test::TempFolder folder;
    const std::string data = Counting(100000);
    const auto path = folder.Write("f.bin", data);
    CStreamReader reader;
    ASSERT_EQ(reader.Open(path, 3, 1000, 10), 0);
    std::string got(data.size() - 10, '\0');
    std::size_t at = 0;
    int rc = 0;
    // The sizes run 1, 8, 57, 400, 2801, 1614 and so on, never 0 and at most 2999, so reads fall
    // inside one block of 1000 as well as across several. The last is cut to what is left, which
    // makes it the one that meets the end.
    for (std::size_t n = 1; at < got.size(); n = n * 7 % 2999 + 1) {
        const std::size_t take = std::min(n, got.size() - at);
        rc = reader.Read(got.data() + at, take);
        at += take;
    }
    EXPECT_EQ(rc, MOVIE_END);
    EXPECT_EQ(got, data.substr(10));
}

TEST(StreamReaderTest, OpenAndSeekErrors) {
    brask_test::TempFolder folder;
    const auto path = folder.Write("f.bin", Counting(100));
    CStreamReader reader;
    EXPECT_EQ(reader.Open(folder.Path() / "missing", 4, 64), MOVIE_CANNOT_OPEN);
    // The file's positions are 0 to 99, so 100 is refused just as -1 is. A refused Open leaves the
    // reader usable for the next one.
    EXPECT_EQ(reader.Open(path, 4, 64, 100), MOVIE_BAD_POSITION);
    EXPECT_EQ(reader.Open(path, 4, 64, -1), MOVIE_BAD_POSITION);
    ASSERT_EQ(reader.Open(path, 4, 64), 0);
    EXPECT_EQ(reader.Seek(0), MOVIE_BAD_POSITION);
    EXPECT_EQ(reader.Seek(100), MOVIE_BAD_POSITION);
    EXPECT_EQ(reader.SetPriority(3), MOVIE_BAD_PRIORITY);
    EXPECT_EQ(reader.SetPriority(-2), 0);
    // The refused seeks left the reader open. From 90 on, the ten bytes left are 90 to 99.
    ASSERT_EQ(reader.Seek(90), 0);
    std::uint8_t b[10];
    EXPECT_EQ(reader.Read(b, 10), MOVIE_END);
    EXPECT_EQ(b[0], 90);
    EXPECT_EQ(b[9], 99);
    EXPECT_EQ(reader.OpenStream(nullptr, 10, 4, 64), MOVIE_CANNOT_OPEN);
}

TEST(StreamReaderTest, ShortStreamEndsInsteadOfBlocking) {
    std::string data = Counting(150);
    std::FILE* stream = fmemopen(data.data(), data.size(), "rb");
    ASSERT_NE(stream, nullptr);
    CStreamReader reader;
    ASSERT_EQ(reader.OpenStream(stream, 1000, 4, 64), 0); // announced 1000, holds 150
    std::vector<std::uint8_t> got(1000);
    std::size_t copied = 0;
    // Blocks of 64, 64 and 22 bytes come before the stream runs dry, and the count tells the
    // caller how many of the 1000 bytes are valid.
    EXPECT_EQ(reader.Read(got.data(), 1000, &copied), MOVIE_END);
    EXPECT_EQ(copied, 150u);
    EXPECT_EQ(got[149], 149);
    EXPECT_EQ(reader.Read(got.data(), 10), MOVIE_END);
    // Close comes before fclose: the reader's thread works on the stream until then, and the
    // stream stays the caller's.
    reader.Close();
    std::fclose(stream);
}

TEST(StreamReaderTest, StreamStartsAtItsCurrentPosition) {
    std::string data = Counting(200);
    std::FILE* stream = fmemopen(data.data(), data.size(), "rb");
    ASSERT_NE(stream, nullptr);
    std::fseek(stream, 50, SEEK_SET);
    CStreamReader reader;
    ASSERT_EQ(reader.OpenStream(stream, 100, 2, 32), 0);
    std::uint8_t b[4];
    EXPECT_EQ(reader.Read(b, 4), 0);
    EXPECT_EQ(b[0], 50);
    // Seek counts from where the stream stood at OpenStream, so 60 means byte 50 + 60 = 110 of the
    // data. The four bytes read before do not matter.
    ASSERT_EQ(reader.Seek(60), 0);
    EXPECT_EQ(reader.Read(b, 4), 0);
    EXPECT_EQ(b[0], 110);
    reader.Close();
    std::fclose(stream);
}

TEST(StreamReaderTest, CloseDuringABlockedRead) {
    brask_test::TempFolder folder;
    const auto path = folder.Write("f.bin", Counting(1000));
    CStreamReader reader;
    reader.Suspend(); // no effect before Open; the reader starts running
    ASSERT_EQ(reader.Open(path, 2, 64), 0);
    std::uint8_t b[200];
    ASSERT_EQ(reader.Read(b, 128), 0); // both blocks taken
    reader.Suspend();
    std::atomic<bool> returned{false};
    std::thread consumer([&] {
        // 200 bytes are more than the 128 the two blocks hold, so this read has to wait even if
        // both were refilled before the suspend took hold.
        reader.Read(b, 200);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned); // waiting for a block the suspended thread does not fill
    EXPECT_EQ(reader.Close(), 0);
    consumer.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(reader.IsOpen());
}

TEST(StreamReaderTest, SuspendPausesAndResumeGoesOn) {
    brask_test::TempFolder folder;
    const auto path = folder.Write("f.bin", Counting(1000));
    CStreamReader reader;
    ASSERT_EQ(reader.Open(path, 2, 64), 0);
    std::uint8_t b[1000];
    ASSERT_EQ(reader.Read(b, 128), 0);
    reader.Suspend();
    // Resume has to come from another thread, as this one is about to block in Read.
    std::thread resumer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reader.Resume();
    });
    EXPECT_EQ(reader.Read(b + 128, 872), MOVIE_END);
    resumer.join();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(b[i], i & 0xFF);
}

TEST(StreamReaderTest, FlatEntryPoints) {
    brask_test::TempFolder folder;
    const auto path = folder.Write("f.bin", Counting(10));
    CStreamReader* reader = StreamReader_Create();
    // One block of 4 bytes, starting at position 2: the 8 bytes from 2 to 9 need it filled twice
    // and reach the end of the file.
    ASSERT_EQ(StreamReader_OpenAt(reader, path.c_str(), 1, 4, 2), 0);
    std::uint8_t b[8];
    EXPECT_EQ(StreamReader_Read(reader, b, 8), MOVIE_END);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(StreamReader_Close(reader), 0);
    StreamReader_Destroy(reader);
}
