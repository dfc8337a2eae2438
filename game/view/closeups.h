// Character close-ups: speakers get a window among view rows 8 to 11.
#pragma once

namespace Brask {

constexpr int FIRST_CLOSEUP_ROW = 8;
constexpr int CLOSEUP_WINDOWS = 4;

// 1 when an active character had FlagSpeaking set in the last update.
extern int SomeoneSpeaking;

void UpdateCharacterCloseups();
int IsCharacterFilmed(int slot);
void AssignCloseupCamera(int slot);
void SetupCharacterCloseupCamera(int slot, int row, int camera);

} // namespace Brask
