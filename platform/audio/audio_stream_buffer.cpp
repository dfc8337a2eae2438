/*
 * Sets up, controls and tears down the PCM ring that the session's mixer reads for movie sound.
 * CreateStreamBuffer checks the sizes, picks a free stream slot, builds the ring and its events,
 * and only then describes them to the mixer in a MixStream record. From then on Play, Stop and
 * PlayCursor work on that record under the session lock, while Lock and Unlock only hand out
 * pointers into the ring. A negative m_slot means the buffer has no record in the mixer. The
 * buffer shares ownership of the session, so the session object outlives it.
 */
#include "platform/audio/audio_stream_buffer.h"

#include "platform/audio/audio_session.h"

namespace platform {

namespace {
// 64 MiB; the cap also keeps every accepted size within 32 bits, which TotalBytes and the casts
// below rely on.
constexpr std::uint32_t MAX_STREAM_BYTES = 64u << 20;
} // namespace

std::unique_ptr<AudioStreamBuffer>
AudioSession::CreateStreamBuffer(std::uint32_t segments, std::uint32_t segmentBytes, std::uint32_t rate,
                                 std::uint32_t channels, EventGroup& group) {
    if (!m_open) {
        SetAudioError(AudioError::NotOpen, "audio session closed");
        return nullptr;
    }
    // Multiplied in 64 bits so a huge request cannot wrap past the size check: 65536 x 65536 would
    // be 0 in 32 bits.
    const std::uint64_t total = static_cast<std::uint64_t>(segments) * segmentBytes;
    if (segments == 0 || segments > MAX_STREAM_SEGMENTS || segmentBytes == 0 || total > MAX_STREAM_BYTES ||
        (channels != 1 && channels != 2) || rate == 0 || rate > 192000 || total % (channels * 2) != 0) {
        SetAudioError(AudioError::BadParameter, "stream buffer: segment count, size or format out of range");
        return nullptr;
    }
    int slot = -1;
    for (int i = 0; i < MAX_AUDIO_STREAMS && slot < 0; ++i)
        if (!m_streams[i]) slot = i;
    if (slot < 0) {
        SetAudioError(AudioError::OutOfMemory, "stream buffer: every stream slot is taken");
        return nullptr;
    }
    std::unique_ptr<AudioStreamBuffer> buffer(new AudioStreamBuffer);
    buffer->m_session = shared_from_this();
    buffer->m_slot = slot;
    buffer->m_segments = segments;
    buffer->m_segmentBytes = segmentBytes;
    buffer->m_rate = rate;
    buffer->m_channels = channels;
    buffer->m_ring.assign(total / 2, 0);
    for (std::uint32_t i = 0; i < segments; ++i)
        buffer->m_events.push_back(std::make_unique<Event>(group, true));

    Lock();
    MixStream& st = m_state.streams[slot];
    // Wipes whatever an earlier stream left in this slot before the new values go in.
    st = MixStream{};
    st.used = true;
    st.ring = buffer->m_ring.data();
    // Frames, not bytes: 8 segments of 4096 bytes in stereo give 32768 / 4 = 8192.
    st.ringFrames = static_cast<std::uint32_t>(total / (channels * 2));
    st.channels = channels;
    st.rate = rate;
    st.segmentBytes = segmentBytes;
    st.segments = segments;
    // Last byte of segment 0, the same value as NotificationPosition(0).
    st.nextNotifyByte = segmentBytes - 1;
    m_streams[slot] = buffer.get();
    Unlock();
    return buffer;
}

// Clears the mixer's record under the lock before the members are destroyed, because the record
// holds a raw pointer into m_ring.
AudioStreamBuffer::~AudioStreamBuffer() {
    if (m_slot < 0) return;
    m_session->Lock();
    m_session->m_state.streams[m_slot] = MixStream{};
    m_session->m_streams[m_slot] = nullptr;
    m_session->Unlock();
}

bool AudioStreamBuffer::Play() {
    if (m_slot < 0) {
        SetAudioError(AudioError::NotOpen, "stream buffer: the session is closed");
        return false;
    }
    m_session->Lock();
    m_session->m_state.streams[m_slot].playing = true;
    m_session->Unlock();
    return true;
}

bool AudioStreamBuffer::Stop() {
    if (m_slot < 0) {
        SetAudioError(AudioError::NotOpen, "stream buffer: the session is closed");
        return false;
    }
    m_session->Lock();
    m_session->m_state.streams[m_slot].playing = false;
    m_session->Unlock();
    return true;
}

bool AudioStreamBuffer::IsPlaying() const {
    if (m_slot < 0) return false;
    m_session->Lock();
    const bool playing = m_session->m_state.streams[m_slot].playing;
    m_session->Unlock();
    return playing;
}

// One range can be out at a time. With 32768 bytes in all, offset 30000 and 4096 bytes give a
// first part of 2768 and a second part of 1328 at the start of the ring.
bool AudioStreamBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, AudioLockRegion* region) {
    const std::uint32_t total = TotalBytes();
    if (!region || offset >= total || bytes == 0 || bytes > total || m_locked) {
        SetAudioError(AudioError::BadParameter, "stream buffer: lock range out of the buffer");
        return false;
    }
    auto* base = reinterpret_cast<std::uint8_t*>(m_ring.data());
    *region = {};
    region->first = base + offset;
    region->firstBytes = std::min(bytes, total - offset);
    if (region->firstBytes < bytes) {
        region->second = base;
        region->secondBytes = bytes - region->firstBytes;
    }
    m_locked = true;
    return true;
}

// The caller wrote straight into the ring, so nothing is copied back here; the first pointer only
// has to lie inside it.
bool AudioStreamBuffer::Unlock(const AudioLockRegion& region) {
    auto* base = reinterpret_cast<std::uint8_t*>(m_ring.data());
    if (!m_locked || static_cast<std::uint8_t*>(region.first) < base ||
        static_cast<std::uint8_t*>(region.first) >= base + TotalBytes()) {
        SetAudioError(AudioError::BadParameter, "stream buffer: unlock without a lock");
        return false;
    }
    m_locked = false;
    return true;
}

std::uint32_t AudioStreamBuffer::PlayCursor() const {
    if (m_slot < 0) return 0;
    m_session->Lock();
    const MixStream& st = m_session->m_state.streams[m_slot];
    // The upper 32 bits of the position are whole frames, the lower ones the fraction between two
    // frames. The divisor is at least 1 because creation refuses an empty ring.
    const std::uint64_t frames = (st.position >> 32) % st.ringFrames;
    m_session->Unlock();
    return static_cast<std::uint32_t>(frames * m_channels * 2);
}

} // namespace platform
