#include "engine/core/engine_startup.h"

#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/core/cpu.h"
#include "engine/core/direct_input.h"
#include "engine/core/dx_dispatch.h"
#include "engine/core/dx_registry.h"
#include "engine/core/dx_version_probe.h"
#include "engine/core/key_tables.h"
#include "engine/core/sqrt_tables.h"
#include "engine/core/task.h"
#include "engine/core/transform.h"

namespace Zarngen {

namespace {

struct StartupStep {
    void (*start)();
    void (*stop)(); // nullptr = nothing to undo
};

// The start-up order. Add a service by adding its row at its place:
//   1. the counted singletons: TaskList, the DirectX registry, the
//      DirectInput registry and the root of the transform hierarchy;
//   2. CPU identification, the DirectX version and the square-root tables;
//   3. the clock's time base;
//   4. the key tables and the key mode;
//   5. the input state;
// The debug stream is built with its global object.
// The application's hooks are installed by the program before AppMain.
const StartupStep StartupSteps[] = {
    {[] { TaskList.Acquire(); }, [] { TaskList.Release(); }},
    {[] { DirectXRegistry.CountIn(); }, [] { DirectXRegistry.CountOut(); }},
    {[] { DirectInputRegistry.Acquire(); }, [] { DirectInputRegistry.Release(); }},
    {&CreateRootTransform, &ReleaseRootTransform},
    {&DetectCpu, nullptr},
    {&GetDirectXVersion, nullptr},
    {&InitSqrtTables, nullptr},
    {&ClockInit, nullptr},
    {&InitKeyTables, nullptr},
    {&ResetInputState, nullptr},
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

} // namespace Zarngen
