#include "engine/core/engine_startup.h"

#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/core/cpu.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_registry.h"
#include "engine/core/dx_version_probe.h"
#include "engine/core/sqrt_tables.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"

namespace Zarngen {

namespace {

struct StartupStep {
    const char* name;
    void (*start)();
    void (*stop)(); // nullptr = nothing to undo
};

void Nothing() {}

// The start-up order. Add a service by adding its row at its place:
//   1. the counted singletons: TaskList, then the DirectX registry, the
//      DirectInput registry and the root of the transform hierarchy;
//   2. CPU identification;
//   3. the clock's time base;
//   4. the key tables and the key mode;
//   5. the input state;
//   6. the debug stream (built with its global object; nothing to call).
// The application's hooks are installed by the program before AppMain.
const StartupStep StartupSteps[] = {
    {"TaskList", [] { TaskList.Acquire(); }, [] { TaskList.Release(); }},
    {"RootTransform", &CreateRootTransform, &ReleaseRootTransform},
    {"DetectCpu", &DetectCpu, nullptr},
    {"ClockInit", &ClockInit, nullptr},
    {"DirectXRegistry", [] { DirectXRegistry.CountIn(); }, [] { DirectXRegistry.CountOut(); }},
    {"DirectInputRegistry", [] { DirectInputRegistry.Acquire(); }, [] { DirectInputRegistry.Release(); }},
    {"GetDirectXVersion", &GetDirectXVersion, nullptr},
    {"SqrtTables", &InitSqrtTables, nullptr},
    {"DebugStream", &Nothing, nullptr},
};

constexpr int StepCount = sizeof(StartupSteps) / sizeof(StartupSteps[0]);

int g_stepsDone = 0;
bool g_exitRegistered = false;

} // namespace

void EngineStartup() {
    if (g_stepsDone == StepCount) return;
    if (!g_exitRegistered) {
        g_exitRegistered = true;
        std::atexit(&EngineShutdown);
    }
    while (g_stepsDone < StepCount) {
        StartupSteps[g_stepsDone].start();
        ++g_stepsDone;
    }
}

void EngineShutdown() {
    while (g_stepsDone > 0) {
        --g_stepsDone;
        if (StartupSteps[g_stepsDone].stop) StartupSteps[g_stepsDone].stop();
    }
}

int EngineStartupStepCount() {
    return StepCount;
}

const char* EngineStartupStepName(int index) {
    return index >= 0 && index < StepCount ? StartupSteps[index].name : "";
}

} // namespace Zarngen
