// The level scripts: slots and the interpreter.
#pragma once

namespace Brask {

void InitLevelScripts(int level);
void RunScripts();
// Ends the skippable scripted waits.
void CancelTimedWaits();

// Says a line of the text table through the character.
void SayLine(int textId, int colour, int style, int slot, int a, int b);
// Stops the script slot that runs for the character.
void StopScriptOfCharacter(int slot);

} // namespace Brask
