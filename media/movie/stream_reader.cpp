/*
 * Reads a file ahead of its consumer: a thread fills a ring of equal blocks and Read copies out of
 * them. Each slot has a free and a full event that hand the block back and forth; Run waits for
 * free, Read for full, and both walk the ring in the same order. Start sets up the ring and
 * launches the thread, for an open as well as after a seek. Seek and Close stop the thread before
 * they touch the source, and the stop event, listed first in the waits, wakes both sides.
 */
#include "media/movie/stream_reader.h"

#include <cstring>
#include <new>
#include <system_error>

#include "media/movie/movie_errors.h"

namespace Zarngen {

CStreamReader::~CStreamReader() {
    Close();
}

int CStreamReader::Open(const std::filesystem::path& path, int blocks, int blockSize, std::int64_t offset) {
    Close();
    // Selects m_file as the source in ReadSource, Seek and Release; OpenStream clears it to use
    // the lent stream.
    m_ownFile = true;
    if (!m_file.OpenRead(path)) return MOVIE_CANNOT_OPEN;
    m_open = true;
    m_end = std::int64_t(m_file.Size());
    // After an offset error the file stays open until Close.
    if (offset < 0 || offset > m_end - 1) return MOVIE_BAD_POSITION;
    if (!m_file.Seek(std::uint64_t(offset))) return MOVIE_BAD_POSITION;
    m_count = blocks;
    m_size = blockSize;
    return Start(offset);
}

int CStreamReader::OpenStream(std::FILE* file, std::int64_t size, int blocks, int blockSize) {
    Close();
    if (!file) return MOVIE_CANNOT_OPEN;
    m_ownFile = false;
    m_stream = file;
    // Positions count from where the stream stood when handed over, so Seek adds this start. A
    // stream that cannot tell its place counts from 0.
    m_streamStart = std::ftell(file);
    if (m_streamStart < 0) m_streamStart = 0;
    m_open = true;
    // The announced size holds until Run meets an earlier end and lowers it.
    m_end = size;
    m_count = blocks;
    m_size = blockSize;
    return Start(0);
}

int CStreamReader::Start(std::int64_t position) {
    if (m_count <= 0 || m_size <= 0) {
        Close();
        return MOVIE_NO_MEMORY;
    }
    // After a Seek the buffer and events are still there and are reused; block count and size
    // change only through Close, which frees them.
    if (!m_buffer) {
        try {
            m_buffer.reset(new std::uint8_t[std::size_t(m_count) * std::size_t(m_size)]);
            m_slots.resize(std::size_t(m_count));
            for (Slot& slot : m_slots) {
                slot.freeEvent = std::make_unique<platform::Event>(m_group, true);
                slot.fullEvent = std::make_unique<platform::Event>(m_group, false);
            }
        } catch (const std::bad_alloc&) {
            Close();
            return MOVIE_NO_MEMORY;
        }
    }
    for (int i = 0; i < m_count; ++i) {
        Slot& slot = m_slots[std::size_t(i)];
        slot.block = Block{};
        slot.block.data = m_buffer.get() + std::size_t(i) * std::size_t(m_size);
        // Making all slots free and none full throws away what was read ahead before a seek.
        slot.fullEvent->Reset();
        slot.freeEvent->Set();
    }
    m_readPosition = position;
    m_fillPosition = position;
    m_readIndex = m_fillIndex = 0;
    // StopThread left this event set; the new thread would end at once if it were not reset before
    // the launch. Setting m_running likewise lifts an earlier Suspend.
    m_stop.Reset();
    m_running.Set();
    m_finished = false;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_finished = true;
        Close();
        return MOVIE_NO_THREAD;
    }
    return MOVIE_OK;
}

// Repeats partial reads, so a result below n means the source has ended or failed.
std::size_t CStreamReader::ReadSource(std::uint8_t* destination, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const std::size_t r = m_ownFile ? m_file.Read(destination + got, n - got)
                                        : std::fread(destination + got, 1, n - got, m_stream);
        if (r == 0) break;
        got += r;
    }
    return got;
}

