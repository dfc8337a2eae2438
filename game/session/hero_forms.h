// The two hero forms: the switch between them, the per-frame copy from the
// current one to the other, and the second form's magic.
#pragma once

namespace Brask {

// Seconds a switch takes.
constexpr float FORM_SWITCH_TIME = 1.8f;

extern float FormSwitchTimer;
// Whether the hero had F_GOD before the switch.
extern int FormSwitchHadGod;

// fromScript 1 leaves GameTable's form entry alone.
void SwitchHeroForm(int fromScript);
void UpdateHeroFormSwitch();
void CopyHeroPlacement(int from, int to);
void SyncHeroForms();
void UpdateHeroMagic();

void ResetHeroForms();

} // namespace Brask
