// The player clock (milliseconds of the layer's counter minus a process-wide
// pause offset) and the stopwatch built on it.
#pragma once

#include <cstdint>
#include <memory>

namespace Zarngen {

// Milliseconds since an arbitrary origin, without the time spent paused.
double PlayerClockNow();
void PauseClock();
void ResumeClock();
// True when the high-resolution counter works; keeps its frequency.
bool HasHighResolutionCounter();
double HighResolutionFrequency();
// Pause start and offset back to 0 (tests).
void ResetPlayerClock();

class CStopwatchBase {
  public:
    virtual ~CStopwatchBase() = default;
    virtual void Start() {}
    virtual double Measure() { return 0.0; }
    virtual void Stop() {}
    virtual void Resume() {}
};

class CStopwatch : public CStopwatchBase {
  public:
    void Start() override;
    // Microseconds since the start, or held at the stop.
    double Measure() override;
    void Stop() override;
    void Resume() override;

    double Elapsed() const { return m_elapsed; }

  private:
    double m_elapsed = 0.0;
    std::int32_t m_start = 0;
    std::int32_t m_stopped = 0;
};

std::unique_ptr<CStopwatch> CreateStopwatch();

} // namespace Zarngen
