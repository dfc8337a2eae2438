// The level scripts: slots and the interpreter.
#pragma once

namespace Brask {

void InitLevelScripts(int level);
void RunScripts();
// Ends the skippable scripted waits.
void CancelTimedWaits();

} // namespace Brask
