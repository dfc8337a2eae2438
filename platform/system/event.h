// Manual-reset events that share one mutex and condition variable per group,
// so that a thread can wait for any of several events of its group.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>

namespace platform {

class Event;
int WaitAny(std::span<Event* const> events, std::int64_t timeoutMs);

// The lock and wake-up shared by the events of one group.
class EventGroup {
  public:
    EventGroup() = default;
    EventGroup(const EventGroup&) = delete;
    EventGroup& operator=(const EventGroup&) = delete;

  private:
    friend class Event;
    friend int WaitAny(std::span<Event* const> events, std::int64_t timeoutMs);
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

// A manual-reset event: stays set until reset. Belongs to one group for life;
// the group must outlive it.
class Event {
  public:
    explicit Event(EventGroup& group, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until set; false on timeout (timeoutMs < 0 waits without end).
    bool Wait(std::int64_t timeoutMs = WAIT_FOREVER);

    EventGroup& Group() const { return *m_group; }

    static constexpr std::int64_t WAIT_FOREVER = -1;

  private:
    friend int WaitAny(std::span<Event* const> events, std::int64_t timeoutMs);
    EventGroup* m_group;
    bool m_set;
};

// Answer of WaitAny when the time ran out.
constexpr int WAIT_TIMED_OUT = -1;
// Answer of WaitAny for an empty list or events of different groups.
constexpr int WAIT_INVALID = -2;

// Waits until one of the events is set and answers the lowest index of a set
// event, or WAIT_TIMED_OUT after timeoutMs (< 0: no limit). Every event must
// belong to the same group.
int WaitAny(std::span<Event* const> events, std::int64_t timeoutMs);
inline int WaitAny(std::initializer_list<Event*> events, std::int64_t timeoutMs) {
    return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
}

} // namespace platform
