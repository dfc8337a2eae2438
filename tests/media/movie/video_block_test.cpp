/*
 * Checks single blocks and the ring queue that hands them from a producer to a consumer. The
 * producer waits for a free block, grows and fills it and commits it; the consumer waits for a
 * full one, takes its bytes and releases it. A block's free and full events carry this hand-over,
 * and separate write and read indexes going round the ring keep the order. A wait also watches a
 * stop event, which must belong to the same event group as the blocks.
 */
#include "media/movie/video_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/movie/hnm_file.h"
#include "media/movie/hnm_writer.h"
#include "media/movie/movie_errors.h"
#include "media/movie/video_settings.h"
#include "tests/support/temp_folder.h"

using namespace Zarngen;
using platform::Event;
using platform::EventGroup;

TEST(VideoBlockTest, GrowRoundsUpAndKeepsTheBytes) {
    VideoBlock b;
    ASSERT_EQ(b.Reserve(4), 0);
    std::memcpy(b.data, "abcd", 4);
    // Growing may move the storage, so the bytes are looked up through the block again afterwards.
    // Asking for 5 gives a capacity of 8, which is why the Grow(8) below changes nothing.
    ASSERT_EQ(b.Grow(5), 0);
    EXPECT_EQ(b.capacity, 8u);
    EXPECT_EQ(std::memcmp(b.data, "abcd", 4), 0);
    EXPECT_EQ(b.Grow(8), 0); // already big enough
    EXPECT_EQ(b.capacity, 8u);
    EXPECT_TRUE(b.freeEvent->IsSet());
    EXPECT_FALSE(b.fullEvent->IsSet());
}

TEST(VideoBlockTest, FullAndTake) {
    VideoBlock b;
    b.Reserve(16);
    std::memcpy(b.data, "0123456789ABCDEF", 16);
    b.SetFull(10);
    EXPECT_TRUE(b.fullEvent->IsSet());
    EXPECT_FALSE(b.freeEvent->IsSet());
    char out[16] = {};
    // Take copies from where the last one stopped and lowers the length: 10 minus 4 leaves 6, and
    // asking for 100 gives just those 6, bytes 4 to 9.
    EXPECT_EQ(b.Take(4, out), 4u);
    EXPECT_EQ(b.Remaining(), 6u);
    EXPECT_EQ(b.length.load(), 6u);
    EXPECT_EQ(b.Take(100, out), 6u); // never past what remains
    EXPECT_EQ(std::string(out, 6), "456789");
    EXPECT_TRUE(b.IsEmpty());
    // The two takes have counted the stored length down to 0, so keeping it leaves nothing to
    // read.
    b.SetFull(0);
    EXPECT_EQ(b.Remaining(), 0u); // 0 keeps the stored length
    b.SetFree();
    EXPECT_TRUE(b.freeEvent->IsSet());
    EXPECT_FALSE(b.fullEvent->IsSet());
}

TEST(BlockQueueTest, CommitZeroKeepsTheLength) {
    CBlockQueue q;
    ASSERT_EQ(q.Create(2), 0);
    ASSERT_EQ(q.ReserveAll(8), 0);
    // A producer that fills the block by itself can store the length first and then commit with 0.
    q.Block(0)->length = 5;
    q.CommitWrite(0);
    EXPECT_EQ(q.WriteIndex(), 1);
    EXPECT_EQ(q.ReadLength(), 5u);
    EXPECT_EQ(q.ReadRemaining(), 5u);
    EXPECT_TRUE(q.AnyFull());
    q.ReleaseRead();
    EXPECT_FALSE(q.AnyFull());
    EXPECT_EQ(q.ReadIndex(), 1);
}

TEST(BlockQueueTest, EmptyQueues) {
    CBlockQueue q;
    EXPECT_EQ(q.ReserveAll(8), MOVIE_NO_BLOCKS);
    EXPECT_EQ(q.Create(0), MOVIE_NO_MEMORY);
    EXPECT_EQ(q.WriteData(), nullptr);
    q.CommitWrite(4); // nothing to do, no division by zero
    q.ReleaseRead();
    // With no block to wait for, the wait comes back as a timeout and does not hang.
    EXPECT_EQ(q.WaitReadable(nullptr), MOVIE_WAIT_TIMEOUT);
}

