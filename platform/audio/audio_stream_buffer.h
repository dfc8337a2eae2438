// A looping buffer of 16-bit PCM cut into equal segments, played by the
// session's mixer at its own rate (the movie sound). Each segment has a
// manual-reset event, created set, set again whenever the play cursor passes
// the segment's last byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/system/event.h"

namespace platform {

class AudioSession;

// A locked range: the part up to the end of the ring, then the wrapped part.
struct AudioLockRegion {
    void* first = nullptr;
    std::uint32_t firstBytes = 0;
    void* second = nullptr;
    std::uint32_t secondBytes = 0;
};

class AudioStreamBuffer {
  public:
    ~AudioStreamBuffer();
    AudioStreamBuffer(const AudioStreamBuffer&) = delete;
    AudioStreamBuffer& operator=(const AudioStreamBuffer&) = delete;

    // Plays looping from the current cursor; Stop keeps the cursor.
    bool Play();
    bool Stop();
    bool IsPlaying() const;
    // The bytes from `offset` on (wrapping at the end); false when the range
    // does not fit the buffer.
    bool Lock(std::uint32_t offset, std::uint32_t bytes, AudioLockRegion* region);
    bool Unlock(const AudioLockRegion& region);
    // Byte offset of the play cursor in the ring.
    std::uint32_t PlayCursor() const;

    std::uint32_t Segments() const { return m_segments; }
    std::uint32_t SegmentBytes() const { return m_segmentBytes; }
    std::uint32_t TotalBytes() const { return m_segments * m_segmentBytes; }
    std::uint32_t Rate() const { return m_rate; }
    std::uint32_t Channels() const { return m_channels; }
    // The byte whose passing sets segment i's event.
    std::uint32_t NotificationPosition(std::uint32_t segment) const {
        return segment * m_segmentBytes + m_segmentBytes - 1;
    }
    Event& SegmentEvent(std::uint32_t segment) { return *m_events[segment]; }

  private:
    friend class AudioSession;
    AudioStreamBuffer() = default;

    std::shared_ptr<AudioSession> m_session;
    int m_slot = -1;
    std::uint32_t m_segments = 0;
    std::uint32_t m_segmentBytes = 0;
    std::uint32_t m_rate = 0;
    std::uint32_t m_channels = 1;
    std::vector<std::int16_t> m_ring;
    std::vector<std::unique_ptr<Event>> m_events;
    bool m_locked = false;
};

} // namespace platform
