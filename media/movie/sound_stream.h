// The movie's sound output: a looping stream buffer of the audio layer cut
// into equal segments, each with an event set when the play cursor passes
// its last byte, and the ring of segment descriptors the sound thread fills.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_stream_buffer.h"
#include "platform/system/event.h"

namespace platform {
class AudioSession;
}

namespace Zarngen {

class CHnmFile;

struct MoviePcmFormat {
    std::uint16_t formatTag = 0; // 1: PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

class CSoundStream {
  public:
    static constexpr std::uint32_t HAS_DEVICE = 1;
    static constexpr std::uint32_t HAS_WINDOW = 2;
    static constexpr std::uint32_t OWNS_DEVICE = 1;

    CSoundStream() = default;
    ~CSoundStream() { Release(); }
    CSoundStream(const CSoundStream&) = delete;
    CSoundStream& operator=(const CSoundStream&) = delete;

    void Reset();
    // Adopts a lent session, or opens one on the default device (-25 when it
    // cannot).
    int SetDirectSound(std::shared_ptr<platform::AudioSession> session);
    void SetWindow(void* window);
    // The group of the segment events; stop events waited on with them must
    // be of the same group. The stream's own group when none is given.
    void SetEventGroup(platform::EventGroup* group) { m_group = group; }
    platform::EventGroup& EventGroup();

    // -38 without a session, -24 without a window, -25 for a movie whose
    // sound has no rate.
    int Prepare(const CHnmFile& movie);
    // N segments of `segmentSize` bytes; -25 when the layer refuses.
    int CreateBuffer(std::uint32_t segments, std::uint32_t segmentSize);
    int Play();
    int Stop();
    int Lock(std::uint32_t offset, std::uint32_t bytes, platform::AudioLockRegion* region);
    int Unlock(const platform::AudioLockRegion& region);
    std::uint32_t GetPlayPosition() const;
    int Release();

    const MoviePcmFormat& Format() const { return m_format; }
    std::uint32_t SegmentCount() const { return m_segmentCount; }
    const std::vector<std::uint32_t>& SegmentStarts() const { return m_segmentStarts; }
    const std::vector<std::uint32_t>& NotificationPositions() const { return m_notifyPositions; }
    platform::Event* SegmentEvent(std::uint32_t i) const {
        return i < m_events.size() ? m_events[i] : nullptr;
    }
    platform::AudioStreamBuffer* Buffer() const { return m_buffer.get(); }
    std::uint32_t StateFlags() const { return m_stateFlags; }

  private:
    void* m_window = nullptr;
    std::shared_ptr<platform::AudioSession> m_session;
    std::unique_ptr<platform::AudioStreamBuffer> m_buffer;
    MoviePcmFormat m_format;
    std::uint32_t m_segmentCount = 0;
    std::vector<std::uint32_t> m_segmentStarts;
    std::vector<std::uint32_t> m_notifyPositions;
    std::vector<platform::Event*> m_events;
    std::uint32_t m_stateFlags = 0;
    std::uint32_t m_ownedFlags = 0;
    platform::EventGroup* m_group = nullptr;
    std::unique_ptr<platform::EventGroup> m_ownGroup;
};

struct SoundSegment {
    CSoundStream* owner = nullptr;
    platform::AudioLockRegion lock;
    platform::Event* event = nullptr;
    platform::Event* stopSlot = nullptr; // the stop event of the last wait
    bool filled = false;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    bool locked = false;
};

class CSoundSegmentRing {
  public:
    explicit CSoundSegmentRing(CSoundStream& owner) : m_owner(&owner) {}

    // N segments of `size` bytes over a new buffer of the owner; -5 without
    // memory, the buffer's error otherwise.
    int Create(std::uint32_t segments, std::uint32_t size);
    // 0 when the current segment has been played, 1 when stopped.
    int WaitFree(platform::Event* stop);
    std::uint32_t CurrentSize() const;
    // Locks bytes of the current segment from an offset; null on failure.
    std::uint8_t* LockAt(std::uint32_t offset, std::uint32_t bytes);
    void Unlock();
    // Unlocks, marks the segment filled, resets its event and moves on.
    void Finish();
    // 0 once every segment has played; 1 when the stop event is seen.
    int WaitAllPlayed(platform::Event* stop);
    void Destroy();

    // Waits for the current segment in 2 ms steps, looking at the stop event between them.
    int WaitFreeRetrying(platform::Event* stop);
    std::uint32_t CurrentOffset() const;
    std::uint8_t* LockSegment();
    std::uint8_t* LockAll();
    void UnlockAll();
    void FinishRange(std::uint32_t first, std::uint32_t count);
    void SetIndex(std::uint32_t index);
    std::uint32_t Index() const { return m_index; }
    bool AnyLocked() const;

    std::uint32_t Count() const { return m_count; }
    std::uint32_t TotalBytes() const { return m_total; }
    const SoundSegment* Segment(std::uint32_t i) const {
        return i < m_segments.size() ? &m_segments[i] : nullptr;
    }

  private:
    CSoundStream* m_owner;
    std::uint32_t m_count = 0;
    std::uint32_t m_index = 0;
    std::vector<SoundSegment> m_segments;
    platform::AudioLockRegion m_wholeLock;
    bool m_wholeLocked = false;
    std::uint32_t m_total = 0;
};

} // namespace Zarngen
