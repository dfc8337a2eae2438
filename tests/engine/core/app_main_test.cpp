/*
 * Checks how a command line is split and looked up, how one application run passes through its
 * hooks and task loop, and how engine start-up resumes after a failure. The run tests share a
 * fixture: the hooks append to HookLog, ThrowFrom selects the step that throws, and the log is
 * checked together with the exit code. Hooks, tasks, key tables and the clock are process-wide, so
 * the fixture clears the hooks and tasks after each test, and the start-up test puts the clock
 * back.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/app_main.h"
#include "engine/core/cpu.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/engine_startup.h"
#include "engine/core/exception.h"
#include "engine/core/key_tables.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "platform/system/clock.h"

using namespace Zarngen;

// Spaces and tabs separate arguments, and quotes do not reach the result. A quote that opens an
// argument keeps the blanks inside it until the next quote or the end of the line.
TEST(CommandLine, SplitTable) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {" \t  \t", {}},
        {"brask.exe", {"brask.exe"}},
        {"  a\tb   c  ", {"a", "b", "c"}},
        {"\"C:\\Program Files\\brask.exe\" -x", {"C:\\Program Files\\brask.exe", "-x"}},
        {"x\"y \"z\"", {"xy", "z"}}, // quote inside an unquoted argument is dropped
        {"b\"c", {"bc"}},
        {"\"ab\"cd", {"ab", "cd"}},    // a closing quote ends the argument
        {"a \"\" b", {"a", "", "b"}},  // empty quoted argument
        {"a\\\"b c\"", {"a\\b", "c"}}, // no escape: backslash copied, quote dropped
        {"\\\"x y\"", {"\\x", "y"}},
        {"\"unterminated arg", {"unterminated arg"}},
        {"\"q\"   \t next", {"q", "next"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, SplitStopsAt256Arguments) {
    std::string line;
    // Builds a0 to a299; the first 256, a0 to a255, are kept and the remaining 44 dropped.
    for (int i = 0; i < 300; ++i)
        line += "a" + std::to_string(i) + " ";
    const std::vector<std::string> args = SplitCommandLine(line.c_str());
    ASSERT_EQ(args.size(), 256u);
    EXPECT_EQ(args.back(), "a255");
}

TEST(CommandLine, ArgGetAndArgFindEdges) {
    char a0[] = "brask", a1[] = "-Window", a2[] = "", a3[] = "-window";
    char* argv[] = {a0, a1, a2, a3};
    // Two arguments differ only in case and one is empty. A lookup that ignored case would answer
    // 1 instead of 3, and the empty text matches the empty argument at 2, not the start of
    // argument 0.
    SetArguments(4, argv);
    EXPECT_EQ(ArgCount(), 4);
    EXPECT_EQ(ArgGet(-1), "");
    EXPECT_EQ(ArgGet(4), "");
    EXPECT_EQ(ArgGet(0), "brask");
    EXPECT_EQ(ArgFind("-window"), 3); // case-sensitive
    EXPECT_EQ(ArgFind("-WINDOW"), -1);
    EXPECT_EQ(ArgFind(""), 2);
    EXPECT_EQ(ArgFind("brask "), -1);
    SetArguments(0, nullptr);
    EXPECT_EQ(ArgFind(""), -1);
    EXPECT_EQ(ArgGet(0), "");
}

TEST(CommandLine, EnvGet) {
    setenv("BRASK_TEST_ENV_VALUE", "v 1", 1);
    EXPECT_EQ(EnvGet("BRASK_TEST_ENV_VALUE"), "v 1");
    unsetenv("BRASK_TEST_ENV_VALUE");
    EXPECT_EQ(EnvGet("BRASK_TEST_ENV_VALUE"), "");
}

namespace {

std::vector<std::string> HookLog;
CTask LoopTask;
const char* ThrowFrom = "";

// Called after the step has logged itself, so a failing step still shows in the log before its
// error.
void MaybeThrow(const char* where) {
    if (std::string(ThrowFrom) == where) throw CException(std::string("failed in ") + where);
}
void OnInit(Application&) {
    HookLog.push_back("init");
    MaybeThrow("init");
    LoopTask.updateCallback = TaskFunctor([](CTask* t) {
        HookLog.push_back("update");
        // Stopping comes before the possible throw, so a failing task does not stay active for the
        // next run.
        t->Stop();
        MaybeThrow("task");
    });
    LoopTask.StartNow();
}
void OnExit(Application&) {
    HookLog.push_back("exit");
    MaybeThrow("exit");
}
// Only records the error and returns, so the exit code the tests see comes from RunApplication
// itself.
void OnError(const std::exception& e) {
    HookLog.push_back(std::string("error:") + e.what());
}

class AppMainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetTasks(0.0);
        HookLog.clear();
        InitHook = AppHookFunctor(&OnInit);
        ExitHook = AppHookFunctor(&OnExit);
        ErrorHook = ErrorHookFunctor(&OnError);
    }
    void TearDown() override {
        InitHook.Clear();
        ExitHook.Clear();
        ErrorHook.Clear();
        LoopTask.Stop();
        ResetTasks(0.0);
        ThrowFrom = "";
    }
    static int Run() {
        // Static storage keeps the argument alive after the call, since a test reads ArgGet(0)
        // once the run is over.
        static char a0[] = "brask";
        static char* argv[] = {a0};
        return RunApplication(1, argv);
    }
};

} // namespace

TEST_F(AppMainTest, NormalRunCallsHooksAroundTheLoopAndEndsWithZero) {
    EXPECT_EQ(Run(), EXIT_CODE_NORMAL);
    EXPECT_EQ(HookLog, (std::vector<std::string>{"init", "update", "exit"}));
    EXPECT_EQ(ArgGet(0), "brask");
}

TEST_F(AppMainTest, FailureReachesTheErrorHookAndEndsWithOne) {
    struct Case {
        const char* where;
        std::vector<std::string> log;
    };
    // A failure skips the steps after it: one in init means no update and no exit hook, one in the
    // task means no exit hook.
    const Case cases[] = {
        {"init", {"init", "error:failed in init"}},
        {"task", {"init", "update", "error:failed in task"}},
        {"exit", {"init", "update", "exit", "error:failed in exit"}},
    };
    for (const Case& c : cases) {
        ResetTasks(0.0);
        HookLog.clear();
        ThrowFrom = c.where;
        EXPECT_EQ(Run(), EXIT_CODE_FATAL) << c.where;
        EXPECT_EQ(HookLog, c.log) << c.where;
    }
}

TEST_F(AppMainTest, MissingHooksAreSkipped) {
    ErrorHook.Clear();
    ThrowFrom = "init";
    EXPECT_EQ(Run(), EXIT_CODE_FATAL);
    EXPECT_EQ(HookLog, (std::vector<std::string>{"init"}));

    ResetTasks(0.0);
    InitHook.Clear();
    ExitHook.Clear();
    EXPECT_EQ(Run(), EXIT_CODE_NORMAL); // empty list: the loop returns at once
}

TEST(EngineStartup, StepsTakeEffectInOrderOnce) {
    EngineShutdown();
    // State the start-up must replace: stale tables, a pressed key, a handler.
    TabKeyToVirtualKey[1] = 0;
    SetKeyMode(1);
    KeyState[30] = 1;
    LastKey = 30;
    KeyDownHandler = KeyEventFunctor(+[](InputEvent*) {});
    ResetCpuDetection();
    // A recognisable value that detection must overwrite. Without the reset before it, detection
    // could count as done and leave the value there.
    CpuFeatureWord = 0xDEAD;

    // The clock fails: everything before it has happened, nothing after it.
    platform::UseTestClock(0);
    try {
        EngineStartup();
        ADD_FAILURE() << "no clock error";
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "Win32 clock initialization failed.");
    }
    // Use counts of 1 show that the registries were set up before the clock step failed. They must
    // still be 1 after the second call, or the retry would have repeated finished steps.
    EXPECT_EQ(TaskList.UseCount(), 1);
    EXPECT_EQ(DirectXRegistry.referenceCount, 1);
    EXPECT_EQ(DirectInputRegistry.UseCount(), 1);
    EXPECT_NE(RootTransform, nullptr);
    EXPECT_NE(CpuFeatureWord, 0xDEADu);
    EXPECT_EQ(TabKeyToVirtualKey[1], 0) << "key tables built before the clock";
    EXPECT_EQ(LastKey, 30) << "input state reset before the clock";

    // The next call carries on from the clock.
    platform::UseTestClock(1000);
    EngineStartup();
    EXPECT_NE(TabKeyToVirtualKey[1], 0);
    EXPECT_EQ(KeyMode, 0);
    EXPECT_EQ(CurrentKeyToDevice, TabKeyToVirtualKey);
    EXPECT_EQ(KeyState[30], 0);
    EXPECT_EQ(LastKey, 0);
    EXPECT_TRUE(KeyDownHandler.IsEmpty());
    EXPECT_EQ(TaskList.UseCount(), 1) << "the registries counted once";
    EXPECT_EQ(DirectXRegistry.referenceCount, 1);

    EngineStartup(); // done: nothing runs again
    EXPECT_EQ(TaskList.UseCount(), 1);
    EXPECT_EQ(DirectInputRegistry.UseCount(), 1);
    platform::UseMonotonicClock();
}
