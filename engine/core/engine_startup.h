// Start-up of the engine's shared services, as explicit calls in a fixed
// order, so that nothing depends on which object files the link keeps.
#pragma once

namespace Zarngen {

// Runs every start-up step once, in order; later calls do nothing. A step
// that throws ends the call there, and the next call starts again at that
// step. AppMain calls it first; tests may call it too. The steps are undone
// in reverse order at process exit.
void EngineStartup();

// Undoes the start-up steps in reverse order (also registered with atexit).
void EngineShutdown();

} // namespace Zarngen
