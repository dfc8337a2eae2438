/*
 * Keeps timed tasks in one list sorted by due time, then by higher priority, and drives their
 * begin, update and end callbacks. Start computes the due and end times, and Schedule finds the
 * place in the list. TaskTick works from the front until it meets a task that is not yet due, and
 * puts each updated task back at its next due time. TaskNow is set once at the start of a pass, so
 * the callbacks of that pass share one time.
 */
#include "engine/core/task.h"

#include "engine/core/clock.h"

namespace Zarngen {

CountedSingleton<CTaskList> TaskList;
double TaskNow = 0.0;

namespace {
bool g_taskRunDone = false;
double g_runStart = 0.0;

// True when `ahead`, already in the list, may stay in front of `task`.
bool MayStayAhead(const CTask& ahead, const CTask& task) {
    // Ties stay in arrival order: a new task with equal due time and priority goes behind those
    // already listed.
    return !(task.DueTime() < ahead.DueTime() ||
             (task.DueTime() == ahead.DueTime() && task.priority > ahead.priority));
}
} // namespace

CTaskList::CTaskList() {
    m_sentinel.prev = &m_sentinel;
    m_sentinel.next = &m_sentinel;
}

CTaskList::~CTaskList() {
    Clear();
}

void CTaskList::InsertBefore(TaskNode* position, TaskNode* node) {
    node->next = position;
    node->prev = position->prev;
    position->prev->next = node;
    position->prev = node;
    ++m_count;
}

void CTaskList::Unlink(TaskNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = nullptr;
    --m_count;
}

void CTaskList::Clear() {
    while (m_sentinel.next != &m_sentinel) {
        TaskNode* node = m_sentinel.next;
        Unlink(node);
        node->task->m_scheduled = false;
        node->task->m_begun = false;
    }
}

CTask::CTask() {
    m_node.task = this;
}

CTask::CTask(const CTask& other)
    : duration(other.duration), period(other.period), priority(other.priority),
      beginCallback(other.beginCallback), updateCallback(other.updateCallback),
      endCallback(other.endCallback), m_endTime(other.m_endTime), m_dueTime(other.m_dueTime),
      m_lastCallbackTime(other.m_lastCallbackTime), m_begun(other.m_begun) {
    m_node.task = this;
    // The scheduled flag is not copied, because the copy has its own node and must enter the list
    // itself.
    if (other.m_scheduled) Schedule();
}

CTask& CTask::operator=(const CTask& other) {
    if (this == &other) return *this;
    // Leaves the list before the times change, since the list's order rests on them.
    Stop();
    m_endTime = other.m_endTime;
    m_dueTime = other.m_dueTime;
    m_lastCallbackTime = other.m_lastCallbackTime;
    duration = other.duration;
    period = other.period;
    priority = other.priority;
    beginCallback = other.beginCallback;
    updateCallback = other.updateCallback;
    endCallback = other.endCallback;
    m_begun = other.m_begun;
    if (other.m_scheduled) Schedule();
    return *this;
}

CTask::~CTask() {
    Stop();
}

void CTask::Start(double delay) {
    m_begun = false;
    m_dueTime = TaskNow + delay;
    // With TaskNow 10, delay 2 and duration 5, the task is due at 12 and ends at 17. TASK_FOREVER
    // is kept exact because Delay tests for it by equality.
    m_endTime = duration == TASK_FOREVER ? TASK_FOREVER : m_dueTime + duration;
    Schedule();
}

void CTask::Stop() {
    if (!m_scheduled) return;
    TaskList->Unlink(&m_node);
    m_scheduled = false;
    m_begun = false;
}

void CTask::Delay(double span) {
    m_dueTime += span;
    if (m_endTime != TASK_FOREVER) m_endTime += span;
    if (m_scheduled) Schedule();
}

void CTask::Schedule() {
    CTaskList& list = *TaskList;
    TaskNode* end = list.Sentinel();
    TaskNode* search = end->next;
    if (m_scheduled) {
        TaskNode* prev = m_node.prev;
        TaskNode* next = m_node.next;
        // A task whose due time moved before its predecessor's is searched
        // for from the head, so the list stays ordered.
        const bool behindPrev = prev == end || MayStayAhead(*prev->task, *this);
        // Already between its neighbours, so nothing moves. An equal due time does not qualify,
        // because priority then has to decide.
        if (behindPrev && next != end && m_dueTime < next->task->m_dueTime) return;
        list.Unlink(&m_node);
        search = behindPrev ? next : end->next;
    }
    while (search != end && MayStayAhead(*search->task, *this))
        search = search->next;
    list.InsertBefore(search, &m_node);
    m_scheduled = true;
}

void TaskTick() {
    TaskNow = ClockNow() - g_runStart;
    CTaskList& list = *TaskList;
    while (!list.IsEmpty()) {
        CTask* task = list.Front();
        // Strictly later, so a task put back with period 0 is due at TaskNow itself and waits for
        // the next pass; otherwise this loop would not end.
        if (!(TaskNow > task->m_dueTime)) break;
        if (!task->m_begun) {
            task->m_begun = true;
            task->beginCallback.Call(task);
            task->m_lastCallbackTime = TaskNow;
        }
        if (TaskNow >= task->m_endTime) {
            // Stopped before the end callback, so that the callback can start the task again.
            task->Stop();
            task->endCallback.Call(task);
            task->m_lastCallbackTime = TaskNow;
            continue;
        }
        if (task->m_scheduled) {
            task->m_dueTime = TaskNow;
            task->updateCallback.Call(task);
            if (task->m_scheduled) {
                task->m_lastCallbackTime = task->m_dueTime;
                const double next = TaskNow + task->period;
                // Capped at the end time: at 10 with period 4 and end 12, the next due time is 12,
                // not 14.
                task->m_dueTime = next < task->m_endTime ? next : task->m_endTime;
                task->Schedule();
            }
        }
    }
}

void TaskRun() {
    if (g_taskRunDone) return;
    g_taskRunDone = true;
    g_runStart = ClockNow();
    while (!TaskList->IsEmpty())
        TaskTick();
}

void ResetTasks(double runStart) {
    TaskList->Clear();
    g_taskRunDone = false;
    g_runStart = runStart;
    TaskNow = 0.0;
}

double TaskRunStartTime() {
    return g_runStart;
}

} // namespace Zarngen