void CStreamReader::Run() {
    for (;;) {
        // Waiting on the stop event serves as a sleep that a stop cuts short.
        if (const int delay = m_delay; delay > 0 && m_stop.Wait(delay)) break;
        // A suspended reader pauses here, before taking the next block.
        if (platform::WaitAny({&m_stop, &m_running}, platform::Event::WAIT_FOREVER) != 1) break;
        Slot& slot = m_slots[std::size_t(m_fillIndex)];
        if (platform::WaitAny({&m_stop, slot.freeEvent.get()}, platform::Event::WAIT_FOREVER) != 1) break;
        Block& b = slot.block;
        const std::int64_t fill = m_fillPosition;
        const std::size_t got = ReadSource(b.data, std::size_t(m_size));
        b.left = std::int64_t(got);
        b.readOut = 0;
        // Position of the block's last byte, inclusive: 1000 bytes read at 2000 give 2999, the
        // final block when m_end is 3000.
        b.lastPosition = std::int64_t(got) + fill - 1;
        // A source shorter than announced ends where its bytes end.
        const bool shortRead = got < std::size_t(m_size) && fill + std::int64_t(got) < m_end;
        // Announced 5000, but just 500 bytes found at 2000: the end becomes 2500. This is done
        // before the full event is set, so a waiting Read sees the new end when it wakes.
        if (shortRead) m_end = fill + std::int64_t(got);
        m_fillPosition += m_size;
        m_fillIndex = (m_fillIndex + 1) % m_count;
        // Reset before the block is handed over. The other way round, Read could empty the block
        // and set free in between, and this reset would wipe that out and leave Run waiting for
        // good.
        slot.freeEvent->Reset();
        slot.fullEvent->Set();
        if (shortRead || b.lastPosition >= m_end - 1) break;
    }
    m_finished = true;
}

int CStreamReader::Read(void* destination, std::size_t n, std::size_t* copied) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t total = 0;
    if (!m_open || m_slots.empty()) {
        if (copied) *copied = 0;
        return MOVIE_END;
    }
    // Close waits for this count to reach 0 before it frees the blocks, so each way out of the
    // loop must pass the decrement.
    ++m_inRead;
    while (n > 0 && m_readPosition < m_end) {
        Slot& slot = m_slots[std::size_t(m_readIndex)];
        // The stop event first: a stopped reader ends the read.
        if (platform::WaitAny({&m_stop, slot.fullEvent.get()}, platform::Event::WAIT_FOREVER) != 1) break;
        Block& b = slot.block;
        const std::size_t m = std::size_t(b.left);
        const std::size_t take = n < m ? n : m;
        // An empty block comes up when the source ends exactly at a block border before the
        // announced end; it is handed back and the lowered m_end ends the loop.
        if (take) std::memcpy(out, b.data + b.readOut, take);
        out += take;
        total += take;
        m_readPosition += std::int64_t(take);
        // With 1000 bytes left, a read of 300 leaves 700 for the next call. A read of exactly the
        // rest takes the other branch, so the used-up block goes back at once.
        if (n < m) {
            b.readOut += std::int64_t(take);
            b.left -= std::int64_t(take);
            n = 0;
        } else {
            b.readOut = 0;
            b.left = 0;
            // Full is reset before free is set, for the mirror of the reason in Run: a quick
            // refill would otherwise have its full event wiped out.
            slot.fullEvent->Reset();
            slot.freeEvent->Set();
            m_readIndex = (m_readIndex + 1) % m_count;
            n -= take;
        }
    }
    // The read that delivers the last byte already returns MOVIE_END, so the copied count has to
    // be looked at even then. A read cut short by a stop returns MOVIE_OK with fewer bytes.
    const int rc = m_readPosition >= m_end ? MOVIE_END : MOVIE_OK;
    --m_inRead;
    if (copied) *copied = total;
    return rc;
}

// The stop has to be set before the join, as Run may be waiting for a free block. A Read that
// waits for data is woken too.
void CStreamReader::StopThread() {
    m_stop.Set();
    if (m_thread.joinable()) m_thread.join();
    m_finished = true;
}

