/*
 * Keeps each event's flag under its group's mutex and wakes the group's waiters when a flag is
 * set. Event::Wait is WaitAny with one event. Waiting never clears a flag, so it stays set for
 * other waiters until Reset.
 */
#include "platform/system/event.h"

namespace platform {

Event::Event(EventGroup& group, bool initiallySet) : m_group(&group), m_set(initiallySet) {}

void Event::Set() {
    {
        // The flag changes under the lock so that a waiter cannot test it, miss the change and
        // then sleep through the wake-up.
        std::lock_guard lock(m_group->m_mutex);
        m_set = true;
    }
    // Wakes all, since threads sharing the condition may be waiting for different events.
    m_group->m_wake.notify_all();
}

void Event::Reset() {
    std::lock_guard lock(m_group->m_mutex);
    m_set = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(m_group->m_mutex);
    return m_set;
}

bool Event::Wait(std::int64_t timeoutMs) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int WaitAny(std::span<Event* const> events, std::int64_t timeoutMs) {
    if (events.empty() || !events[0]) return WAIT_INVALID;
    EventGroup& group = *events[0]->m_group;
    for (Event* e : events)
        if (!e || e->m_group != &group) return WAIT_INVALID;

    // Reads the flags directly, so the group's mutex must be held.
    auto firstSet = [&]() -> int {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i]->m_set) return static_cast<int>(i);
        return WAIT_TIMED_OUT;
    };
    std::unique_lock lock(group.m_mutex);
    int found = WAIT_TIMED_OUT;
    auto ready = [&] { return (found = firstSet()) != WAIT_TIMED_OUT; };
    if (timeoutMs < 0)
        group.m_wake.wait(lock, ready);
    else
        group.m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    return found;
}

} // namespace platform
