/*
 * Hands chunk data from a producing thread to a consuming one through reusable buffers. A block is
 * the producer's while its free event is set and the consumer's while its full event is set; the
 * event of the old owner is reset before the fields change and that of the new owner is set last.
 * The ring adds two indices, each moved by its own side: the producer waits, grows, fills and
 * advances, the consumer waits, takes and releases. Calls that touch the whole ring, such as
 * creating, reserving or destroying, must not run while either side is at work.
 */
#include "media/movie/video_block.h"

#include <cstring>
#include <new>

#include "media/movie/hnm_file.h"
#include "media/movie/movie_errors.h"

namespace Zarngen {

int WaitEventOrStop(platform::Event* stop, platform::Event& event, std::int64_t timeoutMs) {
    if (!stop) return event.Wait(timeoutMs) ? MOVIE_WAIT_DONE : MOVIE_WAIT_TIMEOUT;
    // The stop event has index 0 and the awaited event index 1, the reverse of the returned codes,
    // where done is 0 and stopped is 1.
    const int r = platform::WaitAny({stop, &event}, timeoutMs);
    if (r == 0) return MOVIE_WAIT_STOPPED;
    if (r == 1) return MOVIE_WAIT_DONE;
    return MOVIE_WAIT_TIMEOUT;
}

// Events stay in the group they were created in, so a shared group has to be set before the first
// Reserve.
platform::EventGroup& VideoBlock::Group() {
    if (eventGroup) return *eventGroup;
    if (!ownGroup) ownGroup = std::make_unique<platform::EventGroup>();
    return *ownGroup;
}

// The old buffer goes before the new one is allocated, so a failure leaves no buffer, unlike Grow.
int VideoBlock::Reserve(std::uint32_t n) {
    if (flags & OWNS_DATA) delete[] data;
    data = nullptr;
    flags &= ~OWNS_DATA;
    capacity = 0;
    if (n > 0) {
        data = new (std::nothrow) std::uint8_t[n];
        if (!data) return MOVIE_NO_MEMORY;
        flags |= OWNS_DATA;
    }
    capacity = n;
    length = 0;
    readPointer = data;
    remaining = 0;
    EnsureEvents();
    return MOVIE_OK;
}

// Existing events keep their state, as a thread may already be waiting on them.
void VideoBlock::EnsureEvents() {
    if (!fullEvent) fullEvent = std::make_unique<platform::Event>(Group(), false);
    if (!freeEvent) freeEvent = std::make_unique<platform::Event>(Group(), true);
}

int VideoBlock::Grow(std::uint32_t n) {
    // Rounded up in 64 bits: 1741 becomes 1744, and 0xFFFFFFFD becomes 0x100000000, which the next
    // test refuses, instead of wrapping to 0.
    const std::uint64_t m = (std::uint64_t(n) + 3) & ~std::uint64_t(3);
    if (m > 0xFFFFFFFCu) return MOVIE_NO_MEMORY;
    if (capacity >= m) return MOVIE_OK;
    auto* bigger = new (std::nothrow) std::uint8_t[m];
    if (!bigger) return MOVIE_NO_MEMORY;
    // The whole old capacity is copied, so bytes written but not yet committed survive too.
    if (data && capacity) std::memcpy(bigger, data, capacity);
    // Keeps the read offset; it needs the old data pointer, so it must come before the swap.
    if (readPointer) readPointer = bigger + (readPointer - data);
    if (flags & OWNS_DATA) delete[] data;
    data = bigger;
    flags |= OWNS_DATA;
    capacity = std::uint32_t(m);
    return MOVIE_OK;
}

int VideoBlock::ReadChunkInto(CHnmFile& file) {
    const std::int64_t n = file.PaddedLength();
    if (n < 0 || n > 0xFFFFFFFCll) return MOVIE_BAD_DATA;
    // The payload must fit the block, whatever the caller grew it to.
    if (const int rc = Grow(std::uint32_t(n)); rc != MOVIE_OK) return rc;
    const int rc = file.ReadPayload(data, std::size_t(n));
    file.AddPosition(n);
    file.ConsumeFrameBytes(n);
    // The end of the file is no failure here: the block is still handed over full, and the end is
    // told by the result.
    if (rc != MOVIE_OK && rc != MOVIE_END) return rc;
    EnsureEvents();
    // The padded length was read, but the consumer gets only the payload length.
    length = std::uint32_t(file.PayloadLength());
    freeEvent->Reset();
    readPointer = data;
    remaining = length;
    fullEvent->Set();
    return rc == MOVIE_END || file.AtFileSize() ? MOVIE_END : MOVIE_OK;
}

void VideoBlock::Free() {
    if (flags & OWNS_DATA) delete[] data;
    data = nullptr;
    capacity = 0;
    length = 0;
    flags &= ~OWNS_DATA;
    readPointer = nullptr;
    remaining = 0;
    // The events must go before ownGroup, which is declared after them and would otherwise be
    // destroyed first.
    fullEvent.reset();
    freeEvent.reset();
}

// Keeps the buffer for the next fill. Length 0 also makes the block count as empty in AnyFull.
void VideoBlock::SetFree() {
    if (fullEvent) fullEvent->Reset();
    readPointer = nullptr;
    length = 0;
    remaining = 0;
    if (freeEvent) freeEvent->Set();
}

void VideoBlock::SetFull(std::uint32_t n) {
    if (freeEvent) freeEvent->Reset();
    readPointer = data;
    // Clamped to the buffer: 5000 bytes committed to a block of 4096 are stored as 4096.
    if (n != 0) length = n > capacity ? capacity : n;
    remaining = length;
    if (fullEvent) fullEvent->Set();
}

int VideoBlock::WaitFree(platform::Event* stop) {
    if (!freeEvent) return MOVIE_WAIT_TIMEOUT;
    producerStop = stop;
    return WaitEventOrStop(stop, *freeEvent);
}

int VideoBlock::WaitFull(platform::Event* stop) {
    if (!fullEvent) return MOVIE_WAIT_TIMEOUT;
    consumerStop = stop;
    return WaitEventOrStop(stop, *fullEvent);
}

void VideoBlock::Rewind() {
    readPointer = data;
    remaining = length;
}

std::uint32_t VideoBlock::Take(std::uint32_t n, void* destination) {
    if (n > remaining) n = remaining;
    if (n && readPointer) std::memcpy(destination, readPointer, n);
    readPointer += n;
    remaining -= n;
    // The length shrinks with the remainder, so a block read to its end counts as empty even
    // before it is released.
    length -= n;
    return n;
}

int CBlockQueue::Create(int count, platform::EventGroup* group) {
    Destroy();
    if (count < 1) return MOVIE_NO_MEMORY;
    m_blocks.reset(new (std::nothrow) VideoBlock[std::size_t(count)]);
    if (!m_blocks) return MOVIE_NO_MEMORY;
    m_count = count;
    for (int i = 0; i < count; ++i) {
        VideoBlock& b = m_blocks[i];
        b.SetEventGroup(group);
        // Allocates no bytes but creates the events, hence after the group is set; buffers come
        // later from growing.
        b.Reserve(0);
        b.SetFree();
    }
    // Both sides start at the same block. The events tell a full ring from an empty one, so no
    // block is kept unused.
    m_readIndex = m_writeIndex = 0;
    return MOVIE_OK;
}

int CBlockQueue::ReserveAll(std::uint32_t n) {
    if (m_count == 0) return MOVIE_NO_BLOCKS;
    for (int i = 0; i < m_count; ++i)
        if (const int rc = m_blocks[i].Reserve(n); rc != MOVIE_OK) return rc;
    return MOVIE_OK;
}

int CBlockQueue::GrowAll(std::uint32_t n) {
    for (int i = 0; i < m_count; ++i)
        if (const int rc = m_blocks[i].Grow(n); rc != MOVIE_OK) return rc;
    return MOVIE_OK;
}

// Growing may move the buffer, so the producer calls this only once the write block is free.
int CBlockQueue::GrowWrite(std::uint32_t n) {
    return m_count ? m_blocks[m_writeIndex].Grow(n) : MOVIE_NO_BLOCKS;
}

int CBlockQueue::WaitWritable(platform::Event* stop) {
    return m_count ? m_blocks[m_writeIndex].WaitFree(stop) : MOVIE_WAIT_TIMEOUT;
}

int CBlockQueue::WaitReadable(platform::Event* stop) {
    return m_count ? m_blocks[m_readIndex].WaitFull(stop) : MOVIE_WAIT_TIMEOUT;
}

std::uint8_t* CBlockQueue::WriteData() {
    return m_count ? m_blocks[m_writeIndex].data : nullptr;
}

void CBlockQueue::CommitWrite(std::uint32_t n) {
    if (!m_count) return;
    m_blocks[m_writeIndex].SetFull(n);
    AdvanceWrite();
}

void CBlockQueue::AdvanceWrite() {
    if (m_count) m_writeIndex = (m_writeIndex + 1) % m_count;
}

// Fills the write block but leaves the write index; the caller advances it.
int CBlockQueue::ReadChunkInto(CHnmFile& file) {
    return m_count ? m_blocks[m_writeIndex].ReadChunkInto(file) : MOVIE_NO_BLOCKS;
}

const std::uint8_t* CBlockQueue::ReadData() const {
    return m_count ? m_blocks[m_readIndex].readPointer : nullptr;
}

std::uint32_t CBlockQueue::ReadLength() const {
    return m_count ? m_blocks[m_readIndex].length.load() : 0;
}

std::uint32_t CBlockQueue::ReadRemaining() const {
    return m_count ? m_blocks[m_readIndex].remaining : 0;
}

std::uint32_t CBlockQueue::Take(std::uint32_t n, void* destination) {
    return m_count ? m_blocks[m_readIndex].Take(n, destination) : 0;
}

void CBlockQueue::ReleaseRead() {
    if (!m_count) return;
    m_blocks[m_readIndex].SetFree();
    AdvanceRead();
}

// Asks the atomic lengths, not the events, so another thread can poll it without waiting.
bool CBlockQueue::AnyFull() const {
    for (int i = 0; i < m_count; ++i)
        if (m_blocks[i].HasData()) return true;
    return false;
}

void CBlockQueue::Destroy() {
    m_blocks.reset();
    m_count = 0;
    m_readIndex = m_writeIndex = 0;
}

// A run longer than the ring is cut to its size: with 3 blocks, read index 2 and n = 5, it waits
// for blocks 2, 0 and 1.
int CBlockQueue::WaitReadableRun(int n, platform::Event* stop) {
    for (int k = 0; k < n && k < m_count; ++k) {
        const int rc = m_blocks[(m_readIndex + k) % m_count].WaitFull(stop);
        if (rc != MOVIE_WAIT_DONE) return rc;
    }
    return m_count ? MOVIE_WAIT_DONE : MOVIE_WAIT_TIMEOUT;
}

void CBlockQueue::AdvanceRead() {
    if (m_count) m_readIndex = (m_readIndex + 1) % m_count;
}

void CBlockQueue::RewindRead() {
    if (m_count) m_blocks[m_readIndex].Rewind();
}

} // namespace Zarngen
