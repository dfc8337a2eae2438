// Timed tasks and the main loop: every scheduled task sits in TaskList,
// ordered by the time it is next due; TaskTick runs one pass over the due
// tasks and TaskRun repeats passes until the list is empty.
#pragma once

#include <cstdint>
#include <limits>

#include "engine/core/counted_singleton.h"
#include "engine/core/functor.h"

namespace Zarngen {

// A duration that never ends; compared by exact equality.
constexpr double TASK_FOREVER = std::numeric_limits<double>::max();

class CTask;

// Link of a task in TaskList.
struct TaskNode {
    TaskNode* prev = nullptr;
    TaskNode* next = nullptr;
    CTask* task = nullptr;
};

// Doubly linked list of scheduled tasks around a sentinel. It does not own
// the tasks.
class CTaskList {
  public:
    CTaskList();
    // Tasks still listed are left unscheduled, so destroying them later is safe.
    ~CTaskList();
    CTaskList(const CTaskList&) = delete;
    CTaskList& operator=(const CTaskList&) = delete;

    bool IsEmpty() const { return m_count == 0; }
    std::int32_t Count() const { return m_count; }
    CTask* Front() const { return m_sentinel.next->task; }
    const TaskNode* Begin() const { return m_sentinel.next; }
    const TaskNode* End() const { return &m_sentinel; }

    void InsertBefore(TaskNode* position, TaskNode* node);
    void Unlink(TaskNode* node);
    TaskNode* Sentinel() { return &m_sentinel; }
    // Unschedules every listed task.
    void Clear();

  private:
    TaskNode m_sentinel;
    std::int32_t m_count = 0;
};

extern CountedSingleton<CTaskList> TaskList;

// Time of the current or last pass, in seconds since TaskRun started.
extern double TaskNow;

class CTask {
  public:
    CTask();
    CTask(const CTask& other);
    CTask& operator=(const CTask& other);
    ~CTask();

    // Arms the task: due TaskNow + delay; ends after the duration.
    void Start(double delay);
    void StartNow() { Start(0.0); }
    // Takes the task out of the list; it may be started again.
    void Stop();
    // Moves the due and end times later by span.
    void Delay(double span);
    // Places the task in TaskList by due time, then priority.
    void Schedule();

    double EndTime() const { return m_endTime; }
    double DueTime() const { return m_dueTime; }
    double LastCallbackTime() const { return m_lastCallbackTime; }
    bool IsScheduled() const { return m_scheduled; }
    bool HasBegun() const { return m_begun; }

    // Set by the owner before starting the task.
    double duration = TASK_FOREVER;
    double period = 0.0; // 0 = once per pass
    std::int32_t priority = 0;
    TaskCallbackHolder beginCallback;
    TaskCallbackHolder updateCallback;
    TaskCallbackHolder endCallback;

  private:
    friend void TaskTick();
    friend class CTaskList;

    double m_endTime = 0.0;
    double m_dueTime = 0.0;
    double m_lastCallbackTime = 0.0;
    TaskNode m_node;
    bool m_scheduled = false;
    bool m_begun = false;
};

// One pass over the tasks that are due.
void TaskTick();

// The main loop: passes until TaskList is empty. Runs once per process;
// later calls return at once.
void TaskRun();

// Empties TaskList, forgets that TaskRun ran and takes `runStart` (clock
// seconds) as the origin of task time, so that tests start clean.
void ResetTasks(double runStart);

// Clock seconds at which task time 0 lies.
double TaskRunStartTime();

} // namespace Zarngen