int CStreamReader::Seek(std::int64_t position) {
    if (!m_open || position <= 0 || position >= End()) return MOVIE_BAD_POSITION;
    // The thread reads from the same file, so it must be gone before the position moves. If the
    // move then fails, it stays stopped.
    StopThread();
    if (m_ownFile) {
        if (!m_file.Seek(std::uint64_t(position))) return MOVIE_BAD_POSITION;
    } else if (std::fseek(m_stream, long(m_streamStart + position), SEEK_SET) != 0) {
        return MOVIE_BAD_POSITION;
    }
    return Start(position);
}

int CStreamReader::Close() {
    StopThread();
    // A read blocked in another thread has been woken by the stop; let it leave first.
    while (m_inRead > 0)
        std::this_thread::yield();
    Release();
    return MOVIE_OK;
}

// Closes its own file but only forgets a lent stream, which remains the caller's to close. Callers
// must have ended the thread first.
void CStreamReader::Release() {
    m_slots.clear();
    m_buffer.reset();
    if (m_ownFile) m_file.Close();
    m_stream = nullptr;
    m_ownFile = true;
    m_end = 0;
    m_readPosition = 0;
    m_fillPosition = 0;
    m_count = 0;
    m_size = 0;
    m_running.Set();
    m_open = false;
}

int CStreamReader::SetPriority(int priority) {
    if (priority < -2 || priority > 2) return MOVIE_BAD_PRIORITY;
    return MOVIE_OK;
}

void CStreamReader::SetDelay(int milliseconds) {
    m_delay = milliseconds;
}

// Takes effect before the next block: one being filled is completed, and Read goes on through the
// full blocks, then waits until Resume or a stop.
void CStreamReader::Suspend() {
    m_running.Reset();
}

void CStreamReader::Resume() {
    m_running.Set();
}

bool CStreamReader::AtEnd() const {
    return m_readPosition >= m_end;
}

bool CStreamReader::Finished() const {
    return m_finished;
}

std::int64_t CStreamReader::End() const {
    return m_end;
}

std::int64_t CStreamReader::ReadPosition() const {
    return m_readPosition;
}

// Gives a copy whose free and full flags are read from the slot's events at this moment; an index
// out of range gives a default block.
CStreamReader::Block CStreamReader::BlockInfo(int index) const {
    if (index < 0 || index >= int(m_slots.size())) return Block{};
    Block b = m_slots[std::size_t(index)].block;
    b.free = m_slots[std::size_t(index)].freeEvent->IsSet();
    b.full = m_slots[std::size_t(index)].fullEvent->IsSet();
    return b;
}

// Joins without asking for a stop, so it returns once the thread has read to the end. If the ring
// is too small for the rest of the source, another thread has to keep reading meanwhile.
void CStreamReader::WaitFinished() {
    if (m_thread.joinable()) m_thread.join();
}

// The caller owns the reader and gives it back to StreamReader_Destroy, whose delete also closes
// it.
CStreamReader* StreamReader_Create() {
    return new CStreamReader;
}

void StreamReader_Destroy(CStreamReader* reader) {
    delete reader;
}

int StreamReader_Open(CStreamReader* reader, const char* path, int blocks, int blockSize) {
    return StreamReader_OpenAt(reader, path, blocks, blockSize, 0);
}

int StreamReader_OpenAt(CStreamReader* reader, const char* path, int blocks, int blockSize,
                        std::int64_t offset) {
    if (!reader || !path) return MOVIE_CANNOT_OPEN;
    return reader->Open(path, blocks, blockSize, offset);
}

int StreamReader_OpenStream(CStreamReader* reader, std::FILE* file, std::int64_t size, int blocks,
                            int blockSize) {
    if (!reader) return MOVIE_CANNOT_OPEN;
    return reader->OpenStream(file, size, blocks, blockSize);
}

int StreamReader_Seek(CStreamReader* reader, std::int64_t position) {
    return reader ? reader->Seek(position) : MOVIE_BAD_POSITION;
}

int StreamReader_Close(CStreamReader* reader) {
    return reader ? reader->Close() : MOVIE_OK;
}

// The number of bytes copied is not passed on; the caller gets just the result code.
int StreamReader_Read(CStreamReader* reader, void* destination, std::size_t n) {
    return reader ? reader->Read(destination, n) : MOVIE_END;
}

} // namespace Zarngen
