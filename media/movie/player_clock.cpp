/*
 * Turns the platform's tick counter into milliseconds, takes paused time off it and runs a
 * stopwatch on the result. The pause state is process-wide and guarded by one mutex, so a pause
 * shifts each running stopwatch alike. PauseClock notes the moment, and the matching ResumeClock
 * adds the span to the offset.
 */
#include "media/movie/player_clock.h"

#include <mutex>

#include "platform/system/clock.h"

namespace Zarngen {

namespace {

std::mutex g_clockMutex;
double g_pauseStart = 0.0;
double g_pauseOffset = 0.0;
double g_counterFrequency = 0.0;

double SystemMilliseconds() {
    std::uint64_t frequency = 0;
    if (!platform::QueryCounterFrequency(&frequency)) return 0.0;
    const std::uint64_t ticks = platform::ReadCounter();
    // Whole seconds and the remainder are converted apart, which keeps precision at large counts:
    // 25 ticks at 10 a second give 2000 + 500 ms.
    return double(ticks / frequency) * 1000.0 + double(ticks % frequency) * 1000.0 / double(frequency);
}

} // namespace

double PlayerClockNow() {
    const double now = SystemMilliseconds();
    std::lock_guard lock(g_clockMutex);
    return now - g_pauseOffset;
}

void PauseClock() {
    const double now = SystemMilliseconds();
    std::lock_guard lock(g_clockMutex);
    g_pauseStart = now;
}

void ResumeClock() {
    const double now = SystemMilliseconds();
    std::lock_guard lock(g_clockMutex);
    // Paused at 1000 and resumed at 1500, the offset grows by 500. The offset changes here, not at
    // the pause.
    g_pauseOffset += now - g_pauseStart;
}

bool HasHighResolutionCounter() {
    std::uint64_t frequency = 0;
    if (!platform::QueryCounterFrequency(&frequency)) return false;
    std::lock_guard lock(g_clockMutex);
    g_counterFrequency = double(frequency);
    return true;
}

double HighResolutionFrequency() {
    std::lock_guard lock(g_clockMutex);
    return g_counterFrequency;
}

void ResetPlayerClock() {
    std::lock_guard lock(g_clockMutex);
    g_pauseStart = 0.0;
    g_pauseOffset = 0.0;
}

void CStopwatch::Start() {
    m_start = std::int32_t(PlayerClockNow());
    m_stopped = 0;
}

double CStopwatch::Measure() {
    // While stopped, m_start holds the elapsed milliseconds instead of a start time.
    m_elapsed = (m_stopped ? double(m_start) : PlayerClockNow() - m_start) * 1000.0;
    return m_elapsed;
}

void CStopwatch::Stop() {
    m_start = std::int32_t(PlayerClockNow() - m_start);
    m_stopped = 1;
}

void CStopwatch::Resume() {
    // The same subtraction as in Stop turns the elapsed time back into a start time: started at
    // 1000 and stopped at 1400 it holds 400, resumed at 2000 it holds 1600.
    m_start = std::int32_t(PlayerClockNow() - m_start);
    m_stopped = 0;
}

std::unique_ptr<CStopwatch> CreateStopwatch() {
    return std::make_unique<CStopwatch>();
}

} // namespace Zarngen
