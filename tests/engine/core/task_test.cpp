/*
 * Drives the task scheduler by hand with a test clock and checks which callbacks run, in which
 * order and at which times. Tasks append their name and the callback kind to a shared log, which
 * the tests compare with the expected sequence. The fixture resets the clock, the task list and
 * the log before a test, because all three are global. A test then starts tasks, moves the clock
 * to a tick and runs one pass, or lets TaskRun do the passes itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/task.h"
#include "platform/system/clock.h"

using namespace Zarngen;

namespace {

// 1024 ticks a second keeps every time below exact in binary.
constexpr std::uint64_t TICKS_PER_SECOND = 1024;
// One tick in seconds, the unit of the task times; 1/1024 is a power of two, so the sums below
// have no rounding.
constexpr double TICK = 1.0 / TICKS_PER_SECOND;

// Global because the callbacks are static functions and get only the task pointer.
std::vector<std::string> Log;

// A task that logs its three callbacks and then runs an optional hook, so a test can stop, restart
// or throw from inside a pass.
struct NamedTask : CTask {
    explicit NamedTask(std::string n) : name(std::move(n)) {
        beginCallback = TaskFunctor(&OnBegin);
        updateCallback = TaskFunctor(&OnUpdate);
        endCallback = TaskFunctor(&OnEnd);
    }
    std::string name;
    int updates = 0;
    // Plain function pointers: the lambdas assigned to them cannot capture, so their state has to
    // live in the task itself.
    void (*onUpdate)(NamedTask*) = nullptr;
    void (*onEnd)(NamedTask*) = nullptr;

    // The cast is unchecked, so these callbacks belong only on objects that really are a
    // NamedTask.
    static NamedTask* Of(CTask* t) { return static_cast<NamedTask*>(t); }
    static void OnBegin(CTask* t) { Log.push_back(Of(t)->name + ".begin"); }
    static void OnUpdate(CTask* t) {
        NamedTask* n = Of(t);
        // Counted before the hook runs, so a hook sees 1 during the first update.
        ++n->updates;
        Log.push_back(n->name + ".update");
        if (n->onUpdate) n->onUpdate(n);
    }
    static void OnEnd(CTask* t) {
        NamedTask* n = Of(t);
        Log.push_back(n->name + ".end");
        if (n->onEnd) n->onEnd(n);
    }
};

class TaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock source is chosen first and ClockInit follows; TearDown keeps the same order
        // when it goes back to the monotonic clock.
        platform::UseTestClock(TICKS_PER_SECOND, 0);
        ClockInit();
        ResetTasks(0.0);
        Log.clear();
    }
    void TearDown() override {
        ResetTasks(0.0);
        platform::UseMonotonicClock();
        ClockInit();
    }
    static void PassAt(std::uint64_t tick) {
        platform::SetTestClockTicks(tick);
        TaskTick();
    }
    static std::vector<const CTask*> ListOrder() {
        std::vector<const CTask*> order;
        // Walks the list from front to back, which is also the order in which due tasks run.
        for (const TaskNode* n = TaskList->Begin(); n != TaskList->End(); n = n->next)
            order.push_back(n->task);
        return order;
    }
};

TEST_F(TaskTest, PeriodZeroRunsOncePerPassAndNotWhenDueExactlyNow) {
    NamedTask a("a");
    a.StartNow();
    PassAt(0); // due time 0 is not strictly before now
    EXPECT_TRUE(Log.empty());
    for (std::uint64_t t = 1; t <= 4; ++t)
        PassAt(t);
    EXPECT_EQ(a.updates, 4);
    EXPECT_EQ(Log.front(), "a.begin");
    // With period 0 the next due time is the time of the pass itself, so a second pass at the same
    // tick would not run the task again.
    EXPECT_DOUBLE_EQ(a.DueTime(), 4 * TICK);
    EXPECT_DOUBLE_EQ(a.LastCallbackTime(), 4 * TICK);
}

TEST_F(TaskTest, PeriodSkipsPassesThatComeTooSoon) {
    NamedTask a("a");
    a.period = 4 * TICK;
    a.StartNow();
    std::vector<std::uint64_t> ranAt;
    for (std::uint64_t t = 1; t <= 16; ++t) {
        const int before = a.updates;
        PassAt(t);
        if (a.updates != before) ranAt.push_back(t);
    }
    // Due at 1 + 4 = 5: a pass at exactly 5 waits, so 6, 11, 16.
    EXPECT_EQ(ranAt, (std::vector<std::uint64_t>{1, 6, 11, 16}));
}

TEST_F(TaskTest, EqualDueTimesRunHigherPriorityFirstThenFirstPlaced) {
    NamedTask a("a"), b("b"), c("c"), d("d");
    b.priority = 5;
    d.priority = -1;
    a.StartNow();
    d.StartNow();
    b.StartNow();
    c.StartNow();
    // All four are due at the same time: b leads with priority 5, a and c share the default
    // priority and keep their starting order, and d with -1 comes last.
    EXPECT_EQ(ListOrder(), (std::vector<const CTask*>{&b, &a, &c, &d}));
    PassAt(1);
    EXPECT_EQ(Log, (std::vector<std::string>{"b.begin", "b.update", "a.begin", "a.update", "c.begin",
                                             "c.update", "d.begin", "d.update"}));
}

TEST_F(TaskTest, DurationEndsWithEndCallbackAndNoUpdateInThatPass) {
    NamedTask zero("zero"), two("two");
    zero.duration = 0.0;
    // The end time counts from the start at tick 0, so it is tick 3. Updates run at 1 and 2, and
    // the pass at 3 ends the task instead.
    two.duration = 3 * TICK;
    zero.StartNow();
    two.StartNow();
    PassAt(1);
    PassAt(2);
    PassAt(3);
    EXPECT_EQ(Log, (std::vector<std::string>{"zero.begin", "zero.end", "two.begin", "two.update",
                                             "two.update", "two.end"}));
    EXPECT_FALSE(zero.IsScheduled());
    EXPECT_FALSE(two.IsScheduled());
    EXPECT_TRUE(TaskList->IsEmpty());
}

TEST_F(TaskTest, StopAndRestartFromInsideCallbacks) {
    NamedTask stopper("stop"), restarter("restart"), again("again");
    stopper.onUpdate = [](NamedTask* t) { t->Stop(); };
    restarter.onUpdate = [](NamedTask* t) {
        // Restarts only once; otherwise each update would push the end time further away.
        if (t->updates == 1) {
            t->duration = 3 * TICK;
            t->StartNow();
        }
    };
    again.duration = 0.0;
    again.onEnd = [](NamedTask* t) {
        // The changed name keeps the second end callback from starting the task again.
        if (t->name == "again") {
            t->name = "again2";
            t->StartNow();
        }
    };
    stopper.StartNow();
    restarter.StartNow();
    again.StartNow();

    PassAt(1);
    EXPECT_FALSE(stopper.IsScheduled());
    EXPECT_TRUE(restarter.IsScheduled());
    // The duration counts from the restart at tick 1, not from the first start.
    EXPECT_DOUBLE_EQ(restarter.EndTime(), 1 * TICK + 3 * TICK);
    EXPECT_TRUE(again.IsScheduled()); // back in the list within the same pass
    EXPECT_EQ(Log, (std::vector<std::string>{"stop.begin", "stop.update", "restart.begin", "restart.update",
                                             "again.begin", "again.end"}));
    Log.clear();
    PassAt(2);
    // The restarted tasks begin again; the stopped one is gone.
    EXPECT_EQ(Log,
              (std::vector<std::string>{"restart.begin", "restart.update", "again2.begin", "again2.end"}));
    PassAt(3);
    EXPECT_TRUE(restarter.IsScheduled());
    PassAt(4); // reaches the new end time
    EXPECT_FALSE(restarter.IsScheduled());
    EXPECT_EQ(Log.back(), "restart.end");
}

TEST_F(TaskTest, RestartWithEarlierDueTimeKeepsTheListOrdered) {
    NamedTask a("a"), b("b"), c("c");
    a.Start(5.0);
    b.Start(10.0);
    c.Start(20.0);
    b.Start(1.0); // middle entry moves before its predecessor
    EXPECT_EQ(ListOrder(), (std::vector<const CTask*>{&b, &a, &c}));
    c.Start(0.5); // last entry moves to the front
    EXPECT_EQ(ListOrder(), (std::vector<const CTask*>{&c, &b, &a}));
    // Shifts the due time from 5 to -5, ahead of 0.5 and 1.
    a.Delay(-10.0);
    EXPECT_EQ(ListOrder(), (std::vector<const CTask*>{&a, &c, &b}));
    c.Start(30.0); // a later due time is found from its old place
    EXPECT_EQ(ListOrder(), (std::vector<const CTask*>{&a, &b, &c}));
    EXPECT_EQ(TaskList->Count(), 3);
}

TEST_F(TaskTest, ExceptionFromCallbackLeavesThePassAndKeepsTheTask) {
    NamedTask a("a"), b("b");
    a.onUpdate = [](NamedTask*) { throw std::runtime_error("boom"); };
    a.StartNow();
    b.StartNow();
    platform::SetTestClockTicks(3);
    EXPECT_THROW(TaskTick(), std::runtime_error);
    EXPECT_TRUE(a.IsScheduled());
    // The due time had already moved from 0 to the time of this pass when the exception got out.
    // The task therefore stays in the list with a valid place.
    EXPECT_DOUBLE_EQ(a.DueTime(), 3 * TICK);
    EXPECT_EQ(b.updates, 0);
}

TEST_F(TaskTest, TaskRunReturnsOnEmptyListAndRunsOnlyOnce) {
    TaskRun(); // empty list: returns at once
    ResetTasks(0.0);

    NamedTask a("a");
    a.onUpdate = [](NamedTask* t) {
        if (t->updates == 3) t->Stop();
    };
    a.StartNow();
    // With a clock that stands still a task would not become due again, and TaskRun would not
    // reach the empty list.
    platform::SetTestClockStep(1); // every clock read moves one tick on
    TaskRun();
    EXPECT_EQ(a.updates, 3);
    EXPECT_TRUE(TaskList->IsEmpty());

    NamedTask b("b");
    b.StartNow();
    // There has been no ResetTasks since the run above.
    TaskRun(); // second call: returns without running anything
    EXPECT_EQ(b.updates, 0);
    EXPECT_TRUE(b.IsScheduled());
}

TEST_F(TaskTest, DestroyedOrCopiedTasksKeepTheListConsistent) {
    NamedTask a("a");
    a.Start(2.0);
    {
        NamedTask gone("gone");
        gone.Start(1.0);
        // The copy is a bare CTask and both it and the task above leave the list at the closing
        // brace, so only a remains.
        CTask copy(a); // a scheduled source schedules the copy by its own times
        EXPECT_TRUE(copy.IsScheduled());
        EXPECT_DOUBLE_EQ(copy.DueTime(), 2.0);
        EXPECT_EQ(TaskList->Count(), 3);
    }
    EXPECT_EQ(ListOrder(), (std::vector<const CTask*>{&a}));
    // The list releasing its entries leaves them unscheduled and safe to destroy.
    TaskList->Clear();
    EXPECT_FALSE(a.IsScheduled());
}

} // namespace