TEST(BlockQueueTest, FullQueueBlocksItsProducerUntilReleaseOrStop) {
    EventGroup group;
    // Both stop events are made in the group given to the queue, so they can be waited on together
    // with its blocks.
    Event producerStop(group), consumerStop(group);
    CBlockQueue q;
    ASSERT_EQ(q.Create(2, &group), 0);
    ASSERT_EQ(q.ReserveAll(4), 0);
    // No wait is needed for these two commits, as both blocks start free.
    q.CommitWrite(4);
    q.CommitWrite(4);
    std::atomic<int> result{-1};
    std::thread producer([&] { result = q.WaitWritable(&producerStop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result, -1); // both blocks full: waiting
    ASSERT_EQ(q.WaitReadable(&consumerStop), MOVIE_WAIT_DONE);
    q.ReleaseRead();
    producer.join();
    EXPECT_EQ(result, MOVIE_WAIT_DONE);

    // The released block is filled again, so the write index now stands on the other one, which is
    // still full.
    q.CommitWrite(4); // full again
    result = -1;
    std::thread stopped([&] { result = q.WaitWritable(&producerStop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(result, -1);
    producerStop.Set();
    stopped.join();
    EXPECT_EQ(result, MOVIE_WAIT_STOPPED);
    // The stop event is looked at first: a stopped wait answers 1 even when the block is free.
    q.ReleaseRead();
    // The event stays set after it has ended a wait, so this second wait sees it too.
    EXPECT_EQ(q.WaitWritable(&producerStop), MOVIE_WAIT_STOPPED);
    // A stop event of another group cannot be waited on with the block: the wait fails.
    EventGroup other;
    Event foreign(other);
    EXPECT_EQ(q.WaitWritable(&foreign), MOVIE_WAIT_TIMEOUT);
}

TEST(BlockQueueTest, ProducerAndConsumerThreadsKeepTheOrder) {
    EventGroup group;
    Event stop(group);
    CBlockQueue q;
    ASSERT_EQ(q.Create(3, &group), 0);
    // One byte is too little for items of up to 50, so GrowWrite has to enlarge the blocks while
    // the consumer is at work. The producer calls it before WriteData because growing can change
    // the data pointer.
    ASSERT_EQ(q.ReserveAll(1), 0);
    constexpr int N = 2000;
    std::thread producer([&] {
        for (int i = 0; i < N; ++i) {
            if (q.WaitWritable(&stop) != MOVIE_WAIT_DONE) return;
            const std::uint32_t size = std::uint32_t(1 + i % 50);
            q.GrowWrite(size);
            std::memset(q.WriteData(), i & 0xFF, size);
            q.CommitWrite(size);
        }
    });
    std::vector<int> got;
    for (int i = 0; i < N; ++i) {
        ASSERT_EQ(q.WaitReadable(&stop), MOVIE_WAIT_DONE);
        ASSERT_EQ(q.ReadLength(), std::uint32_t(1 + i % 50));
        // Items are 1 to 50 bytes long, so 64 bytes hold any of them.
        std::uint8_t buf[64];
        q.Take(q.ReadLength(), buf);
        got.push_back(buf[0]);
        q.ReleaseRead();
    }
    producer.join();
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(got[std::size_t(i)], i & 0xFF);
}

TEST(BlockQueueTest, ReadChunkIntoTheWriteBlock) {
    HnmWriter w(640, 4, 16, 0, nullptr);
    w.BeginFrame();
    w.AddChunk(HNM_TAG_VIDEO_V, std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    w.AddChunk(HNM_TAG_VIDEO_X, std::vector<std::uint8_t>{9, 8});
    w.EndFrame();
    const auto bytes = w.Finish();
    brask_test::TempFolder folder;
    const auto path = folder.Write("m.hnm", std::string(bytes.begin(), bytes.end()));
    CHnmFile file;
    ASSERT_EQ(file.Open(path, CVideoSettings{}), 0);
    ASSERT_EQ(file.ReadFrameHeader(), 0);
    CBlockQueue q;
    ASSERT_EQ(q.Create(2), 0);
    ASSERT_EQ(file.ReadChunkHeader(), 0);
    ASSERT_EQ(q.ReadChunkInto(file), 0); // grows the block to the padded payload itself
    q.AdvanceWrite();
    EXPECT_EQ(q.ReadLength(), 5u);
    EXPECT_EQ(q.ReadData()[4], 5);
    // What is left of the frame is the second chunk: an 8-byte header and its 2 bytes padded to 4.
    EXPECT_EQ(file.FrameBytesLeft(), 8 + 4);
    ASSERT_EQ(file.ReadChunkHeader(), 0);
    // ReadChunkInto marks the block full itself, even when it reports the end. AdvanceWrite only
    // moves the write index, so this last block can be read without it.
    EXPECT_EQ(q.ReadChunkInto(file), MOVIE_END); // the last chunk of the file
    EXPECT_TRUE(file.FrameDone());
    q.ReleaseRead();
    EXPECT_EQ(q.ReadLength(), 2u);
    EXPECT_TRUE(q.Block(1)->fullEvent->IsSet());
}
