// Start-up of the engine's shared services, as explicit calls in a fixed
// order, so that nothing depends on which object files the link keeps.
#pragma once

namespace Zarngen {

// Runs every start-up step once, in order; later calls do nothing. AppMain
// calls it first; tests may call it too. The steps are undone in reverse
// order at process exit.
void EngineStartup();

// Undoes the start-up steps in reverse order (also registered with atexit).
void EngineShutdown();

// Names of the start-up steps in the order they run.
int EngineStartupStepCount();
const char* EngineStartupStepName(int index);

} // namespace Zarngen
