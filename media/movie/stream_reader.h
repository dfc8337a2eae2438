// Reads a movie file ahead on its own thread into a ring of blocks; the one
// consumer takes the bytes in order with Read. Each block is handed over by
// its free and full events; every wait also watches the reader's stop event.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/system/event.h"
#include "platform/system/file_system.h"

namespace Zarngen {

class CStreamReader {
  public:
    // One block of the ring.
    struct Block {
        std::uint8_t* data = nullptr;
        std::int64_t left = 0;         // bytes not yet read out
        std::int64_t lastPosition = 0; // last file position the block covers
        std::int64_t readOut = 0;      // bytes already read out
        bool free = true;
        bool full = false;
    };

    CStreamReader() = default;
    ~CStreamReader();
    CStreamReader(const CStreamReader&) = delete;
    CStreamReader& operator=(const CStreamReader&) = delete;

    // Opens a file by name and starts reading ahead from the offset:
    // -7 missing, -34 offset outside the file, -5 no memory, -17 no thread.
    int Open(const std::filesystem::path& path, int blocks, int blockSize, std::int64_t offset = 0);
    // Reads a caller's stream of the given size from its current position.
    int OpenStream(std::FILE* file, std::int64_t size, int blocks, int blockSize);
    // Copies n bytes in order. 0 while the read position is below the end,
    // else -11 (also when this read reached it). A stop from Close ends it.
    int Read(void* destination, std::size_t n, std::size_t* copied = nullptr);
    // Restarts reading ahead from a position inside the file (-34 otherwise).
    int Seek(std::int64_t position);
    int Close();
    // -28 outside -2..2; threads keep their priority.
    int SetPriority(int priority);
    // Milliseconds the thread waits before each block.
    void SetDelay(int milliseconds);
    // Pauses the reader thread at its next wait; Resume lets it go on.
    void Suspend();
    void Resume();
    bool AtEnd() const;

    bool IsOpen() const { return m_open; }
    bool Finished() const;
    std::int64_t End() const;
    std::int64_t ReadPosition() const;
    int BlockCount() const { return m_count; }
    int BlockSize() const { return m_size; }
    // A copy of a block's descriptor (its flags from the events).
    Block BlockInfo(int index) const;
    // Waits until the reader thread has ended (tests).
    void WaitFinished();

  private:
    struct Slot {
        Block block;
        std::unique_ptr<platform::Event> freeEvent; // manual reset, created set
        std::unique_ptr<platform::Event> fullEvent; // manual reset, created not set
    };

    int Start(std::int64_t position);
    void StopThread();
    void Run();
    std::size_t ReadSource(std::uint8_t* destination, std::size_t n);
    void Release();

    platform::EventGroup m_group;
    platform::Event m_stop{m_group, false};
    platform::Event m_running{m_group, true}; // reset while suspended
    std::atomic<bool> m_finished{true};
    std::atomic<int> m_delay{0};
    bool m_ownFile = true;
    std::FILE* m_stream = nullptr;
    std::int64_t m_streamStart = 0;
    platform::CFile m_file;
    int m_size = 0;
    int m_count = 0;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::atomic<std::int64_t> m_end{0};
    std::vector<Slot> m_slots;
    std::thread m_thread;
    std::atomic<std::int64_t> m_readPosition{0};
    std::int64_t m_fillPosition = 0;
    int m_readIndex = 0;
    int m_fillIndex = 0;
    std::atomic<int> m_inRead{0};
    bool m_open = false;
};

// Flat entry points.
CStreamReader* StreamReader_Create();
void StreamReader_Destroy(CStreamReader* reader);
int StreamReader_Open(CStreamReader* reader, const char* path, int blocks, int blockSize);
int StreamReader_OpenAt(CStreamReader* reader, const char* path, int blocks, int blockSize,
                        std::int64_t offset);
int StreamReader_OpenStream(CStreamReader* reader, std::FILE* file, std::int64_t size, int blocks,
                            int blockSize);
int StreamReader_Seek(CStreamReader* reader, std::int64_t position);
int StreamReader_Close(CStreamReader* reader);
int StreamReader_Read(CStreamReader* reader, void* destination, std::size_t n);

} // namespace Zarngen
