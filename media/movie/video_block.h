// Blocks handed between the movie player's threads by a pair of manual-reset
// events, "free" and "full", and rings of such blocks. Every wait also
// watches the waiting thread's stop event, which must be of the same event
// group: 0 = the awaited event, 1 = stopped, 9999 = the wait failed (taken
// as stopped).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/system/event.h"

namespace Zarngen {

class CHnmFile;

constexpr int MOVIE_WAIT_DONE = 0;
constexpr int MOVIE_WAIT_STOPPED = 1;
constexpr int MOVIE_WAIT_TIMEOUT = 9999;

// Waits for the event or the stop event (null: the event alone), the stop
// event first.
int WaitEventOrStop(platform::Event* stop, platform::Event& event,
                    std::int64_t timeoutMs = platform::Event::WAIT_FOREVER);

struct VideoBlock {
    static constexpr std::uint32_t OWNS_DATA = 1;

    VideoBlock() = default;
    ~VideoBlock() { Free(); }
    VideoBlock(const VideoBlock&) = delete;
    VideoBlock& operator=(const VideoBlock&) = delete;

    // Events are created in this group (the block's own one when none is given).
    void SetEventGroup(platform::EventGroup* group) { eventGroup = group; }

    // Replaces the buffer by n owned bytes (none for 0), length 0; creates
    // the events when missing (full not set, free set). -5 without memory.
    int Reserve(std::uint32_t n);
    // Capacity at least n taken up to 4, keeping the bytes; -5 without
    // memory (the old buffer is kept).
    int Grow(std::uint32_t n);
    // Reads the file's current chunk payload into the block and sets it
    // full; -11 at the end of the file, another read error unchanged.
    int ReadChunkInto(CHnmFile& file);
    void Free();

    void SetFree();
    // Full with n bytes (0 keeps the stored length).
    void SetFull(std::uint32_t n);
    bool IsEmpty() const { return length.load() == 0; }
    bool HasData() const { return length.load() != 0; }
    int WaitFree(platform::Event* stop);
    int WaitFull(platform::Event* stop);
    void Rewind();
    std::uint32_t Remaining() const { return remaining; }
    // Copies up to n bytes from the read pointer (never more than remain);
    // answers the bytes copied.
    std::uint32_t Take(std::uint32_t n, void* destination);

    std::uint8_t* data = nullptr;
    std::uint32_t capacity = 0;
    std::atomic<std::uint32_t> length{0};
    std::uint32_t flags = 0;
    platform::Event* producerStop = nullptr; // the stop event of the last wait for free
    std::unique_ptr<platform::Event> freeEvent;
    platform::Event* consumerStop = nullptr; // the stop event of the last wait for full
    std::unique_ptr<platform::Event> fullEvent;
    std::uint32_t remaining = 0;
    std::uint8_t* readPointer = nullptr;

  private:
    platform::EventGroup& Group();
    void EnsureEvents();

    platform::EventGroup* eventGroup = nullptr;
    std::unique_ptr<platform::EventGroup> ownGroup;
};

// A ring of blocks with one producer (the write index) and one consumer
// (the read index).
class CBlockQueue {
  public:
    CBlockQueue() = default;
    ~CBlockQueue() { Destroy(); }
    CBlockQueue(const CBlockQueue&) = delete;
    CBlockQueue& operator=(const CBlockQueue&) = delete;

    // N free blocks without buffers, their events in the group (the queue's
    // own one when none is given). -5 without memory or for N below 1.
    int Create(int count, platform::EventGroup* group = nullptr);
    // Reserve (n) on every block; -15 without blocks.
    int ReserveAll(std::uint32_t n);
    int GrowAll(std::uint32_t n);
    int GrowWrite(std::uint32_t n);
    int WaitWritable(platform::Event* stop);
    int WaitReadable(platform::Event* stop);
    std::uint8_t* WriteData();
    // Sets the write block full with n bytes (0 keeps its length) and advances.
    void CommitWrite(std::uint32_t n);
    void AdvanceWrite();
    int ReadChunkInto(CHnmFile& file);
    const std::uint8_t* ReadData() const;
    std::uint32_t ReadLength() const;
    std::uint32_t ReadRemaining() const;
    std::uint32_t Take(std::uint32_t n, void* destination);
    // Frees the read block and advances.
    void ReleaseRead();
    bool AnyFull() const;
    void Destroy();

    // Waits until the n blocks from the read index are full (1 = stopped).
    int WaitReadableRun(int n, platform::Event* stop);
    void AdvanceRead();
    void RewindRead();

    int Count() const { return m_count; }
    int ReadIndex() const { return m_readIndex; }
    int WriteIndex() const { return m_writeIndex; }
    VideoBlock* Block(int index) { return index >= 0 && index < m_count ? &m_blocks[index] : nullptr; }

  private:
    int m_count = 0;
    int m_readIndex = 0;
    int m_writeIndex = 0;
    std::unique_ptr<VideoBlock[]> m_blocks;
};

} // namespace Zarngen
