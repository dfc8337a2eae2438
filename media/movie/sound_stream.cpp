/*
 * Plays a movie's sound through a looping buffer cut into segments. CSoundStream owns the buffer
 * and needs its calls in order: SetDirectSound and SetWindow, then Prepare, then CreateBuffer,
 * which CSoundSegmentRing::Create makes itself. The filling side then repeats WaitFree, LockAt and
 * Finish on the ring's current segment, and ends with WaitAllPlayed. The two classes share the
 * segment events: a set event means the segment has been played and may be written, a reset one
 * that its sound is still to come.
 */
#include "media/movie/sound_stream.h"

#include <new>

#include "media/movie/hnm_file.h"
#include "media/movie/movie_errors.h"
#include "media/movie/video_block.h"
#include "platform/audio/audio_session.h"

namespace Zarngen {

// The buffer goes before the session it was created from. The event group, lent or own, is kept.
void CSoundStream::Reset() {
    m_buffer.reset();
    m_session.reset();
    m_window = nullptr;
    m_format = MoviePcmFormat{};
    m_segmentCount = 0;
    m_segmentStarts.clear();
    m_notifyPositions.clear();
    m_events.clear();
    m_stateFlags = 0;
    m_ownedFlags = 0;
}

// A lent group wins. Otherwise the stream makes its own at first use and keeps it, so later
// buffers get the same group.
platform::EventGroup& CSoundStream::EventGroup() {
    if (m_group) return *m_group;
    if (!m_ownGroup) m_ownGroup = std::make_unique<platform::EventGroup>();
    return *m_ownGroup;
}

int CSoundStream::SetDirectSound(std::shared_ptr<platform::AudioSession> session) {
    if (!session) {
        session = platform::AudioSession::Open(platform::AudioOpenParams{});
        if (!session) return MOVIE_SOUND_FAILED;
        // Remembered for Release, which closes a session opened here but just lets go of a lent
        // one.
        m_ownedFlags |= OWNS_DEVICE;
    }
    m_session = std::move(session);
    m_stateFlags |= HAS_DEVICE;
    return MOVIE_OK;
}

void CSoundStream::SetWindow(void* window) {
    m_window = window;
    m_stateFlags |= HAS_WINDOW;
}

int CSoundStream::Prepare(const CHnmFile& movie) {
    if (!(m_stateFlags & HAS_DEVICE)) return MOVIE_NO_SOUND_DEVICE;
    if (!(m_stateFlags & HAS_WINDOW)) return MOVIE_NO_WINDOW;
    if (!m_session || !m_session->IsOpen() || movie.Rate() <= 0) return MOVIE_SOUND_FAILED;
    m_format.formatTag = 1;
    m_format.channels = std::uint16_t(movie.Channels());
    m_format.samplesPerSecond = std::uint32_t(movie.Rate());
    // Samples are always 16 bits: stereo at 22050 Hz gives 4 bytes a frame and 88200 bytes a
    // second.
    m_format.blockAlign = std::uint16_t(m_format.channels * 2);
    m_format.bytesPerSecond = m_format.blockAlign * m_format.samplesPerSecond;
    m_format.bitsPerSample = 16;
    return MOVIE_OK;
}

int CSoundStream::CreateBuffer(std::uint32_t segments, std::uint32_t segmentSize) {
    // The tag is 1 only after a successful Prepare, so this also enforces the call order.
    if (!m_session || m_format.formatTag != 1) return MOVIE_SOUND_FAILED;
    m_buffer.reset();
    // The events are plain pointers taken from the buffer. Clearing them with it makes
    // SegmentEvent return null if the new buffer cannot be created.
    m_events.clear();
    m_buffer = m_session->CreateStreamBuffer(segments, segmentSize, m_format.samplesPerSecond,
                                             m_format.channels, EventGroup());
    if (!m_buffer) return MOVIE_SOUND_FAILED;
    m_segmentCount = segments;
    m_segmentStarts.resize(segments);
    m_notifyPositions.resize(segments);
    m_events.resize(segments);
    for (std::uint32_t i = 0; i < segments; ++i) {
        m_segmentStarts[i] = i * segmentSize;
        // The last byte of the segment: with 1000-byte segments the positions are 999, 1999 and so
        // on.
        m_notifyPositions[i] = i * segmentSize + segmentSize - 1;
        m_events[i] = &m_buffer->SegmentEvent(i);
    }
    return MOVIE_OK;
}

int CSoundStream::Play() {
    if (!m_buffer) return MOVIE_NO_BUFFER;
    return m_buffer->Play() ? MOVIE_OK : MOVIE_SOUND_FAILED;
}

int CSoundStream::Stop() {
    if (!m_buffer) return MOVIE_NO_BUFFER;
    return m_buffer->Stop() ? MOVIE_OK : MOVIE_SOUND_FAILED;
}

int CSoundStream::Lock(std::uint32_t offset, std::uint32_t bytes, platform::AudioLockRegion* region) {
    if (!m_buffer) return MOVIE_NO_BUFFER;
    return m_buffer->Lock(offset, bytes, region) ? MOVIE_OK : MOVIE_SOUND_FAILED;
}

int CSoundStream::Unlock(const platform::AudioLockRegion& region) {
    if (!m_buffer) return MOVIE_NO_BUFFER;
    return m_buffer->Unlock(region) ? MOVIE_OK : MOVIE_SOUND_FAILED;
}

std::uint32_t CSoundStream::GetPlayPosition() const {
    return m_buffer ? m_buffer->PlayCursor() : 0;
}

// Also run by the destructor, and harmless when repeated. The window and its flag survive, so a
// new session needs SetDirectSound but not SetWindow.
int CSoundStream::Release() {
    if (m_buffer) m_buffer->Stop();
    m_events.clear();
    m_segmentStarts.clear();
    m_notifyPositions.clear();
    m_segmentCount = 0;
    m_buffer.reset();
    if (m_session && (m_ownedFlags & OWNS_DEVICE)) m_session->Close();
    m_session.reset();
    m_ownedFlags = 0;
    m_stateFlags &= ~HAS_DEVICE;
    return MOVIE_OK;
}

// On failure the ring ends up empty, with a count of 0, which the other methods check before they
// touch a segment.
int CSoundSegmentRing::Create(std::uint32_t segments, std::uint32_t size) {
    Destroy();
    try {
        m_segments.assign(segments, SoundSegment{});
    } catch (const std::bad_alloc&) {
        return MOVIE_NO_MEMORY;
    }
    m_count = segments;
    m_total = segments * size;
    if (const int rc = m_owner->CreateBuffer(segments, size); rc != MOVIE_OK) {
        Destroy();
        return rc;
    }
    for (std::uint32_t i = 0; i < segments; ++i) {
        SoundSegment& s = m_segments[i];
        s.owner = m_owner;
        // Points into the owner's buffer, so the descriptors hold only as long as the owner keeps
        // that buffer.
        s.event = m_owner->SegmentEvent(i);
        s.size = size;
        s.offset = i * size;
        s.filled = false;
        s.locked = false;
    }
    m_index = 0;
    return MOVIE_OK;
}

int CSoundSegmentRing::WaitFree(platform::Event* stop) {
    // An empty ring reports a stop rather than indexing m_segments.
    if (m_count == 0) return MOVIE_WAIT_STOPPED;
    SoundSegment& s = m_segments[m_index];
    s.stopSlot = stop;
    // Returns at once if the segment has already been played. The index does not move here; that
    // is left to Finish.
    const int rc = WaitEventOrStop(stop, *s.event);
    if (rc != MOVIE_WAIT_DONE) return MOVIE_WAIT_STOPPED;
    s.filled = false;
    return MOVIE_WAIT_DONE;
}

std::uint32_t CSoundSegmentRing::CurrentSize() const {
    return m_count ? m_segments[m_index].size : 0;
}

// While the segment is locked, further calls return the pointer of the first lock and ignore the
// new offset and size; Unlock must come before another range can be locked.
std::uint8_t* CSoundSegmentRing::LockAt(std::uint32_t offset, std::uint32_t bytes) {
    if (m_count == 0) return nullptr;
    SoundSegment& s = m_segments[m_index];
    if (!s.locked) {
        // Written as a subtraction because offset + bytes could wrap. In a 1000-byte segment at
        // offset 900, 100 bytes pass and 101 are refused.
        if (offset >= s.size || bytes > s.size - offset) return nullptr;
        if (m_owner->Lock(s.offset + offset, bytes, &s.lock) != MOVIE_OK) return nullptr;
        s.locked = true;
    }
    return static_cast<std::uint8_t*>(s.lock.first);
}

void CSoundSegmentRing::Unlock() {
    if (m_count == 0) return;
    SoundSegment& s = m_segments[m_index];
    if (s.locked) m_owner->Unlock(s.lock);
    s.locked = false;
}

void CSoundSegmentRing::Finish() {
    if (m_count == 0) return;
    // Has to come before the index moves, since Unlock works on the current segment.
    Unlock();
    SoundSegment& s = m_segments[m_index];
    s.filled = true;
    // Without the reset the next round's WaitFree would return at once and sound not yet played
    // would be overwritten.
    s.event->Reset();
    m_index = (m_index + 1) % m_count;
}

// Picks the first segment whose event is not set, waits 2 ms for it and scans again, so the
// segments may finish in any order. An empty ring counts as played.
int CSoundSegmentRing::WaitAllPlayed(platform::Event* stop) {
    for (;;) {
        platform::Event* pending = nullptr;
        for (std::uint32_t i = 0; i < m_count && !pending; ++i)
            if (!m_segments[i].event->IsSet()) pending = m_segments[i].event;
        if (!pending) return MOVIE_WAIT_DONE;
        if (pending->Wait(2)) continue;
        if (stop && stop->Wait(1)) return MOVIE_WAIT_STOPPED;
        // Without a stop event a buffer that no longer plays never sets the rest.
        if (!stop && !(m_owner->Buffer() && m_owner->Buffer()->IsPlaying())) return MOVIE_WAIT_STOPPED;
    }
}

// Drops the descriptors only; the buffer stays with the owner.
void CSoundSegmentRing::Destroy() {
    m_segments.clear();
    m_count = 0;
    m_index = 0;
    m_total = 0;
    m_wholeLocked = false;
}

// Unlike WaitFree it waits on one event at a time. With a null stop the only way out is the
// segment being played.
int CSoundSegmentRing::WaitFreeRetrying(platform::Event* stop) {
    if (m_count == 0) return MOVIE_WAIT_STOPPED;
    SoundSegment& s = m_segments[m_index];
    for (;;) {
        if (s.event->Wait(2)) {
            s.filled = false;
            return MOVIE_WAIT_DONE;
        }
        if (stop && stop->Wait(1)) return MOVIE_WAIT_STOPPED;
    }
}

std::uint32_t CSoundSegmentRing::CurrentOffset() const {
    return m_count ? m_segments[m_index].offset : 0;
}

std::uint8_t* CSoundSegmentRing::LockSegment() {
    return LockAt(0, CurrentSize());
}

// Covers the whole buffer under a lock of its own, apart from the segment locks. A second call
// before UnlockAll returns null.
std::uint8_t* CSoundSegmentRing::LockAll() {
    if (m_wholeLocked || m_total == 0) return nullptr;
    if (m_owner->Lock(0, m_total, &m_wholeLock) != MOVIE_OK) return nullptr;
    m_wholeLocked = true;
    return static_cast<std::uint8_t*>(m_wholeLock.first);
}

void CSoundSegmentRing::UnlockAll() {
    if (m_wholeLocked) m_owner->Unlock(m_wholeLock);
    m_wholeLocked = false;
}

// Does for several segments what Finish does for one, but neither unlocks nor moves the index. The
// range wraps: with 4 segments, first 3 and count 2 mark segments 3 and 0.
void CSoundSegmentRing::FinishRange(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count && m_count; ++k) {
        SoundSegment& s = m_segments[(first + k) % m_count];
        s.filled = true;
        s.event->Reset();
    }
}

void CSoundSegmentRing::SetIndex(std::uint32_t index) {
    // Wraps too large an index: 5 in a ring of 4 becomes 1.
    if (m_count) m_index = index % m_count;
}

bool CSoundSegmentRing::AnyLocked() const {
    for (const SoundSegment& s : m_segments)
        if (s.locked) return true;
    return m_wholeLocked;
}

} // namespace Zarngen
